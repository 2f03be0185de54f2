// The word tab: incremental search, Enter, showing a word, deleting a word.

#include "MainU.h"
#include "NameListModel.h"
#include "TestSupport.h"
#include "store/DictLock.h"
#include "store/LineList.h"
#include "ui_MainU.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Tests the word page: the search that follows the typed text, the ways of showing a word (Enter,
// a click, keys in the list) and the deletion done by N9Click. Typing only moves the selection in
// the list; showing a word also fills the edit and the lists on the right. Deletion goes by the
// text in the edit and not by the selected row, so tests set that text first. Answers are queued
// in a ModalScript before the call that raises the boxes, and the dictionary file is then compared
// byte for byte.
class WordTab : public MainWindowTest
{
  protected:
    // Adds to the text already in the edit, so a word can be typed in several calls; setText
    // replaces the whole text instead.
    void type(const QString &text) { typeText(ui().WordEdit, text); }
    void pressEnter() { QTest::keyClick(ui().WordEdit, Qt::Key_Return); }
    // The comparison is exact, so «Кот» and «кот» have different rows; a word that is not listed
    // gives -1.
    int rowOf(const QString &word) { return int(wordListTexts(main()).indexOf(word)); }
    void clickRow(int row) { clickListRow(ui().WordList, row); }
};

// Deliberately out of order, with pairs that differ only in case («Кот», «кот») or part at «е»
// against «ё» («котелок», «котёл»), so that both the sort and the search have to tell them apart.
const QString kCats = QStringLiteral("котёл= \r\nкот= \r\nКот= \r\nМосква= \r\nабрикос= \r\n"
                                     "котелок= \r\nяблоко= \r\n");

struct SearchCase {
    const char *name;
    const char *before; // typed and then cleared, to place the selection
    const char *typed;
    const char *selected;
};

class Search : public WordTab, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(Search, SelectsTheFirstWordBeginningWithTheText)
{
    const SearchCase &c = GetParam();
    open(kCats);
    // The cases rely on this order: a capital comes before the same word in small letters, and
    // «котелок» before «котёл», although the file has them the other way round.
    ASSERT_EQ(wordListTexts(main()),
              (QStringList{QStringLiteral("абрикос"), QStringLiteral("Кот"), QStringLiteral("кот"),
                           QStringLiteral("котелок"), QStringLiteral("котёл"),
                           QStringLiteral("Москва"), QStringLiteral("яблоко")}));
    // An empty string has its terminating zero first, so the step is skipped. Otherwise the text
    // is typed and cleared, which leaves the selection where the typing put it.
    if (*c.before) {
        type(QString::fromUtf8(c.before));
        ui().WordEdit->clear();
    }
    type(QString::fromUtf8(c.typed));
    EXPECT_EQ(selectedWord(main()), QString::fromUtf8(c.selected));
    // The search shows nothing on the right.
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
    // The selected entry is in view.
    const QModelIndex current = ui().WordList->currentIndex();
    EXPECT_TRUE(ui().WordList->viewport()->rect().intersects(ui().WordList->visualRect(current)));
}

// The search runs at each letter, and a text that matches nothing leaves the last hit selected.
// «Моск§» reaches «Москва» by its first four letters and stays there at «§»; «я→» stays at
// «яблоко» in the same way. «щ» has no earlier hit, so the entry selected after loading remains.
// «МОСК» begins no word letter for letter and is found only when case is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(SearchCase{"LowerCaseFindsLowerCase", "", "кот", "кот"},
                      SearchCase{"CapitalFindsCapital", "", "Кот", "Кот"},
                      SearchCase{"LongerPrefixFindsLongerWord", "", "котё", "котёл"},
                      SearchCase{"YoAndYeStayDifferent", "", "котел", "котелок"},
                      SearchCase{"CapitalisedWordFoundWithoutRegardToCase", "", "москва", "Москва"},
                      SearchCase{"CaseInsensitiveFallbackOnCapitals", "", "МОСК", "Москва"},
                      SearchCase{"NoMatchKeepsTheSelection", "", "Моск§", "Москва"},
                      SearchCase{"NoMatchFromTheStartKeepsTheFirstEntry", "", "щ", "абрикос"},
                      SearchCase{"ClearingTheTextKeepsTheSelection", "яб", "", "яблоко"},
                      SearchCase{"CharacterOutsideTheCodePageMatchesNothing", "", "я→", "яблоко"}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return info.param.name; });

