// New and Open: creating an empty dictionary in "Dict" and opening any file.

#include "FileDetails.h"
#include "MainU.h"
#include "NameListModel.h"
#include "TestSupport.h"
#include "ui_MainU.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <system_error>

using namespace testsupport;

namespace
{

// Drives the New and Open commands through the main window's click handlers and checks the current
// path, the views, the status panels and the bytes on disk. The fixture opens this small
// dictionary and puts one word on show; a test then queues its answers in a ModalScript, runs
// N8Click (New) or N2Click (Open) and compares the outcome. A cancelled or refused name leaves
// both the path and the views alone, while a file that fails to be created or opened has already
// become the current path, with the views still on the previous dictionary. The last test calls
// FileDetails directly, without a window.
const QString kMain = QStringLiteral("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\n");

// SetUp and expectViewsUnchanged describe the same state, one by making it and the other by
// checking it, so a change to kMain or to the word on show must be made in both.
class Files : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        open(kMain);
        // Something on show that the commands must keep or clear.
        typeText(ui().WordEdit, QStringLiteral("дом"));
        // Return looks the typed word up, which fills DescMemo from the "домDesc" line; a later
        // check for "здание" depends on it.
        QTest::keyClick(ui().WordEdit, Qt::Key_Return);
        // Added by hand and not from the dictionary, so a command that clears or refills this list
        // is noticed.
        ui().ObList->addItem(QStringLiteral("прежнее"));
    }
    void expectViewsUnchanged()
    {
        // The three lines of kMain give one entry in each list: "дом= " is a word, "идтиVir=" an
        // expression, and "домDesc=" belongs to its word and adds no entry.
        EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("дом")});
        EXPECT_EQ(virListTexts(main()), QStringList{QStringLiteral("идти")});
        EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("здание"));
        EXPECT_EQ(main().panelText(0), QStringLiteral("Словарь: main.dic"));
        EXPECT_EQ(main().DictLines.text(), cp(kMain));
    }
};

TEST_F(Files, NewAsksForANameWithTheStatedBox)
{
    ModalScript script;
    // Filled inside the answer and checked after the command, since the dialog can be read only
    // while it is open.
    QString caption, prompt, okText, cancelText;
    int maxLength = 0;
    script.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        // Inside a lambda this leaves only the lambda; the test body still goes on to its own
        // checks.
        ASSERT_TRUE(dialog);
        caption = dialog->windowTitle();
        prompt = dialog->labelText();
        okText = dialog->okButtonText();
        cancelText = dialog->cancelButtonText();
        auto *field = dialog->findChild<QLineEdit *>();
        ASSERT_TRUE(field);
        maxLength = field->maxLength();
        EXPECT_TRUE(field->text().isEmpty());
        // Rejecting ends the dialog and lets N8Click return without a name, so this test creates
        // no dictionary.
        dialog->reject();
    });
    main().N8Click();
    EXPECT_EQ(caption, QStringLiteral("Ввод названия словаря"));
    EXPECT_EQ(prompt, QStringLiteral("Имя нового файла:"));
    EXPECT_EQ(okText, QStringLiteral("OK"));
    EXPECT_EQ(cancelText, QStringLiteral("Cancel"));
    EXPECT_EQ(maxLength, 255);
}

