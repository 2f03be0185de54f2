#include "AppPaths.h"
#include "CommandLine.h"
#include "Desktop.h"
#include "DisplayCheck.h"
#include "ErrorReport.h"
#include "ExportFormats.h"
#include "LexomirApplication.h"
#include "ProgramName.h"
#include "Prompts.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace
{

int answer(const commandline::Request &request)
{
    const bool failed = request.kind == commandline::Request::Kind::Error;
    desktop::writeToTerminal(request.text, failed);
    return failed ? commandline::kUsageError : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Named before anything is said or exported, with or without an
    // application object.
    programname::setNames();
    // Marked before anything else: a copy that is still starting, or one that
    // exports, runs the program's files as much as one with its windows open,
    // and the uninstaller must find it and ask the user to close it first.
    desktop::markRunning();
    // --help, --version and a mistake answer before the application object
    // exists: it needs a display, and a terminal may have none. An option of
    // Qt's own (-platform, -style...) is known only once Qt has taken it.
    const QStringList arguments = commandline::fromArgv(argc, argv);
    const commandline::Request early = commandline::parse(arguments);
    // The import needs no display: it reads one file and writes another.
    if (early.kind == commandline::Request::Kind::Import)
        return commandline::runImport(early);
    if (early.kind == commandline::Request::Kind::Export) {
        // No window and no display: only what the format needs. The line is
        // read again from the application, which has it in Unicode where
        // the system's 8-bit code page could not hold a Cyrillic path.
        const exportformats::Format *format = exportformats::find(early.format);
        auto run = [] {
            const commandline::Request r = commandline::parse(QCoreApplication::arguments());
            return exportformats::runFromCommandLine(r.format, r.file, r.target);
        };
        if (format && format->needsGui) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return run();
        }
        QCoreApplication app(argc, argv);
        return run();
    }
    if (early.kind != commandline::Request::Kind::Run && !early.unknownOption)
        return answer(early);

    // Without a display Qt would abort in English, which reads as a crash of
    // a good build: say what is missing and how to run it instead. A mistake
    // on the command line waits for the display too, as it may be Qt's own
    // option; the program would not run either way.
    if (const QString missing =
            displaycheck::missingDisplayText(arguments, QProcessEnvironment::systemEnvironment());
        !missing.isEmpty()) {
        std::fputs(missing.toLocal8Bit().constData(), stderr);
        return displaycheck::kNoDisplay;
    }
    auto startGuard = std::make_unique<displaycheck::StartGuard>(arguments);
    LexomirApplication app(argc, argv);
    startGuard.reset();
    // Read again without the options that Qt took for itself (-platform, -style...).
    const commandline::Request request = commandline::parse(QApplication::arguments());
    if (request.kind != commandline::Request::Kind::Run)
        return answer(request);

    // Before the main window picks its dictionary: a system-wide install gives
    // each user a dictionary folder of their own on the first start.
    const QString dictFolderProblem = appPaths::prepareDictDir();
    ProgramWindows windows(request.file);
    windows.main.show();
    if (!dictFolderProblem.isEmpty())
        showErrorBox(&windows.main, dictFolderProblem);
    if (const QString notice = appPaths::seedNotice(); !notice.isEmpty())
        prompts::inform(&windows.main, notice);
    return app.exec();
}
