#include "SideWindow.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace sidewindow
{

namespace
{

// Within [low, high - length], or at low when the length does not fit.
int clampStart(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPoint besidePosition(const QRect &mainFrame, const QSize &frameSize, const QRect &available)
{
    // In half-open terms: QRect's right() is one short of the edge.
    const int screenLeft = available.left();
    const int screenRight = available.left() + available.width();
    const int roomRight = screenRight - (mainFrame.left() + mainFrame.width());
    const int roomLeft = mainFrame.left() - screenLeft;
    int x;
    if (frameSize.width() <= roomRight)
        x = mainFrame.left() + mainFrame.width();
    else if (frameSize.width() <= roomLeft)
        x = mainFrame.left() - frameSize.width();
    else if (roomRight >= roomLeft)
        x = screenRight - frameSize.width();
    else
        x = screenLeft;
    x = clampStart(x, frameSize.width(), screenLeft, screenRight);
    const int y = clampStart(mainFrame.top(), frameSize.height(), available.top(),
                             available.top() + available.height());
    return {x, y};
}

QSize fittedSize(const QRect &mainFrame, const QSize &frameSize, const QSize &minimumFrameSize,
                 const QRect &available)
{
    const int roomRight =
        available.left() + available.width() - (mainFrame.left() + mainFrame.width());
    const int roomLeft = mainFrame.left() - available.left();
    const int room = std::max(roomLeft, roomRight);
    QSize fitted = frameSize;
    // A little narrower keeps the main window clear; much narrower would
    // spoil the side window's own columns, and then overlapping is better.
    const int narrowest = std::max(minimumFrameSize.width(), frameSize.width() * 3 / 4);
    if (frameSize.width() > room && room >= narrowest)
        fitted.setWidth(room);
    if (frameSize.height() > available.height())
        fitted.setHeight(std::max(available.height(), minimumFrameSize.height()));
    return fitted;
}

void placeBeside(QWidget *side, const QWidget *main)
{
    const QWidget *mainWindow = main->window();
    const QScreen *screen = mainWindow->screen();
    if (!screen)
        return;
    const QRect mainFrame = mainWindow->frameGeometry();
    // A window never shown has no frame yet; the window manager will give it
    // one like the main window's.
    QSize frame = side->frameGeometry().size() - side->size();
    if (frame.width() <= 0 && frame.height() <= 0)
        frame = mainFrame.size() - mainWindow->size();
    const QRect available = screen->availableGeometry();
    const QSize frameSize =
        fittedSize(mainFrame, side->size() + frame, side->minimumSizeHint() + frame, available);
    if (frameSize != side->size() + frame)
        side->resize(frameSize - frame);
    // move() places a top-level window's frame.
    side->move(besidePosition(mainFrame, side->size() + frame, available));
}

} // namespace sidewindow