TEST_F(Files, NewCreatesAnEmptyDictionaryAndShowsIt)
{
    ModalScript script;
    script.then(ModalScript::typeAndOk(QStringLiteral("слова")));
    main().N8Click();
    EXPECT_EQ(script.unexpected(), 0);
    // The typed name has no extension: New adds ".dic" and puts the file in the dictionary folder.
    const QString created = QDir(box.dictDir()).filePath(QStringLiteral("слова.dic"));
    ASSERT_TRUE(QFile::exists(created));
    // The new dictionary has no bytes at all, not even an empty line, which agrees with the count
    // of 0 in DictLines below.
    EXPECT_EQ(readFile(created), QByteArray());
    EXPECT_EQ(main().DictFile, created);
    EXPECT_EQ(main().panelText(0), QStringLiteral("Словарь: слова.dic"));
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 0"));
    EXPECT_EQ(main().panelText(2), QStringLiteral("Выражений: 0"));
    EXPECT_TRUE(wordListTexts(main()).isEmpty());
    EXPECT_TRUE(virListTexts(main()).isEmpty());
    EXPECT_TRUE(ui().WordEdit->text().isEmpty());
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
    EXPECT_EQ(main().DictLines.count(), 0);
    // The explanation list keeps what it showed.
    EXPECT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("прежнее")});

    // The new dictionary is the one a delete now writes.
    ModalScript yes;
    yes.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();
    EXPECT_EQ(yes.unexpected(), 0);
    // The previous dictionary keeps its bytes, so the delete no longer goes to the old path.
    EXPECT_EQ(readFile(dictPath), cp(kMain));
}

// An answer to the name prompt after which New must do nothing, with the name that labels the
// test.
struct NothingCase {
    const char *name;
    ModalScript::Answer answer;
};

// Files already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NewDoesNothing : public Files, public ::testing::WithParamInterface<NothingCase>
{
};

TEST_P(NewDoesNothing, AndShowsNothing)
{
    // Makes the name "taken" collide with an existing file. Its one line would be lost if New
    // overwrote the file with an empty dictionary.
    box.writeDict(QStringLiteral("taken.dic"), "x= \r\n");
    // Listed after taken.dic is written, so the later comparison shows only what New itself did.
    const QStringList before = QDir(box.dictDir()).entryList(QDir::Files);
    ModalScript script;
    script.then(GetParam().answer);
    main().N8Click();
    // The prompt did open and took its answer, so the unchanged state below is not that of a
    // command that never ran.
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0) << "no error box";
    EXPECT_EQ(QDir(box.dictDir()).entryList(QDir::Files), before);
    // An existing name is neither emptied nor opened: the bytes stay, and below DictFile is still
    // the old path.
    EXPECT_EQ(readFile(QDir(box.dictDir()).filePath(QStringLiteral("taken.dic"))), "x= \r\n");
    EXPECT_EQ(main().DictFile, dictPath);
    expectViewsUnchanged();
}

// "taken" becomes taken.dic, which exists, and is treated like Cancel, without an error box.
INSTANTIATE_TEST_SUITE_P(
    Answers, NewDoesNothing,
    ::testing::Values(NothingCase{"Cancel", ModalScript::pressButton(QStringLiteral("Cancel"))},
                      NothingCase{"Escape", ModalScript::pressEscape()},
                      NothingCase{"EmptyAnswer", ModalScript::typeAndOk(QString())},
                      NothingCase{"ExistingName", ModalScript::typeAndOk(QStringLiteral("taken"))}),
    [](const ::testing::TestParamInfo<NothingCase> &info) { return info.param.name; });

TEST_F(Files, NewWithoutTheDictFolderSaysInvalidFilename)
{
    // The file keeps the name main.dic in its new place, so the panel text checked at the end is
    // the same as before the move.
    const QString moved = box.path(QStringLiteral("main.dic"));
    QFile::rename(dictPath, moved);
    // The watch on the dictionary's folder goes with it, as for a program that
    // started without "Dict": Windows keeps a watched folder until the watch ends.
    main().session().file().open(moved);
    main().session().publish();
    // If the folder were still there, New would succeed and the test would show nothing about the
    // failure.
    ASSERT_TRUE(QDir(box.dictDir()).removeRecursively());
    ModalScript script;
    // The first answer is for the name prompt, the second for the error box that follows it.
    script.then(ModalScript::typeAndOk(QStringLiteral("слова")))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N8Click();
    // Two windows were answered but one is counted: the name prompt is not among boxes().
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Veltrano Lexomir"));
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Invalid filename."));
    // New does not make the missing folder itself.
    EXPECT_FALSE(QDir(box.dictDir()).exists());
    // The new path is current; the views still show the previous dictionary.
    EXPECT_EQ(main().DictFile, QDir(box.dictDir()).filePath(QStringLiteral("слова.dic")));
    // The path changes before the file is created, the lists and the panel only after that has
    // worked, so a failure leaves the two apart.
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("дом")});
    EXPECT_EQ(main().panelText(0), QStringLiteral("Словарь: main.dic"));
}

