/*
 * Builds the surroundings in which the widget tests run the program's windows, and drives those
 * windows as a user would. Sandbox redirects the program folder, the settings and the spelling
 * dictionaries to throwaway places, so it has to stand before the windows are made. A modal window
 * keeps the call that opened it from returning, so a ModalScript has to be alive before the click:
 * its timer then finds the window from inside the nested event loop and answers it. The fixtures
 * at the end start the windows inside a Sandbox, and DialogTest's checks run a press under a
 * ModalScript.
 */
#include "TestSupport.h"

#include "AppPaths.h"
#include "MainU.h"
#include "NameListModel.h"
#include "SpellLanguages.h"
#include "Speller.h"
#include "store/DictLock.h"
#include "ui_MainU.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <QCoreApplication>

#include <windows.h>
#endif

namespace testsupport
{

#ifdef Q_OS_WIN

namespace
{
PrivateUserRegistry *g_currentRegistry = nullptr;

// Points HKEY_CURRENT_USER of this process at \a key, or back at the real
// one for nullptr.
void overrideCurrentUser(void *key)
{
    const LSTATUS rc = ::RegOverridePredefKey(HKEY_CURRENT_USER, static_cast<HKEY>(key));
    if (rc != ERROR_SUCCESS)
        qFatal("RegOverridePredefKey failed (%ld): the tests could write the user's registry",
               long(rc));
}
} // namespace

PrivateUserRegistry::PrivateUserRegistry() : outer_(g_currentRegistry)
{
    // Process id and serial keep nested objects and parallel runs apart: in process 4711 the
    // second object gets a key name ending in 4711-2.
    static int serial = 0;
    name_ = QStringLiteral("Software\\Veltrano Lexomir tests\\%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(++serial);
    // Made below the real HKEY_CURRENT_USER, whatever an outer one points at.
    overrideCurrentUser(nullptr);
    HKEY key = nullptr;
    const LSTATUS rc =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, name_.toStdWString().c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        qFatal("cannot create the tests' own registry key (%ld)", long(rc));
    key_ = key;
    overrideCurrentUser(key_);
    g_currentRegistry = this;
}

// Objects have to go in the reverse order of their making, because outer_ becomes current again
// without a check that this one was the innermost.
PrivateUserRegistry::~PrivateUserRegistry()
{
    g_currentRegistry = outer_;
    // The key was made below the real HKEY_CURRENT_USER, so its name resolves there and not under
    // the override that is still in force.
    overrideCurrentUser(nullptr);
    ::RegCloseKey(static_cast<HKEY>(key_));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, name_.toStdWString().c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, name_.toStdWString().c_str());
    // Gone once no other run of the tests uses it.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Veltrano Lexomir tests");
    overrideCurrentUser(outer_ ? outer_->key_ : nullptr);
}

#else

PrivateUserRegistry::PrivateUserRegistry() = default;
PrivateUserRegistry::~PrivateUserRegistry() = default;

#endif

namespace
{
const char *const kAnswered = "answeredByTest";
}

// Dict, userdata and hunspell are not created here, so a test can tell whether the program made
// them. The members are built first, so on Windows the registry is already redirected when the
// body runs.
Sandbox::Sandbox()
{
    QDir(dir_.path()).mkpath(QStringLiteral("program"));
    QDir(dir_.path()).mkpath(QStringLiteral("settings"));
    appPaths::setProgramDir(programDir());
    appPaths::setUserDataDir(path(QStringLiteral("userdata")));
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settingsDir());
    // No test hangs on the system's Hunspell dictionaries: those that check
    // spelling install their own here.
    spell::Speller::shared().reset();
    spell::setSearchPath({hunspellDir()});
}

// The body runs before the members are destroyed, so the shared paths stop pointing into the
// temporary folder while it still exists.
Sandbox::~Sandbox()
{
    spell::Speller::shared().reset();
    spell::setSearchPath({});
    appPaths::setProgramDir(QString());
    appPaths::setUserDataDir(QString());
}

QString Sandbox::programDir() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("program"));
}

QString Sandbox::hunspellDir() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("hunspell"));
}

