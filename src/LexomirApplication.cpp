#include "LexomirApplication.h"

#include "ErrorReport.h"
#include "QtTranslation.h"

#include <QIcon>

LexomirApplication::LexomirApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The icon lives in the window library's resources.
    Q_INIT_RESOURCE(lexomir);
    // Organisation and application name the per-user settings; the title
    // "Veltrano Lexomir" captions the error box (see ErrorReport.cpp). It is
    // not made Qt's display name, which would be appended to every caption.
    setOrganizationName(QStringLiteral("Veltrano"));
    setApplicationName(QStringLiteral("Lexomir"));
    setApplicationVersion(QStringLiteral("1.0"));
    setWindowIcon(QIcon(QStringLiteral(":/lexomir.png")));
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
