#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

/// Whether the windows have a screen to show on, asked before Qt is: Qt ends
/// the program with an English message and an abort when its platform cannot
/// start, which on a terminal without a graphical session reads as a crash.
namespace displaycheck
{

/// The exit code when there is no display to show the windows on; the same
/// as for a command line that cannot be understood, since the program did
/// not run.
constexpr int kNoDisplay = 2;

/// The text to print on standard error when \a environment names no display
/// and \a arguments (the program's name first) choose no platform: on X11 and
/// Wayland desktops, no DISPLAY, WAYLAND_DISPLAY or WAYLAND_SOCKET, no
/// QT_QPA_PLATFORM and no -platform or -display option. Empty when the
/// windows may have somewhere to show, and always on Windows and macOS.
QString missingDisplayText(const QStringList &arguments, const QProcessEnvironment &environment);

/// While one exists, a start of Qt's platform that fails ends the program
/// with the program's own message and kNoDisplay instead of an abort: for a
/// display that is named but cannot be reached. Qt's own lines about it are
/// held back and printed under the message. Create it just before the
/// application object and destroy it right after.
class StartGuard
{
  public:
    explicit StartGuard(const QStringList &arguments);
    ~StartGuard();
    StartGuard(const StartGuard &) = delete;
    StartGuard &operator=(const StartGuard &) = delete;
};

} // namespace displaycheck