QString Sandbox::dictDir() const
{
    return QDir(programDir()).filePath(QStringLiteral("Dict"));
}

QString Sandbox::path(const QString &name) const
{
    return QDir(dir_.path()).filePath(name);
}

QString Sandbox::settingsDir() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("settings"));
}

QString Sandbox::writeDict(const QString &name, const QByteArray &bytes) const
{
    QDir().mkpath(dictDir());
    const QString file = QDir(dictDir()).filePath(name);
    // Qualified because the member writeFile would hide the free function. A failed ASSERT in
    // there leaves only that function: the test is marked failed, yet the path is still returned.
    testsupport::writeFile(file, bytes);
    return file;
}

QString Sandbox::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString file = path(name);
    testsupport::writeFile(file, bytes);
    return file;
}

void Sandbox::setLastDict(const QVariant &value) const
{
    QSettings settings(QStringLiteral("Veltrano"), QStringLiteral("Lexomir"));
    settings.setValue(QStringLiteral("LastDict"), value);
}

QVariant Sandbox::lastDict() const
{
    QSettings settings(QStringLiteral("Veltrano"), QStringLiteral("Lexomir"));
    return settings.value(QStringLiteral("LastDict"));
}

// Searches nested children too and skips hidden buttons. The text has to match exactly, including
// any & that marks a shortcut key.
QAbstractButton *findButton(QWidget *window, const QString &text)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

ModalScript::ModalScript(Answer otherwise) : otherwise_(std::move(otherwise))
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isModal() && window->isVisible())
            answered_.append(window);
    }
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    timer_.start();
}

ModalScript::~ModalScript() = default;

ModalScript &ModalScript::then(Answer answer)
{
    answers_.push_back(std::move(answer));
    return *this;
}

void ModalScript::tick()
{
    // A window counts as answered until it has been hidden: dialogs that
    // live on (the open-file dialog) are answered afresh at each showing.
    answered_.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || answered_.contains(modal))
        return;
    // Entered before the answer runs: a window still open after it, such as a dialog that refused
    // its input, must not use up the next answer 5 ms later.
    answered_.append(modal);
    if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        // A dialog closed and shown again between two ticks would look as if it had never been
        // hidden, so finished strikes it off at once. The single shot keeps repeated showings from
        // piling up connections.
        QPointer<QWidget> guard(modal);
        QObject::connect(
            dialog, &QDialog::finished, &timer_, [this, guard] { answered_.removeAll(guard); },
            Qt::SingleShotConnection);
    }
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        SeenBox seen{box->windowTitle(), box->text(), int(box->icon()), {}};
        for (QAbstractButton *button : box->buttons())
            seen.buttons.append(button->text());
        boxes_.append(seen);
    }
    if (answers_.empty() && otherwise_) {
        otherwise_(modal);
        return;
    }
    if (answers_.empty()) {
        ++unexpected_;
        // reject() ends even a message box without an escape button, which would ignore close().
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(modal);
}

ModalScript::Answer ModalScript::pressButton(const QString &text)
{
    return [text](QWidget *modal) {
        if (QAbstractButton *button = findButton(modal, text))
            button->click();
        else
            ADD_FAILURE_AT(__FILE__, __LINE__) << "no button " << text.toStdString();
    };
}

ModalScript::Answer ModalScript::pressDefault()
{
    return [](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && box->defaultButton()) {
            box->defaultButton()->click();
        } else {
            ADD_FAILURE_AT(__FILE__, __LINE__) << "no message box with a default button";
            modal->close();
        }
    };
}

QStringList ModalScript::texts() const
{
    QStringList texts;
    for (const SeenBox &box : boxes_)
        texts.append(box.text);
    return texts;
}

ModalScript::Answer ModalScript::pressEscape()
{
    return [](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); };
}

ModalScript::Answer ModalScript::closeWindow()
{
    return [](QWidget *modal) { modal->close(); };
}

ModalScript::Answer ModalScript::typeAndOk(const QString &text)
{
    return [text](QWidget *modal) {
        auto *field = modal->findChild<QLineEdit *>();
        if (!field) {
            ADD_FAILURE_AT(__FILE__, __LINE__) << "no input field";
            return;
        }
        field->setText(text);
        if (QAbstractButton *ok = findButton(modal, QStringLiteral("OK")))
            ok->click();
    };
}

