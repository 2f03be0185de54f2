#pragma once

#include <QString>

/// Where the program's few lines for a terminal go (--help, --version, a
/// mistake on the command line), so that they can be read: the system's own
/// calls, one file per system.
namespace console
{

/// Writes \a text, a line or more, to standard output (to standard error
/// when \a error). On Windows, where the program has no console of its own,
/// it goes to the console of the program that started it, in UTF-16 so that
/// every character shows whatever the console's code page; redirected into
/// a file or a pipe, in UTF-8; started with no console at all (from a
/// shortcut), in a message box.
void write(const QString &text, bool error);

} // namespace console
