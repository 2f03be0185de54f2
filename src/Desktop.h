#pragma once

#include <QString>

/// What the program tells the desktop around it, through the system's own
/// calls (one file per system): its few lines for a terminal (--help,
/// --version, a mistake on the command line), and that it is running.
namespace desktop
{

/// Writes \a text, a line or more, to standard output (to standard error
/// when \a error). On Windows, where the program has no console of its own,
/// it goes to the console of the program that started it, in UTF-16 so that
/// every character shows whatever the console's code page; redirected into
/// a file or a pipe, in UTF-8; started with no console at all (from a
/// shortcut), in a message box.
void writeToTerminal(const QString &text, bool error);

/// Marks this process as a running Lexomir until it ends, where the system
/// keeps such marks: on Windows a named mutex, "Veltrano.Lexomir", by which
/// the uninstaller tells that the program must be closed first. Called first
/// thing in main().
void markRunning();

} // namespace desktop