// The parameter is the name exactly as typed into the prompt, in UTF-8.
class NewRefusesPath : public Files, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(NewRefusesPath, WithAClearMessageAndCreatesNothing)
{
    const QString name = QString::fromUtf8(GetParam());
    // The program's folder is listed as well as "Dict", because a name such as "../вне" would put
    // its file outside the dictionary folder.
    const QStringList before =
        QDir(box.programDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ModalScript script;
    script.then(ModalScript::typeAndOk(name)).then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N8Click();
    ASSERT_EQ(script.boxes().size(), 1);
    // Only the fixed part of the message is compared, so one body serves every name in the list.
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("Недопустимое имя словаря")))
        << script.boxes()[0].text.toStdString();
    EXPECT_EQ(QDir(box.programDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(QDir(box.dictDir()).entryList(QDir::Files), QStringList{QStringLiteral("main.dic")});
    // Unlike a creation that fails, a refused name never becomes the current path.
    EXPECT_EQ(main().DictFile, dictPath);
    expectViewsUnchanged();
}

// The names cover both kinds of separator, an absolute path and the dot folders, then device
// names, reserved characters, a trailing dot or space and a control character. "con" and
// "lpt9.txt" show that a device name is refused in lower case and with an extension. No name
// generator is given, so the cases are numbered; texts like these are not valid in a test's name.
INSTANTIATE_TEST_SUITE_P(Names, NewRefusesPath,
                         ::testing::Values("../вне", "sub/слова", "..\\вне", "/tmp/x", ".", "..",
                                           // What Windows refuses, refused everywhere.
                                           "NUL", "con", "COM1", "lpt9.txt", "a?b", "a*b", "a<b",
                                           "a|b", "a:b", "слова.", "слова ", "a\tb"));

TEST_F(Files, NewWithANulInTheNameCreatesNothing)
{
    // Built from parts because the list above holds C strings, which end at the first NUL: there
    // the name would arrive as "ab", which is an acceptable one.
    const QString name = QStringLiteral("ab") + QChar(0) + QStringLiteral("c");
    ModalScript script;
    script.then(ModalScript::typeAndOk(name)).then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N8Click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.boxes()[0].text.startsWith(QStringLiteral("Недопустимое имя словаря")))
        << script.boxes()[0].text.toStdString();
    EXPECT_EQ(QDir(box.dictDir()).entryList(QDir::Files), QStringList{QStringLiteral("main.dic")});
    EXPECT_EQ(main().DictFile, dictPath);
}

// ---------------------------------------------------------------------------
// Open

TEST_F(Files, OpenShowsAnyFileWithItsOwnName)
{
    // The words are stored as "б", "а" and must be shown as "а", "б", so the order in the list
    // comes from sorting and not from the file.
    const QString other =
        box.writeFile(QStringLiteral("слова.txt"), cp(QStringLiteral("б= \r\nа= \r\nxVir=y;\r\n")));
    QStringList filters;
    QString selectedFilter;
    ModalScript script;
    script.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog);
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        // chooseFile returns an answer, which is called at once on the same dialog after its
        // filters have been read.
        ModalScript::chooseFile(other)(modal);
    });
    main().N2Click();
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("Словари (*.dic)"), QStringLiteral("Все файлы (*.*)")}));
    EXPECT_EQ(selectedFilter, QStringLiteral("Словари (*.dic)"));
    // Open takes the file where it lies, with its own extension; nothing is copied to the
    // dictionary folder or renamed.
    EXPECT_EQ(main().DictFile, other);
    EXPECT_EQ(main().panelText(0), QStringLiteral("Словарь: слова.txt"));
    EXPECT_EQ(wordListTexts(main()), (QStringList{QStringLiteral("а"), QStringLiteral("б")}));
    EXPECT_EQ(virListTexts(main()), QStringList{QStringLiteral("x")});
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 2"));
    EXPECT_EQ(main().panelText(2), QStringLiteral("Выражений: 1"));
    // The typed word is not in this dictionary: nothing of it is shown.
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("дом"));
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
}

