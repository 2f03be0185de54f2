#include "AppPaths.h"
#include "ErrorReport.h"
#include "LexomirApplication.h"
#include "Prompts.h"

int main(int argc, char *argv[])
{
    LexomirApplication app(argc, argv);
    // Before the main window picks its dictionary: a system-wide install gives
    // each user a dictionary folder of their own on the first start.
    const QString dictFolderProblem = appPaths::prepareDictDir();
    ProgramWindows windows;
    windows.main.show();
    if (!dictFolderProblem.isEmpty())
        showErrorBox(&windows.main, dictFolderProblem);
    if (const QString notice = appPaths::seedNotice(); !notice.isEmpty())
        prompts::inform(&windows.main, notice);
    return app.exec();
}