ModalScript::Answer ModalScript::chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            ADD_FAILURE_AT(__FILE__, __LINE__) << "not the open-file dialog";
            modal->close();
            return;
        }
        // Typed as a user would: the dialog reads its name field on accept.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept"); // a protected slot
    };
}

// In Windows-1251 this comes to 71350 bytes, 70170 for the words and 1180 for the expressions, so
// the last 16 KiB is under a quarter. One arg() fills every %1 of a string: for 7 the lines begin
// with слово7 and слово7Desc, and the meaning ends in 7.
QString largeDictionary()
{
    QString text;
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("слово%1= \r\nслово%1Desc=значение номер %1;\r\n").arg(i);
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("выражение%1Vir=пояснение %1;\r\n").arg(i);
    return text;
}

namespace
{
QStringList modelTexts(const NameListModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->data(model->index(row)).toString());
    return texts;
}
} // namespace

QStringList wordListTexts(const TMain &main)
{
    return modelTexts(main.wordListModel());
}

QStringList virListTexts(const TMain &main)
{
    return modelTexts(main.virListModel());
}

QString selectedWord(const TMain &main)
{
    const int row = TMain::selectedRow(main.ui->WordList);
    return row < 0 ? QString()
                   : main.wordListModel()->data(main.wordListModel()->index(row)).toString();
}

QStringList listItems(const TMain &main, const char *name)
{
    QStringList texts;
    if (auto *list = main.findChild<QListWidget *>(QString::fromLatin1(name))) {
        for (int row = 0; row < list->count(); ++row)
            texts.append(list->item(row)->text());
    }
    return texts;
}

// The key code is the upper-case character and the event text keeps the case: for ж (U+0436) the
// key is U+0416 and the text is ж. A character outside the basic plane is sent as its two
// surrogates.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), Qt::NoModifier);
    }
}

bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

void clickListRow(QListView *list, int row)
{
    // visualRect is in viewport coordinates, hence the click on the viewport. It does not scroll,
    // so the row has to be in view.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void MainWindowTest::open(const QString &text)
{
    dictPath = box.writeDict(QStringLiteral("main.dic"), cp(text));
    start();
}

// w is declared after box, so at the end of a test the windows go while their folders still exist.
void MainWindowTest::start()
{
    w = std::make_unique<ProgramWindows>();
}

// The windows come up before DictFile is set, so the scratch path is only named here: nothing is
// loaded, and the file does not exist until something writes it.
void DialogTest::SetUp()
{
    start();
    dictPath = box.path(QStringLiteral("test.dic"));
    main().DictFile = dictPath;
}

void DialogTest::openInMain()
{
    box.setLastDict(dictPath);
    main().FormCreate();
    ASSERT_EQ(main().DictFile, dictPath);
}

QStringList DialogTest::press(QAbstractButton *addButton)
{
    // Has to exist before the click, which returns once the last box is closed. An empty result
    // means the press raised no box.
    ModalScript boxes(ModalScript::pressDefault());
    addButton->click();
    return boxes.texts();
}

void DialogTest::expectRefusedBy(QWidget *dialog, QAbstractButton *addButton,
                                 const std::function<QStringList()> &fields,
                                 const QStringList &needles)
{
    const auto before = readFile(dictPath);
    const QStringList typed = fields();
    // A test may hold a lock itself, so the lock file is compared with its earlier state and not
    // expected to be absent.
    const bool lockedBefore = QFileInfo::exists(DictLock::lockPathFor(dictPath));
    const QStringList boxes = press(addButton);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    for (const QString &needle : needles)
        EXPECT_TRUE(boxes.front().contains(needle))
            << boxes.front().toStdString() << " lacks " << needle.toStdString();
    // A missing file and an empty one have different visible forms, so a refused press that
    // creates the file is caught too.
    EXPECT_EQ(visible(readFile(dictPath)), visible(before));
    EXPECT_EQ(fields(), typed);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QFileInfo::exists(DictLock::lockPathFor(dictPath)), lockedBefore);
}

} // namespace testsupport