TEST_F(Files, OpenRemembersTheLastNameAndFilter)
{
    const QString other = box.writeFile(QStringLiteral("x.dic"), "a= \r\n");
    QString offeredName, offeredFilter;
    ModalScript script;
    // Two answers for two openings: the first changes the filter and picks a file, the second only
    // reads what is offered and cancels.
    script
        .then([&](QWidget *modal) {
            auto *dialog = static_cast<QFileDialog *>(modal);
            // The file chosen next is a .dic, so the filter offered later must come from this
            // choice and cannot be derived from the extension.
            dialog->selectNameFilter(QStringLiteral("Все файлы (*.*)"));
            ModalScript::chooseFile(other)(modal);
        })
        .then([&](QWidget *modal) {
            auto *dialog = static_cast<QFileDialog *>(modal);
            offeredFilter = dialog->selectedNameFilter();
            // value(0) gives an empty string when nothing is selected, so that case fails in the
            // comparison below instead of reading past the end.
            offeredName = dialog->selectedFiles().value(0);
            dialog->reject();
        });
    main().N2Click();
    main().N2Click();
    EXPECT_EQ(offeredFilter, QStringLiteral("Все файлы (*.*)"));
    EXPECT_EQ(offeredName, other);
}

TEST_F(Files, OpenCancelledChangesNothing)
{
    ModalScript script;
    script.then(ModalScript::pressEscape());
    main().N2Click();
    // The dialog did open and took the Escape; without this a command that did nothing would pass.
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_EQ(main().DictFile, dictPath);
    expectViewsUnchanged();
}

TEST_F(Files, OpenOfAMissingFileReportsItAndKeepsTheViews)
{
    // A path in an existing folder at which no file was written.
    const QString missing = box.path(QStringLiteral("нет.dic"));
    ModalScript script;
    script.then(ModalScript::chooseFile(missing))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N2Click();
    ASSERT_EQ(script.boxes().size(), 1);
    // The message shows the path with the platform's separators, while DictFile below keeps Qt's
    // forward slashes.
    EXPECT_EQ(script.boxes()[0].text,
              QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(missing) + u'.');
    // The path has moved to the missing file although the views have not, as with a New that
    // fails; only a cancelled dialog leaves both alone.
    EXPECT_EQ(main().DictFile, missing);
    expectViewsUnchanged();
}

// A spelling word list as Hunspell ships one: a count, then words with flags.
const QByteArray kWordList = "3\nабажур/I\nабаз/L\nабазинка\n";

TEST_F(Files, OpenOfAFileWithNoDictionaryLineAsksAndNoKeepsTheDictionary)
{
    const QString words = box.writeFile(QStringLiteral("ru_RU.dic"), kWordList);
    ModalScript script;
    // The file dialog is answered first, then the question about the file's contents.
    script.then(ModalScript::chooseFile(words))
        .then(ModalScript::pressButton(QStringLiteral("&No")));
    main().N2Click();
    ASSERT_EQ(script.boxes().size(), 1);
    const SeenBox &asked = script.boxes().constFirst();
    EXPECT_EQ(asked.title, QStringLiteral("Confirm"));
    // The 4 lines are the count and the three words; the newline at the end does not start a
    // fifth.
    EXPECT_EQ(asked.text, QStringLiteral("Файл «%1» не похож на словарь: ни одна из его 4 строк не "
                                         "строка словаря: ни в одной нет «=». Всё равно открыть "
                                         "его?")
                              .arg(QDir::toNativeSeparators(words)));
    // The question comes before the path is changed, so No has nothing to put back.
    EXPECT_EQ(main().DictFile, dictPath);
    expectViewsUnchanged();
    EXPECT_EQ(readFile(words), kWordList);
    main().show();
    ASSERT_TRUE(main().close());
    // Closing stores the current dictionary, with native separators. After No that must still be
    // main.dic and not the refused word list.
    EXPECT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(dictPath)));
}

