#include "LexomirApplication.h"

#include "ErrorReport.h"
#include "MarkFont.h"
#include "ProgramName.h"
#include "QtTranslation.h"
#include "Version.h"

#include <QDir>
#include <QIcon>

QIcon programIcon()
{
    Q_INIT_RESOURCE(lexomir);
    // Each picture is read only when a size near its own is drawn.
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString &name : folder.entryList({QStringLiteral("lexomir-*.png")})) {
        const int side = QStringView(name).sliced(8).chopped(4).toInt();
        icon.addFile(folder.filePath(name), QSize(side, side));
    }
    return icon;
}

LexomirApplication::LexomirApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The icon lives in the window library's resources.
    Q_INIT_RESOURCE(lexomir);
    // Organisation and application name the per-user settings; together
    // they caption the message boxes (programname::title()). They are not
    // made Qt's display name, which would be appended to every caption.
    programname::setNames();
    setApplicationVersion(QStringLiteral(LEXOMIR_VERSION));
    setWindowIcon(programIcon());
    // The name of the desktop entry, by which a Wayland compositor finds the
    // window's icon and groups it with the menu's launcher.
    setDesktopFileName(QStringLiteral("lexomir"));
    // Stress marks are part of the words: drawn over their vowels in every
    // list, field and result, whatever the desktop's default font makes of
    // them.
    markfont::useForDictionaryText();
    useRussianLocale();
    installQtTranslation();
}

bool LexomirApplication::notify(QObject *receiver, QEvent *event)
{
    // Every handler that can fail runs through guarded(); one that fails
    // anyway is shown here instead of unwinding through Qt.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException(activeWindow());
        return false;
    }
}
