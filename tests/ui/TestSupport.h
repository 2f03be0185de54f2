#pragma once

// Helpers shared by the widget tests: a sandbox for the program folder and the
// per-user settings, byte fixtures, and a script that answers modal windows.

#include "LexomirApplication.h"
#include "MainU.h"
#include "support/TestKit.h"
#include "ui_MainU.h"

#include <QByteArray>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace testsupport
{

/// On Windows the per-user setting lives in the registry, which
/// QSettings::setPath cannot move. While one of these lives, this process's
/// HKEY_CURRENT_USER is a fresh, empty key of its own, deleted afterwards, so
/// a test reads and writes "HKEY_CURRENT_USER\Software\Veltrano\Lexomir"
/// exactly as the program does and the user's own setting is never touched.
/// They nest: the innermost one is current. Elsewhere it does nothing.
class PrivateUserRegistry
{
  public:
    PrivateUserRegistry();
    ~PrivateUserRegistry();
    PrivateUserRegistry(const PrivateUserRegistry &) = delete;
    PrivateUserRegistry &operator=(const PrivateUserRegistry &) = delete;

  private:
#ifdef Q_OS_WIN
    void *key_ = nullptr; // HKEY
    QString name_;
    PrivateUserRegistry *outer_ = nullptr;
#endif
};

/// A temporary program folder (so "Dict" beside the program is ours) and a
/// temporary place for the per-user settings. Undone on destruction.
class Sandbox
{
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    /// The stand-in for the program's folder.
    QString programDir() const;
    /// Its "Dict" folder (created on first use by writeDict).
    QString dictDir() const;
    /// Where the Hunspell dictionaries are searched for; empty unless a test
    /// writes some there.
    QString hunspellDir() const;
    /// A path inside the sandbox, outside "Dict".
    QString path(const QString &name) const;

    /// Writes \a bytes to "Dict/<name>", creating the folder; returns the path.
    QString writeDict(const QString &name, const QByteArray &bytes) const;
    /// Writes \a bytes to path(name); returns the path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;

    /// The remembered dictionary ("LastDict"), as the program stores it.
    void setLastDict(const QVariant &value) const;
    QVariant lastDict() const;
    /// Where the settings live, so a test can spoil the folder.
    QString settingsDir() const;

  private:
    QTemporaryDir dir_;
    PrivateUserRegistry registry_;
};

using testkit::cp;
using testkit::readFile;
using testkit::visible;
using testkit::writeFile;

/// What a message box showed.
struct SeenBox {
    QString title;
    QString text;
    int icon = 0; // QMessageBox::Icon
    QStringList buttons;
};

/// Answers the modal windows that appear while it lives, in order: each
/// modal window gets the next answer. Once no answer is left, each further
/// one gets \a otherwise when given; without it, it is recorded as unexpected
/// and closed, so a test never hangs on a prompt. A modal window already
/// showing when the script starts is not its business until it shows again.
class ModalScript
{
  public:
    using Answer = std::function<void(QWidget *)>;

    explicit ModalScript(Answer otherwise = {});
    ~ModalScript();

    ModalScript &then(Answer answer);

    /// Answers for the common boxes.
    static Answer pressButton(const QString &text);
    /// The message box's default button, as Enter would press it.
    static Answer pressDefault();
    static Answer pressEscape();
    static Answer closeWindow();
    /// The input box: types \a text and presses "OK".
    static Answer typeAndOk(const QString &text);
    /// The open-file dialog: chooses \a path (may not exist) and accepts.
    static Answer chooseFile(const QString &path);

    /// Message boxes seen, answered or not.
    const QList<SeenBox> &boxes() const { return boxes_; }
    /// The texts of those boxes, in order.
    QStringList texts() const;
    /// Modal windows that appeared with no answer left.
    int unexpected() const { return unexpected_; }
    /// Answers not used yet.
    int pending() const { return int(answers_.size()); }

  private:
    void tick();

    QTimer timer_;
    std::deque<Answer> answers_;
    Answer otherwise_;
    QList<SeenBox> boxes_;
    QList<QPointer<QWidget>> answered_;
    int unexpected_ = 0;
};

/// The button of \a window whose text is \a text, or null.
QAbstractButton *findButton(QWidget *window, const QString &text);

/// A dictionary (UTF-8, for cp) of 1500 words with a meaning each and 40
/// expressions: large enough that a save goes out in several writes and its
/// last 16 KiB is a small part of it.
QString largeDictionary();

/// Texts of the rows of the word list (or, with \a vir, the expression list).
QStringList wordListTexts(const TMain &main);
QStringList virListTexts(const TMain &main);
/// Text of the selected row of the word list; empty when none.
QString selectedWord(const TMain &main);
/// Items of a QListWidget named \a name inside \a main.
QStringList listItems(const TMain &main, const char *name);

/// Types \a text into \a widget one character at a time, as from the
/// keyboard (QTest::keyClicks knows only Latin-1).
void typeText(QWidget *widget, const QString &text);

/// Shows \a window and waits until it is the active window, so that its
/// shortcuts and focus work as for a user.
bool showActive(QWidget &window);

/// Clicks row \a row of \a list with the mouse, as a user would.
void clickListRow(QListView *list, int row);

/// The program's windows in a sandboxed program folder, the way every
/// window test begins: most start them on a dictionary "main.dic" there.
class MainWindowTest : public ::testing::Test
{
  protected:
    /// Writes \a text (UTF-8, turned into Windows-1251) as the default
    /// dictionary and starts the windows on it.
    void open(const QString &text);
    /// Starts the windows on what the sandbox holds.
    void start();
    TMain &main() const { return w->main; }
    Ui::TMain &ui() const { return *w->main.ui; }
    TAdd &add() const { return w->add; }
    TAddVir &addVir() const { return w->addVir; }

    Sandbox box;
    QString dictPath;
    std::unique_ptr<ProgramWindows> w;
};

/// The program's windows as at a start-up with no dictionary, and a scratch
/// dictionary "test.dic" in the sandbox that the main window names as its
/// own: the entry dialogs write into it, openInMain loads it.
class DialogTest : public MainWindowTest
{
  protected:
    void SetUp() override;

    /// Opens the scratch dictionary in the main window as a start-up does.
    void openInMain();

    /// Presses \a addButton and returns the texts of the error boxes it
    /// showed, each answered with its default button.
    static QStringList press(QAbstractButton *addButton);

    /// Presses \a addButton of \a dialog expecting one error box containing
    /// every one of \a needles, and checks that the file, the fields (as
    /// \a fields reads them), the dialog and the lock file stayed as they were
    /// (a press never leaves a lock of its own behind).
    void expectRefusedBy(QWidget *dialog, QAbstractButton *addButton,
                         const std::function<QStringList()> &fields, const QStringList &needles);
};

} // namespace testsupport