TEST_F(Files, OpenOfAFileWithNoDictionaryLineOpensItOnYesAsBefore)
{
    const QString words = box.writeFile(QStringLiteral("ru_RU.dic"), kWordList);
    ModalScript script;
    script.then(ModalScript::chooseFile(words))
        .then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N2Click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(main().DictFile, words);
    EXPECT_EQ(main().panelText(0), QStringLiteral("Словарь: ru_RU.dic"));
    // Without a "=" no line counts as a word, so even the accepted file shows an empty dictionary.
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 0"));
    // Opening only reads: the bytes stay as they were, although no line could be used.
    EXPECT_EQ(readFile(words), kWordList);
    // A dictionary, even one of a single line, is opened without a word.
    const QString one = box.writeFile(QStringLiteral("one.dic"), "a= \r\n");
    // The earlier answers are used up, so the same script takes one more for the next opening.
    script.then(ModalScript::chooseFile(one));
    main().N2Click();
    // The count runs over the whole script: the one box is the question about ru_RU.dic, and
    // one.dic added none.
    EXPECT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(main().DictFile, one);
}

// A popup window (a completion list, a menu) still on screen, or null.
QWidget *visiblePopup()
{
    // The list includes hidden windows, hence the visibility test. windowType() leaves out the
    // other window flags, so a popup with extra hints still compares equal.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::Popup && window->isVisible())
            return window;
    }
    return nullptr;
}

TEST_F(Files, OpenByATypedNameLeavesNothingOnScreenAndTheNextClickWorks)
{
    // A second file beside main.dic, which is why the wait below is for at least two rows.
    const QString other = box.writeDict(QStringLiteral("other.dic"),
                                        cp(QStringLiteral("а= \r\nаDesc=буква;\r\nб= \r\n")));
    ASSERT_TRUE(showActive(main()));
    bool completionsShown = false;
    ModalScript script;
    script.then([&](QWidget *modal) {
        // The folder is read in the background; completions come once it is.
        auto *files = modal->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        ASSERT_TRUE(files);
        EXPECT_TRUE(
            QTest::qWaitFor([files] { return files->model()->rowCount(files->rootIndex()) >= 2; }));
        // The dialog active, as a desktop makes it; the keys go through its
        // window as from the keyboard, so the completion list, once open,
        // gets them first.
        modal->activateWindow();
        QApplication::setActiveWindow(modal);
        ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
        QWindow *window = modal->windowHandle();
        for (const char ch : QByteArrayLiteral("other.dic"))
            QTest::keyClick(window, ch);
        // Return must not come before the completion list is open, or the case under test would
        // not arise. The result is kept and checked after the dialog, so a list that never showed
        // is reported.
        completionsShown = QTest::qWaitFor([] { return visiblePopup() != nullptr; });
        QTest::keyClick(window, Qt::Key_Return);
    });
    // The shortcut opens the dialog inside this call, which returns only after the answer has
    // closed it; the checks can follow directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(completionsShown);
    EXPECT_EQ(main().DictFile, other);
    // A completion list that outlived its dialog would take the next click for itself.
    EXPECT_EQ(visiblePopup(), nullptr);

    // The next click on the word list chooses the word it lands on.
    const QRect row = ui().WordList->visualRect(main().wordListModel()->index(0));
    QWindow *window = main().windowHandle();
    // The click goes to the window and not straight to the list's viewport, so it takes the route
    // of a real click and a popup left open would catch it. The row's centre is therefore mapped
    // from the viewport to the screen and then into the window.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      window->mapFromGlobal(ui().WordList->viewport()->mapToGlobal(row.center())));
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("а"));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("буква"));
}