TEST_F(WordTab, SearchKeepsUpWithTheTextAsItIsTyped)
{
    open(kCats);
    QStringList selections;
    // «к», «ко» and «кот» all stop at «кот», though «Кот» stands above it in the list: a match
    // letter for letter goes before one that ignores case. Only «ё» moves the selection on to
    // «котёл».
    for (const QChar ch : QStringLiteral("котё")) {
        type(QString(ch));
        selections.append(selectedWord(main()));
    }
    EXPECT_EQ(selections, (QStringList{QStringLiteral("кот"), QStringLiteral("кот"),
                                       QStringLiteral("кот"), QStringLiteral("котёл")}));
}

TEST_F(WordTab, EnterShowsTheSelectedWordAndReplacesThePrefix)
{
    open(QStringLiteral("кора= \r\nкот= \r\nкотDesc=зверь;домашний;\r\nкотSin=котик;\r\n"
                        "котAnt=пёс;собака;\r\n"));
    // Created before the key is pressed, to count the signals that the edit itself would send for
    // Enter.
    QSignalSpy returns(ui().WordEdit, &QLineEdit::returnPressed);
    type(QStringLiteral("кот"));
    ui().WordEdit->setText(QStringLiteral("ко")); // a prefix that stops at «кора»
    EXPECT_EQ(selectedWord(main()), QStringLiteral("кора"));
    // Makes the text «кот» again, so the selection has to leave «кора» before Enter shows the
    // word.
    type(QStringLiteral("т"));
    pressEnter();
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("кот"));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("зверь\nдомашний"));
    EXPECT_EQ(listItems(main(), "SinList"), QStringList{QStringLiteral("котик")});
    EXPECT_EQ(listItems(main(), "AntList"),
              (QStringList{QStringLiteral("пёс"), QStringLiteral("собака")}));
    EXPECT_EQ(returns.count(), 0) << "Enter is swallowed";
}

TEST_F(WordTab, EnterAfterAPrefixShowsTheFirstMatchingWord)
{
    open(QStringLiteral("кот= \r\nкора= \r\nкораDesc=оболочка дерева;\r\n"));
    type(QStringLiteral("ко"));
    pressEnter();
    // The first match is taken in sorted order, where «кора» stands before «кот», and not in the
    // order of the file. Enter then replaces the typed «ко» with the whole word.
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("кора"));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("оболочка дерева"));
}

TEST_F(WordTab, EnterOnAnEmptyListDoesNothing)
{
    open(QString());
    type(QStringLiteral("кот"));
    // There is no row to show, so the typed text must stay as it is.
    pressEnter();
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("кот"));
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
}

TEST_F(WordTab, MissingListsShowNothingAndEmptyItemsSurvive)
{
    open(QStringLiteral("слово= \r\nсловоDesc=первое;;второе;\r\nпусто= \r\nпустоSin=a;;\r\n"));
    clickRow(rowOf(QStringLiteral("слово")));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("первое\n\nвторое"));
    // The empty item between the two semicolons is a paragraph of its own, which makes three
    // blocks; the closing semicolon adds none.
    EXPECT_EQ(ui().DescMemo->document()->blockCount(), 3);
    EXPECT_TRUE(listItems(main(), "SinList").isEmpty());
    EXPECT_TRUE(listItems(main(), "AntList").isEmpty());

    // This word has no Desc line, so the description left by the previous word must be cleared and
    // not kept.
    clickRow(rowOf(QStringLiteral("пусто")));
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("пусто"));
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
    EXPECT_EQ(listItems(main(), "SinList"), QStringList{QStringLiteral("a")});
}

