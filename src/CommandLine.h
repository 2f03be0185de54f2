#pragma once

#include <QString>
#include <QStringList>

/// What the command line `lexomir [-h] [-v] [FILE]` asks for. The program
/// starts as it always has when it gets no arguments; the options answer on
/// the terminal and end it without a window, and so do
/// `lexomir --export FORMAT DICTIONARY OUT` and
/// `lexomir --import FORMAT SOURCE DICTIONARY [--on-conflict keep|take|join]`.
namespace commandline
{

struct Request {
    enum class Kind {
        Run,     ///< start the windows; on `file` when it is not empty
        Help,    ///< print `text` on standard output and end with 0
        Version, ///< print `text` on standard output and end with 0
        Error,   ///< print `text` on standard error and end with exitCode
        Import,  ///< import `source` (as `format`) into `file`, see runImport
        Export,  ///< export `file` in `format` to `target`, without a window
    };
    Kind kind = Kind::Run;
    /// The dictionary named on the command line, as an absolute path.
    QString file;
    /// For Export and Import: the format named on the command line.
    QString format;
    /// For Export: where the export goes, as an absolute path.
    QString target;
    /// For Import: the file to read, as an absolute path, and what to do
    /// with an entry that differs ("keep", "take" or "join").
    QString source;
    QString onConflict;
    /// What to print, a line or more, each ending in a newline.
    QString text;
    /// Whether the error is an option this program does not know, which
    /// may be one of Qt's own until the application object has taken those.
    bool unknownOption = false;
};

/// The exit code for a command line that cannot be understood.
constexpr int kUsageError = 2;

/// Reads \a arguments, the program's name first. A relative file is taken
/// from the current folder. --help wins over --version, and either over a
/// mistake elsewhere on the line, so that they answer even among options
/// this program does not know (Qt's own, before the application strips them).
Request parse(const QStringList &arguments);

/// Runs the import that \a request asks for, without a window: the summary
/// on standard output and 0, or the reason on standard error and 1.
int runImport(const Request &request);

/// The arguments as the system handed them to main().
QStringList fromArgv(int argc, char **argv);

} // namespace commandline
