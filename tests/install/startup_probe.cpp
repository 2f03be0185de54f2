// A generic Qt plugin that the install test loads into the installed program through Qt's own
// QT_QPA_GENERIC_PLUGINS variable, so the program needs no test hook of its own. Once the event
// loop runs it prints what the main window shows and then closes the window as a user would, so
// the program ends through its own close handler and remembers its dictionary.

#include <QAbstractItemView>
#include <QApplication>
#include <QGenericPlugin>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace
{

void report(const QString &line)
{
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString sizeText(const QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

int rowsOf(const QWidget *window, const char *name)
{
    const auto *view = window->findChild<QAbstractItemView *>(QString::fromLatin1(name));
    return view && view->model() ? view->model()->rowCount() : -1;
}

class StartupProbe : public QObject
{
  public:
    StartupProbe()
    {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, &StartupProbe::poll);
        timer_.start();
    }

  private:
    void poll()
    {
        // An error box during start-up is a finding, not something to wait on: note its text
        // and answer it, so that start-up goes on and the test fails with the message.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            report(QStringLiteral("box: ") + box->text());
            box->done(QMessageBox::Ok);
            return;
        }
        if (QApplication::activeModalWidget())
            return;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<QMainWindow *>(widget);
            if (!window || !window->isVisible())
                continue;
            timer_.stop();
            QStringList panels;
            if (const auto *bar = window->findChild<QStatusBar *>())
                for (const QLabel *label : bar->findChildren<QLabel *>())
                    panels << label->text();
            report(QStringLiteral("title: ") + window->windowTitle());
            report(QStringLiteral("status: ") + panels.join(QStringLiteral(" | ")));
            report(QStringLiteral("words: %1").arg(rowsOf(window, "WordList")));
            report(QStringLiteral("expressions: %1").arg(rowsOf(window, "VirList")));
            // The pictures are compiled into the program; these show that they made it into
            // the binary and that the image plugins decode them where the program runs.
            QStringList iconSizes;
            for (const QSize size : window->windowIcon().availableSizes())
                iconSizes << sizeText(size);
            report(QStringLiteral("icon: ") + iconSizes.join(QLatin1Char(' ')));
            report(QStringLiteral("about: ") +
                   sizeText(QImage(QStringLiteral(":/about.jpg")).size()));
            window->close();
            return;
        }
        // No main window after ten seconds: give up rather than leave the test to its timeout.
        if (++polls_ > 200) {
            report(QStringLiteral("no main window"));
            QCoreApplication::exit(3);
        }
    }

    QTimer timer_;
    int polls_ = 0;
};

} // namespace

class StartupProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startup_probe.json")

  public:
    // The application deletes the object it gets here when it ends.
    QObject *create(const QString &, const QString &) override { return new StartupProbe; }
};

#include "startup_probe.moc"