TEST_F(WordTab, ClickOnTheAlreadySelectedEntryShowsIt)
{
    open(QStringLiteral("кот= \r\nкотDesc=зверь;\r\nкоторый= \r\n"));
    // Typing the whole word selects its row but shows nothing yet. The click that follows changes
    // no selection, so it must show the word by itself.
    type(QStringLiteral("кот"));
    ASSERT_EQ(selectedWord(main()), QStringLiteral("кот"));
    clickRow(rowOf(QStringLiteral("кот")));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("зверь"));
}

TEST_F(WordTab, KeysThatMoveInTheListShowTheWord)
{
    open(QStringLiteral("а= \r\nаDesc=первая;\r\nб= \r\nбDesc=вторая;\r\n"));
    ui().WordList->setFocus();
    // The first row is already selected after loading, so one step down reaches «б».
    QTest::keyClick(ui().WordList, Qt::Key_Down);
    EXPECT_EQ(selectedWord(main()), QStringLiteral("б"));
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("б"));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("вторая"));
    // At the end of the list nothing moves and nothing is shown again.
    ui().DescMemo->clear();
    QTest::keyClick(ui().WordList, Qt::Key_Down);
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
}

TEST_F(WordTab, ShowingAWordWithATwinAboveSelectsTheFirstTwin)
{
    // Two word lines with one name give the word twice.
    open(QStringLiteral("дом= \r\nдомDesc=здание;\r\nдом= \r\n"));
    ASSERT_EQ(wordListTexts(main()), (QStringList{QStringLiteral("дом"), QStringLiteral("дом")}));
    // The click puts «дом» into the edit, and the search started by that change selects the first
    // row with this name. At the second click the text is already «дом», so no search runs and row
    // 1 stays selected.
    clickRow(1);
    EXPECT_EQ(TMain::selectedRow(ui().WordList), 0);
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("здание"));
    // With the text already in place, a click leaves the chosen twin selected.
    clickRow(1);
    EXPECT_EQ(TMain::selectedRow(ui().WordList), 1);
}

// ---------------------------------------------------------------------------
// Deleting a word

const QString kHouse =
    QStringLiteral("дом= \r\nдомDesc=здание;жилище;\r\nкот= \r\nдомAnt=улица;\r\n"
                   "идтиVir=шагать;\r\n");

TEST_F(WordTab, DeleteRemovesTheWordNamedInTheEditAndSaves)
{
    open(kHouse);
    type(QStringLiteral("дом"));
    pressEnter();
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();

    ASSERT_EQ(script.boxes().size(), 1);
    const SeenBox &question = script.boxes().constFirst();
    EXPECT_EQ(question.title, QStringLiteral("Confirm"));
    EXPECT_EQ(question.text, QStringLiteral("Вы уверены что хотите удалить это слово?"));
    EXPECT_EQ(question.icon, int(QMessageBox::Question));
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));

    // All three lines of «дом» are gone, also the Ant line that stood apart from the others, below
    // «кот». The expression line stays.
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("кот= \r\nидтиVir=шагать;\r\n")));
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("кот")});
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 1"));
    // The selection moves to the word that is left, while the edit keeps the old text, so the two
    // differ after a deletion.
    EXPECT_EQ(selectedWord(main()), QStringLiteral("кот"));
    // The typed text stays; the deleted word is no longer shown.
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("дом"));
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
    EXPECT_TRUE(listItems(main(), "AntList").isEmpty());
}

TEST_F(WordTab, DeleteUsesTheTypedPrefixNotTheSelection)
{
    // The search stops at «abcd» (letter for letter), while the typed «abc»
    // names the word «ABC» (in any case): that is the word that goes.
    open(QStringLiteral("abcd= \r\nABC= \r\nABCDesc=m;\r\nx=1\r\n"));
    type(QStringLiteral("abc"));
    ASSERT_EQ(selectedWord(main()), QStringLiteral("abcd"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();
    EXPECT_EQ(script.unexpected(), 0);
    // «x=1» is not a word line and belongs to no word, so it must come through the save unchanged.
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("abcd= \r\nx=1\r\n")));
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("abcd")});
}

