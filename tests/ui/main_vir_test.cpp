// The expressions tab: showing an expression and deleting one.

#include "MainU.h"
#include "NameListModel.h"
#include "TestSupport.h"
#include "ui_MainU.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Tests the expressions page of the main window by selecting rows and calling N13Click, which asks
// before it deletes the selected expression. The results are read from the lists on screen, from
// the message boxes that came up and from the bytes of the dictionary file. A deletion test loads
// its text with open, selects a row if it needs one, and queues its answers in a ModalScript
// before the call, because a modal box holds that call until it is answered.
class VirTab : public MainWindowTest
{
  protected:
    void open(const QString &text)
    {
        // The qualified name reaches the base version that this one hides; a plain call would
        // recurse without end.
        MainWindowTest::open(text);
        ui().PageCnt->setCurrentWidget(ui().TabSheet2);
    }
    void clickRow(int row) { clickListRow(ui().VirList, row); }
};

TEST_F(VirTab, ChoosingAnExpressionShowsItsExplanationWithEmptyItems)
{
    open(QStringLiteral("идтиVir=шагать;\r\nсидетьVir=первое;;второе;\r\n"));
    // Row 1 holds «первое;;второе;»: the doubled semicolon gives an empty middle item, while the
    // last one only ends the list, so three items are expected and not four.
    clickRow(1);
    EXPECT_EQ(listItems(main(), "ObList"),
              (QStringList{QStringLiteral("первое"), QString(), QStringLiteral("второе")}));
    // Keys that move in the list show the entry they reach.
    ui().VirList->setFocus();
    QTest::keyClick(ui().VirList, Qt::Key_Up);
    EXPECT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("шагать")});
    // A click on the entry already selected shows it again.
    ui().ObList->clear();
    // The selection does not change here, so the emptied list fills again only if the click itself
    // is handled.
    clickRow(0);
    EXPECT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("шагать")});
}

TEST_F(VirTab, NamesDifferingInCaseShowAndDeleteTheFirstLine)
{
    const QString text = QStringLiteral("xVir=a;\r\nXVir=b;\r\nyVir=c;\r\n");
    open(text);
    ASSERT_EQ(virListTexts(main()),
              (QStringList{QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("y")}));
    // The click is on «X», but the name is looked up without regard to case and the first line
    // wins. So «a» is shown, and the deletion below removes «xVir=a» and leaves «XVir=b».
    clickRow(1);
    EXPECT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("a")});

    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N13Click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Confirm"));
    EXPECT_EQ(script.boxes()[0].text,
              QStringLiteral("Вы уверены что хотите удалить это выражение?"));
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("XVir=b;\r\nyVir=c;\r\n")));
    EXPECT_EQ(virListTexts(main()), (QStringList{QStringLiteral("X"), QStringLiteral("y")}));
    EXPECT_EQ(main().panelText(2), QStringLiteral("Выражений: 2"));
    EXPECT_EQ(TMain::selectedRow(ui().VirList), -1);
    EXPECT_TRUE(listItems(main(), "ObList").isEmpty());
}

TEST_F(VirTab, DeleteWithNothingSelectedSaysSoWithoutAsking)
{
    const QString text = QStringLiteral("идтиVir=шагать;\r\n");
    open(text);
    ModalScript script;
    // A single OK is queued: the refusal has to be the only box, with no question before it.
    script.then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N13Click();
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Veltrano Lexomir"));
    EXPECT_TRUE(script.boxes()[0].text.startsWith(QStringLiteral("Выражение не выбрано")))
        << script.boxes()[0].text.toStdString();
    EXPECT_EQ(readFile(dictPath), cp(text));
    EXPECT_EQ(virListTexts(main()).size(), 1);
}

TEST_F(VirTab, DeleteAnsweredNoWritesNothing)
{
    const QString text = QStringLiteral("идтиVir=шагать;\r\n");
    open(text);
    clickRow(0);
    ModalScript script;
    script.then(ModalScript::pressEscape());
    main().N13Click();
    EXPECT_EQ(readFile(dictPath), cp(text));
    EXPECT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("шагать")});
}

TEST_F(VirTab, DeleteOfTheExpressionOfAWordEndingInVirLeavesTheWord)
{
    // The word «xVir» is listed as the expression «x» too; deleting the
    // expression never removes a word line.
    const QString text = QStringLiteral("xVir= \r\nxVirDesc=d;\r\n");
    open(text);
    ASSERT_EQ(virListTexts(main()), QStringList{QStringLiteral("x")});
    clickRow(0);
    EXPECT_TRUE(listItems(main(), "ObList").isEmpty());
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N13Click();
    EXPECT_EQ(readFile(dictPath), cp(text));
    EXPECT_EQ(virListTexts(main()), QStringList{QStringLiteral("x")});
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("xVir")});
}

TEST_F(VirTab, DeleteKeepsWhatAnotherWriterAddedMeanwhile)
{
    open(QStringLiteral("идтиVir=шагать;\r\nсидетьVir=сесть;\r\n"));
    clickRow(0);
    // The file gains a third line after the window has loaded two. Deleting «идти» must start from
    // the file as it is now, or «бежать» would be lost with the save.
    writeFile(dictPath,
              cp(QStringLiteral("идтиVir=шагать;\r\nсидетьVir=сесть;\r\nбежатьVir=нестись;\r\n")));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N13Click();
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("сидетьVir=сесть;\r\nбежатьVir=нестись;\r\n")));
    EXPECT_EQ(virListTexts(main()),
              (QStringList{QStringLiteral("сидеть"), QStringLiteral("бежать")}));
}

TEST_F(VirTab, DeleteAfterAFailedNewWritesNothing)
{
    open(QStringLiteral("идтиVir=шагать;\r\n"));
    clickRow(0);
    // A name with a folder that does not exist inside "Dict" cannot be made;
    // the current path then names a file that was never loaded.
    ModalScript script;
    // Four answers but three recorded boxes: the typed name goes to an input dialog, which is not
    // counted. boxes()[0] is therefore the failed creation, [1] the question and [2] the refusal
    // to save.
    script.then(ModalScript::typeAndOk(QStringLiteral("новый")))
        .then(ModalScript::pressButton(QStringLiteral("OK")))
        .then(ModalScript::pressButton(QStringLiteral("&Yes")))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    QDir(box.dictDir()).rename(QStringLiteral("main.dic"), QStringLiteral("../main.dic"));
    // The watch on the folder goes with the dictionary: Windows keeps a watched
    // folder until the watch ends.
    main().session().file().open(QDir(box.dictDir()).filePath(QStringLiteral("../main.dic")));
    main().session().publish();
    ASSERT_TRUE(QDir(box.dictDir()).removeRecursively());
    main().N8Click();
    ASSERT_GE(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Invalid filename."));
    main().N13Click();
    EXPECT_EQ(script.pending(), 0);
    ASSERT_EQ(script.boxes().size(), 3);
    EXPECT_TRUE(script.boxes()[2].text.contains(QStringLiteral("новый.dic")));
    // DictFile names the new dictionary by now, and the refused deletion must not have created it.
    EXPECT_FALSE(QFile::exists(main().DictFile));
}

} // namespace