TEST_F(Files, OpenDialogSpeaksRussian)
{
    QStringList labels, buttons;
    ModalScript script;
    script.then([&](QWidget *modal) {
        for (QLabel *label : modal->findChildren<QLabel *>()) {
            // Hidden labels are left out, so a text passes only if the user could see it.
            if (label->isVisible())
                labels.append(label->text());
        }
        for (QPushButton *button : modal->findChildren<QPushButton *>()) {
            if (button->isVisible())
                buttons.append(button->text());
        }
        static_cast<QDialog *>(modal)->reject();
    });
    main().N2Click();
    // On failure the joined labels are printed, which shows what the dialog said instead.
    EXPECT_TRUE(labels.contains(QStringLiteral("Перейти к:"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Типы файлов:"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Открыть"))) << buttons.join(u'|').toStdString();
    // The program's own boxes keep their fixed texts under this translation:
    // the tests of the confirmation, input and error boxes run with it.
}

TEST_F(Files, OpenDialogShowsSizesAndDatesInRussian)
{
    // Whatever the system's locale (the tests run under C.UTF-8 in CI), as
    // the rest of the window: «82 байта», not «82 bytes».
    QTemporaryDir folder;
    // The folder is the test's own and holds just the one file, apart from the dictionaries of the
    // fixture.
    ASSERT_TRUE(folder.isValid());
    QFile file(QDir(folder.path()).filePath(QStringLiteral("слова.dic")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 82 ends in 2 and so needs the form "байта", which neither an English text nor a single fixed
    // plural "байт" would give.
    file.write(QByteArray(82, 'a'));
    // Closed before the date is read, so that the last write is already on disk and the time no
    // longer moves.
    file.close();
    const QDateTime modified = QFileInfo(file).lastModified();

    QString size, date;
    ModalScript script;
    script.then([&](QWidget *modal) {
        auto *dialog = static_cast<QFileDialog *>(modal);
        dialog->setDirectory(folder.path());
        // The dialog shows its files through this proxy, so the texts are read from it, as the
        // view gets them, and not from the file model below.
        QAbstractItemModel *files = dialog->proxyModel();
        ASSERT_TRUE(files);
        const auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(view);
        // The folder is read in the background, so the row is looked for again until it appears.
        // While the folder is still empty the start index is invalid and match() finds nothing,
        // which counts as not yet.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QModelIndexList found =
                files->match(files->index(0, 0, view->rootIndex()), Qt::DisplayRole,
                             QStringLiteral("слова.dic"), 1, Qt::MatchExactly);
            if (found.isEmpty())
                return false;
            // Column 1 of the file model is the size and column 3 the date of last change.
            size = found[0].siblingAtColumn(1).data().toString();
            date = found[0].siblingAtColumn(3).data().toString();
            return true;
        }));
        dialog->reject();
    });
    main().N2Click();
    EXPECT_EQ(size, QStringLiteral("82 байта"));
    EXPECT_EQ(date, QLocale(QLocale::Russian).toString(modified, QLocale::ShortFormat));
    // Besides agreeing with QLocale, the date must have the day first and a year of four digits.
    EXPECT_TRUE(date.contains(modified.toString(QStringLiteral("dd.MM.yyyy"))))
        << date.toStdString();
}

TEST(FileDetails, BytesTakeTheRussianPlural)
{
    // The last digit picks the form, except after 11 to 14: 21 is "байт" and 22 "байта", but 11,
    // 12, 111 and 112 are all "байт". 1023 is still written in bytes; 1536 is 1.5 times 1024 and
    // becomes "1,50 KiB", with a decimal comma.
    const QList<std::pair<qint64, const char *>> cases{
        {0, "0 байт"},     {1, "1 байт"},         {2, "2 байта"},     {4, "4 байта"},
        {5, "5 байт"},     {11, "11 байт"},       {12, "12 байт"},    {14, "14 байт"},
        {21, "21 байт"},   {22, "22 байта"},      {82, "82 байта"},   {111, "111 байт"},
        {112, "112 байт"}, {1023, "1 023 байта"}, {1536, "1,50 KiB"},
    };
    // The text separates thousands with a no-break space (U+00A0); it is replaced so that the
    // table can be written with ordinary spaces.
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(FileDetails::sizeText(bytes).replace(QChar(0xA0), u' '), QString::fromUtf8(text))
            << bytes;
}

} // namespace