TEST_F(WordTab, DeleteLeavesAnotherWordWhoseNameItsListsShare)
{
    // «assist» + "Ant" is the word «assistant»: deleting «assist» removes
    // only the lines of «assist».
    open(QStringLiteral("assistant= \r\nassistantDesc=помощник;\r\nassist= \r\n"
                        "assistDesc=помогать;\r\n"));
    type(QStringLiteral("assist"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();
    // Names are compared without regard to case, so «assistAnt» equals «assistant». The name alone
    // cannot tell a list line of one word from the word line of another.
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("assistant= \r\nassistantDesc=помощник;\r\n")));
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("assistant")});
}

TEST_F(WordTab, DeletingAWordThatIsNotThereSaysSoWithoutAskingAndWritesNothing)
{
    // LF only, which any save would turn into CR LF.
    const QString text = QStringLiteral("кот= \nкнига= \nкниDesc=не слово;\nпустое=\n");
    struct Case {
        const char *name;
        QString typed;
    };
    // «кни» has a Desc line but no word line, and «пустое» has nothing after the equals sign where
    // a word line has a blank. Neither counts as a word, which is why the list holds two entries.
    const Case cases[] = {
        {"an empty field", QString()},
        {"a prefix of a word", QStringLiteral("кни")},
        {"no line of that name", QStringLiteral("нет такого")},
        {"a name whose line is no word", QStringLiteral("пустое")},
        {"a text the code page cannot hold", QStringLiteral("кот\u4E00")},
    };
    open(text);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ctrl+D is a shortcut, and Qt delivers shortcuts only in the active window.
        ASSERT_TRUE(showActive(main()));
        ui().WordEdit->setFocus();
        ui().WordEdit->setText(c.typed);
        // The question would lead nowhere: the one box says what is missing.
        ModalScript script(ModalScript::closeWindow());
        QTest::keyClick(ui().WordEdit, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Veltrano Lexomir"));
        EXPECT_EQ(script.boxes()[0].icon, int(QMessageBox::Critical));
        EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Слова «%1» в словаре нет.").arg(c.typed));
        // The line ends are still LF, so the file was not even saved again with the same content.
        EXPECT_EQ(readFile(dictPath), cp(text));
        EXPECT_EQ(wordListTexts(main()).size(), 2);
    }
}

