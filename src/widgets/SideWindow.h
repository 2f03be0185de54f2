#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

/// Where a side window (a search or a check beside a main window) goes: next
/// to the main window, never over it, so that what the side window opens in
/// the main window can be seen.
namespace sidewindow
{

/// The top-left corner for the frame of a side window \a frameSize big
/// beside a main window whose frame is \a mainFrame, on a screen whose
/// available area is \a available. To the right of the main window with
/// their tops level; to its left when there is no room on the right; when
/// neither side has room, the side with more, overlapping as little as the
/// screen allows. Always within \a available, its top-left corner first when
/// the window is larger than the screen.
QPoint besidePosition(const QRect &mainFrame, const QSize &frameSize, const QRect &available);

/// The frame size for a side window of \a frameSize beside \a mainFrame: its
/// own, unless neither side of the main window has room for it on
/// \a available; it is then narrowed to the wider side's room when that
/// takes no more than a quarter of its width and keeps \a minimumFrameSize
/// (else it keeps its width, to overlap as little as besidePosition can).
/// A window taller than the screen takes the screen's height, never less
/// than the minimum.
QSize fittedSize(const QRect &mainFrame, const QSize &frameSize, const QSize &minimumFrameSize,
                 const QRect &available);

/// Moves \a side, a top-level window, beside \a main's window on the screen
/// that shows it, narrower when it would cover the main window otherwise. Before \a side was first
/// shown its frame is unknown: it is taken to be as thick as \a main's.
void placeBeside(QWidget *side, const QWidget *main);

} // namespace sidewindow
