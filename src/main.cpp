#include "AboutU.h"
#include "AddU.h"
#include "AddVirU.h"
#include "ErrorReport.h"
#include "MainU.h"

#include <QApplication>
#include <QIcon>

namespace
{

/// The application object with a last safety net: every handler that can fail
/// runs through guarded(), and a failure that slips past it anyway is shown
/// here instead of unwinding through Qt.
class LexomirApplication : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            reportCurrentException(activeWindow());
            return false;
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // The icon lives in the window library's resources.
    Q_INIT_RESOURCE(lexomir);
    LexomirApplication app(argc, argv);
    // Organisation and application name the per-user settings; the title
    // "Veltrano Lexomir" captions the error box (see ErrorReport.cpp). It is
    // not made Qt's display name, which would be appended to every caption.
    QApplication::setOrganizationName(QStringLiteral("Veltrano"));
    QApplication::setApplicationName(QStringLiteral("Lexomir"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lexomir.png")));

    TMain mainWindow;
    TAdd add(&mainWindow);
    TAbout about(&mainWindow);
    TAddVir addVir(&mainWindow);
    mainWindow.show();
    return app.exec();
}
