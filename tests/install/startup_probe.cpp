// A generic Qt plugin that the install test loads into the installed program through Qt's own
// QT_QPA_GENERIC_PLUGINS variable, so the program needs no test hook of its own. Once the event
// loop runs it prints what the main window shows and then closes the window as a user would, so
// the program ends through its own close handler and remembers its dictionary.
//
// With LEXOMIR_PROBE_ADD_WORD set it first adds that word as a user would: "Добавить слово" from
// the menu, the word typed into the dialog, "Добавить", then OK, and reports the word list again.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGenericPlugin>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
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

void reportWindow(const QWidget *window)
{
    QStringList panels;
    if (const auto *bar = window->findChild<QStatusBar *>())
        for (const QLabel *label : bar->findChildren<QLabel *>())
            panels << label->text();
    report(QStringLiteral("title: ") + window->windowTitle());
    report(QStringLiteral("status: ") + panels.join(QStringLiteral(" | ")));
    report(QStringLiteral("words: %1").arg(rowsOf(window, "WordList")));
    report(QStringLiteral("expressions: %1").arg(rowsOf(window, "VirList")));
}

// Pressed from the event loop, not from inside poll(): a press may open a modal window, and
// the timer that drives the probe does not fire again while its own handler is still running.
void pressLater(QAbstractButton *button)
{
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

class StartupProbe : public QObject
{
  public:
    StartupProbe() : word_(qEnvironmentVariable("LEXOMIR_PROBE_ADD_WORD"))
    {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, &StartupProbe::poll);
        timer_.start();
    }

  private:
    enum class Step { WaitForMainWindow, WaitForAddDialog, WaitForAdded, WaitForMainAgain };

    void poll()
    {
        // An error box is a finding, not something to wait on: note its text and answer
        // it, so that the program goes on and the test fails with the message.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            report(QStringLiteral("box: ") + box->text());
            box->done(QMessageBox::Ok);
            return;
        }
        // No progress for ten seconds: give up rather than leave the test to its timeout.
        if (++polls_ > 200) {
            report(QStringLiteral("stuck"));
            QCoreApplication::exit(3);
            return;
        }
        switch (step_) {
        case Step::WaitForMainWindow:
            if (QMainWindow *window = visibleMainWindow()) {
                reportWindow(window);
                // The pictures are compiled into the program; these show that they made it
                // into the binary and that the image plugins decode them where it runs.
                QStringList iconSizes;
                for (const QSize size : window->windowIcon().availableSizes())
                    iconSizes << sizeText(size);
                report(QStringLiteral("icon: ") + iconSizes.join(QLatin1Char(' ')));
                report(QStringLiteral("about: ") +
                       sizeText(QImage(QStringLiteral(":/about.jpg")).size()));
                if (word_.isEmpty())
                    return finish(window);
                auto *addWord = window->findChild<QAction *>(QStringLiteral("N3"));
                if (!addWord)
                    return fail(QStringLiteral("no menu item N3"));
                QTimer::singleShot(0, addWord, &QAction::trigger);
                next(Step::WaitForAddDialog);
            }
            return;
        case Step::WaitForAddDialog:
            if (QDialog *dialog = addDialog()) {
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("WordEdit1"));
                auto *add = dialog->findChild<QAbstractButton *>(QStringLiteral("AddBtn"));
                if (!edit || !add)
                    return fail(QStringLiteral("the word dialog lacks WordEdit1 or AddBtn"));
                edit->setText(word_);
                pressLater(add);
                next(Step::WaitForAdded);
            }
            return;
        case Step::WaitForAdded:
            if (QDialog *dialog = addDialog()) {
                // The dialog empties itself once the word is in the file.
                const auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("WordEdit1"));
                if (edit->text() == word_)
                    return;
                auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("OkBtn"));
                if (!ok)
                    return fail(QStringLiteral("the word dialog lacks OkBtn"));
                report(QStringLiteral("added: ") + word_);
                pressLater(ok);
                next(Step::WaitForMainAgain);
            }
            return;
        case Step::WaitForMainAgain:
            if (QApplication::activeModalWidget())
                return;
            if (QMainWindow *window = visibleMainWindow()) {
                reportWindow(window);
                finish(window);
            }
            return;
        }
    }

    static QMainWindow *visibleMainWindow()
    {
        if (QApplication::activeModalWidget())
            return nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<QMainWindow *>(widget);
            if (window && window->isVisible())
                return window;
        }
        return nullptr;
    }

    static QDialog *addDialog()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        return dialog && dialog->objectName() == QLatin1String("TAdd") ? dialog : nullptr;
    }

    void next(Step step)
    {
        step_ = step;
        polls_ = 0;
    }

    void finish(QWidget *window)
    {
        timer_.stop();
        window->close();
    }

    void fail(const QString &why)
    {
        timer_.stop();
        report(QStringLiteral("probe: ") + why);
        QCoreApplication::exit(3);
    }

    QTimer timer_;
    int polls_ = 0;
    Step step_ = Step::WaitForMainWindow;
    const QString word_;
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