TEST_F(WordTab, DeleteAsksOfTheFileAsItIsNowBeforeSayingAWordIsNotThere)
{
    // Another program wrote the file after this window loaded it: «новое»
    // is there now and is asked about; «кот» has gone and is not.
    open(kHouse);
    ASSERT_TRUE(showActive(main()));
    const QByteArray later =
        cp(QStringLiteral("дом= \r\nдомDesc=здание;жилище;\r\nдомAnt=улица;\r\nновое= \r\n"));
    writeFile(dictPath, later);

    ui().WordEdit->setText(QStringLiteral("кот"));
    {
        // The block ends this script before the next one is made, so each deletion has its own
        // answers and its own count of boxes.
        ModalScript script(ModalScript::closeWindow());
        main().N9Click();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Слова «кот» в словаре нет."));
        EXPECT_EQ(wordListTexts(main()),
                  (QStringList{QStringLiteral("дом"), QStringLiteral("новое")}))
            << "the list shows the file it asked";
    }
    ui().WordEdit->setText(QStringLiteral("новое"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Вы уверены что хотите удалить это слово?"));
    EXPECT_EQ(readFile(dictPath),
              cp(QStringLiteral("дом= \r\nдомDesc=здание;жилище;\r\nдомAnt=улица;\r\n")));
}

struct RefusalCase {
    const char *name;
    ModalScript::Answer answer;
};

class DeleteRefused : public WordTab, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(DeleteRefused, WritesNothing)
{
    open(kHouse);
    type(QStringLiteral("дом"));
    // Kept as bytes, to compare both the file and the lines in memory after the refusal.
    const auto before = readFile(dictPath);
    ModalScript script;
    script.then(GetParam().answer);
    main().N9Click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_EQ(readFile(dictPath), before);
    // The lines in memory must stay whole too; otherwise a later save would carry out the deletion
    // that was refused.
    EXPECT_EQ(main().DictLines.text(), before);
    EXPECT_EQ(wordListTexts(main()).size(), 2);
}

// The name field becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteRefused,
    ::testing::Values(RefusalCase{"No", ModalScript::pressButton(QStringLiteral("&No"))},
                      RefusalCase{"Escape", ModalScript::pressEscape()},
                      RefusalCase{"CloseBox", ModalScript::closeWindow()}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

TEST_F(WordTab, DeleteAfterAFailedOpenWritesNothingAndSaysWhy)
{
    open(kHouse);
    const QString missing = box.path(QStringLiteral("missing.dic"));
    ModalScript script;
    // The first answer goes to the file dialog, which is not among the recorded boxes. Of the
    // three boxes, [0] is the failed opening, [1] the question and [2] the refusal.
    script.then(ModalScript::chooseFile(missing))
        .then(ModalScript::pressButton(QStringLiteral("OK")))   // Cannot open file
        .then(ModalScript::pressButton(QStringLiteral("&Yes"))) // delete?
        .then(ModalScript::pressButton(QStringLiteral("OK")));  // not loaded
    main().N2Click();
    type(QStringLiteral("дом"));
    main().N9Click();

    ASSERT_EQ(script.boxes().size(), 3);
    EXPECT_EQ(script.boxes()[2].title, QStringLiteral("Veltrano Lexomir"));
    EXPECT_TRUE(script.boxes()[2].text.contains(QDir::toNativeSeparators(missing)))
        << script.boxes()[2].text.toStdString();
    EXPECT_TRUE(script.boxes()[2].text.contains(QStringLiteral("не был загружен")));
    // Saving would have created the file at the path that could not be opened. The dictionary
    // loaded earlier must not be touched in its place.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(readFile(dictPath), cp(kHouse));
}

TEST_F(WordTab, DeleteAfterAFailedStartWritesNothing)
{
    const QString missing = box.path(QStringLiteral("missing.dic"));
    // The path must be set and the answers queued before start, because the window tries this
    // dictionary while starting and the first box comes up then.
    box.setLastDict(missing);
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("OK")))
        .then(ModalScript::pressButton(QStringLiteral("&Yes")))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    start();
    main().N9Click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(WordTab, DeleteWithNoDictionaryOpenFailsToCreateTheEmptyPath)
{
    start();
    ASSERT_TRUE(main().DictFile.isEmpty());
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N9Click();
    ASSERT_EQ(script.boxes().size(), 2);
    // The text ends with a blank because the path put after it is empty.
    EXPECT_EQ(script.boxes()[1].text, QStringLiteral("Cannot create file "));
}

TEST_F(WordTab, DeleteKeepsWhatAnotherWriterAddedMeanwhile)
{
    open(kHouse);
    // Another program adds a word after this window loaded the file.
    LineList other;
    // Stands in for the other program: it loads, changes and saves the file without telling the
    // window.
    other.loadFromFile(dictPath);
    other.append(cp(QStringLiteral("новое= ")));
    other.saveToFile(dictPath);

    type(QStringLiteral("кот"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();
    // The result joins both changes: «кот» is gone and «новое», which the window had not loaded,
    // is kept.
    EXPECT_EQ(readFile(dictPath),
              cp(QStringLiteral("дом= \r\nдомDesc=здание;жилище;\r\nдомAnt=улица;\r\n"
                                "идтиVir=шагать;\r\nновое= \r\n")));
    EXPECT_EQ(wordListTexts(main()), (QStringList{QStringLiteral("дом"), QStringLiteral("новое")}));
}

TEST_F(WordTab, DeleteWhileAnotherProgramHoldsTheLockWritesNothing)
{
    open(kHouse);
    // Shortens the wait for the lock, so the deletion gives up quickly and the test does not sit
    // through the usual time.
    const DictLock::ScopedWait shortWait(std::chrono::milliseconds(50));
    // Held until the end of the test, so the deletion cannot get the lock at any point.
    DictLock held(dictPath);
    type(QStringLiteral("дом"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N9Click();
    // The question comes first; the lock is reported only after «Yes».
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_TRUE(script.boxes()[1].text.contains(QStringLiteral("другая программа")));
    EXPECT_EQ(readFile(dictPath), cp(kHouse));
}

} // namespace
