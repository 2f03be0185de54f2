// Synonyms and antonyms that name a word lead to it, and the words shown by
// Enter or by a link are walked back and forward as a browser walks pages.

#include "LinkDelegate.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_MainU.h"

#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// «изба» and «жилище» name no word; «Хата» names «хата» in other letters.
const QString kLinked = QStringLiteral("дом= \r\nдомDesc=здание;\r\nдомSin=Хата;изба;жилище;\r\n"
                                       "домAnt=улица;\r\nхата= \r\nхатаDesc=крестьянский дом;\r\n"
                                       "хатаSin=дом;\r\nулица= \r\nулицаAnt=дом;избушка;\r\n"
                                       "избушка=не слово;\r\n");

// Each test gets a dictionary on disk and a shown, active main window, acts on it with real key
// and mouse events, and reads the result back through shown(). Going to a word must never change
// the dictionary, so the bytes read at set-up are kept to be compared at the end.
class Links : public MainWindowTest
{
  protected:
    // Virtual so that a derived fixture can add entries. SetUp() runs after construction, so its
    // call reaches the override.
    virtual QString dictionary() const { return kLinked; }
    void SetUp() override
    {
        open(dictionary());
        ASSERT_TRUE(showActive(main()));
        // Read before the test acts, so that a later comparison shows whether walking the words
        // wrote to the file.
        opened = readFile(dictPath);
    }
    void enterWord(const QString &word)
    {
        ui().WordEdit->setFocus();
        // Without this the typed letters would join the word left by the step before.
        ui().WordEdit->clear();
        typeText(ui().WordEdit, word);
        QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    }
    void doubleClick(QListWidget *list, int row)
    {
        // A press, a release, then the double click, as the system sends them.
        const QRect rect = list->visualItemRect(list->item(row));
        // visualItemRect() gives viewport coordinates, so the events go to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    /// The word shown: the field, the list's selection and the meaning.
    QStringList shown() const
    {
        // kHouse, kHut and kStreet list their parts in this order; change them together.
        return {ui().WordEdit->text(), selectedWord(main()), ui().DescMemo->toPlainText()};
    }
    QStyleOptionViewItem look(QListWidget *list, int row) const
    {
        QStyleOptionViewItem option;
        // Starts from the list's own font and palette, so whatever differs afterwards was put
        // there by the delegate.
        option.initFrom(list);
        // itemDelegate() returns the abstract base, which has no initStyleOption(). The cast is
        // unchecked: the list must really have a LinkDelegate.
        static_cast<LinkDelegate *>(list->itemDelegate())
            ->initStyleOption(&option, list->model()->index(row, 0));
        return option;
    }
    /// Alt+Left or Alt+Right, sent to whatever has the focus.
    void altKey(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); }
    /// Ctrl+Tab to the other tab, as a user switches them.
    void otherTab()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    }
    /// Deletes \a word as "Удалить слово" does, answering its question Yes.
    void deleteWord(const QString &word)
    {
        // The word stays in the field as the command's subject, so shown() can still begin with a
        // deleted word afterwards.
        ui().WordEdit->setText(word);
        // The script has to exist before the command runs, because the question is modal and
        // N9Click() does not return until it is answered.
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        main().N9Click();
        ASSERT_EQ(script.pending(), 0);
        // The question box took the activation. Without an active window focusWidget() is null and
        // the next altKey() would have no target. A failed ASSERT leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(showActive(main()));
    }
    QString statusMessage() const { return ui().StatusBar->currentMessage(); }

    // Optional, so that a file that could not be read differs from an empty one.
    std::optional<QByteArray> opened;
};

const QStringList kHouse = {QStringLiteral("дом"), QStringLiteral("дом"), QStringLiteral("здание")};
const QStringList kHut = {QStringLiteral("хата"), QStringLiteral("хата"),
                          QStringLiteral("крестьянский дом")};
// «улица» has no Desc line in kLinked, so its meaning is empty.
const QStringList kStreet = {QStringLiteral("улица"), QStringLiteral("улица"), QString()};

TEST_F(Links, AnItemNamingAWordIsDrawnAsALinkAndOthersArePlainWithATooltip)
{
    enterWord(QStringLiteral("дом"));
    QListWidget *sin = ui().SinList;
    ASSERT_EQ(
        listItems(main(), "SinList"),
        (QStringList{QStringLiteral("Хата"), QStringLiteral("изба"), QStringLiteral("жилище")}));
    // Checked first because look() casts the delegate without a check.
    ASSERT_TRUE(dynamic_cast<LinkDelegate *>(sin->itemDelegate()));
    ASSERT_TRUE(dynamic_cast<LinkDelegate *>(ui().AntList->itemDelegate()));

    const QStyleOptionViewItem link = look(sin, 0);
    EXPECT_TRUE(link.font.underline());
    // Compared with the list's own palette, so the test does not depend on the colours of the
    // desktop theme.
    EXPECT_EQ(link.palette.color(QPalette::Text), sin->palette().color(QPalette::Link));
    EXPECT_TRUE(sin->item(0)->toolTip().isEmpty());
    // Rows 1 and 2 are «изба» and «жилище», which have no line of their own in kLinked.
    for (int row : {1, 2}) {
        const QStyleOptionViewItem plain = look(sin, row);
        EXPECT_FALSE(plain.font.underline()) << row;
        EXPECT_EQ(plain.palette.color(QPalette::Text), sin->palette().color(QPalette::Text));
        EXPECT_EQ(sin->item(row)->toolTip(), QStringLiteral("Такого слова в словаре нет"));
    }
    EXPECT_TRUE(look(ui().AntList, 0).font.underline()) << "«улица» is a word";
    EXPECT_EQ(readFile(dictPath), opened);
}

TEST_F(Links, ANameWhoseLineIsNoWordLineIsNoLink)
{
    // «избушка» names a line, but its value is not that of a word.
    enterWord(QStringLiteral("улица"));
    ASSERT_EQ(listItems(main(), "AntList"),
              (QStringList{QStringLiteral("дом"), QStringLiteral("избушка")}));
    EXPECT_TRUE(look(ui().AntList, 0).font.underline());
    EXPECT_FALSE(look(ui().AntList, 1).font.underline());
    EXPECT_EQ(ui().AntList->item(1)->toolTip(), QStringLiteral("Такого слова в словаре нет"));
    // A false result means that nothing was shown; the next check confirms that «улица» is still
    // on the screen.
    EXPECT_FALSE(main().LinkActivate(ui().AntList->item(1)));
    EXPECT_EQ(shown(), kStreet);
}

TEST_F(Links, DoubleClickOnALinkGoesToTheWordAsTypingItAndEnterWould)
{
    enterWord(QStringLiteral("дом"));
    doubleClick(ui().SinList, 0); // «Хата», the word «хата»
    EXPECT_EQ(shown(), kHut);
    // The list now holds the synonyms of the word gone to: хатаSin gives just «дом».
    EXPECT_EQ(listItems(main(), "SinList"), QStringList{QStringLiteral("дом")});

    enterWord(QStringLiteral("дом"));
    doubleClick(ui().SinList, 1); // «изба»: no word, nowhere to go
    EXPECT_EQ(shown(), kHouse);
    EXPECT_EQ(readFile(dictPath), opened);
}

TEST_F(Links, EnterOnALinkGoesToTheWord)
{
    enterWord(QStringLiteral("дом"));
    ui().AntList->setFocus();
    ui().AntList->setCurrentRow(0);
    // The key goes to the list, so its current row decides the word, not the text in the word
    // field.
    QTest::keyClick(ui().AntList, Qt::Key_Return);
    EXPECT_EQ(shown(), kStreet);

    enterWord(QStringLiteral("дом"));
    ui().SinList->setFocus();
    // «жилище» is no word, so Enter must leave «дом» as it was.
    ui().SinList->setCurrentRow(2); // «жилище»
    QTest::keyClick(ui().SinList, Qt::Key_Return);
    EXPECT_EQ(shown(), kHouse);
}

TEST_F(Links, AltLeftAndAltRightWalkTheWordsShownWhereverTheFocusIs)
{
    enterWord(QStringLiteral("дом"));
    // A single word shown has nothing before it.
    EXPECT_FALSE(ui().BackItem->isEnabled());
    doubleClick(ui().SinList, 0); // хата
    // Row 0 is another word by now: the list was refilled for «хата», whose first synonym is
    // «дом».
    doubleClick(ui().SinList, 0); // дом again
    ui().AntList->setFocus();
    ui().AntList->setCurrentRow(0);
    QTest::keyClick(ui().AntList, Qt::Key_Return); // улица
    // A word shown twice is kept twice. The position is the last of the four, index 3.
    ASSERT_EQ(main().history().words(),
              (QStringList{QStringLiteral("дом"), QStringLiteral("хата"), QStringLiteral("дом"),
                           QStringLiteral("улица")}));

    // From the antonym list, from the word field and from the word list.
    altKey(Qt::Key_Left);
    EXPECT_EQ(shown(), kHouse);
    ui().WordEdit->setFocus();
    altKey(Qt::Key_Left);
    EXPECT_EQ(shown(), kHut);
    // The cursor stands after the four letters of «хата». Had the field handled the key, the
    // cursor would have moved from the end.
    EXPECT_EQ(ui().WordEdit->cursorPosition(), 4) << "the field took the key itself";
    ui().WordList->setFocus();
    altKey(Qt::Key_Left);
    EXPECT_EQ(shown(), kHouse);
    // Three steps back went from index 3 to 0, the first word, so Back is disabled.
    EXPECT_FALSE(ui().BackItem->isEnabled());
    altKey(Qt::Key_Left); // at the start: nothing
    EXPECT_EQ(shown(), kHouse);

    // From index 0 to 1. The two words after «хата» are still ahead, so Forward stays enabled.
    altKey(Qt::Key_Right);
    EXPECT_EQ(shown(), kHut);
    EXPECT_TRUE(ui().ForwardItem->isEnabled());

    // A word shown anew drops the words ahead, as a browser does.
    enterWord(QStringLiteral("ули"));
    EXPECT_EQ(shown(), kStreet);
    EXPECT_EQ(main().history().words(), (QStringList{QStringLiteral("дом"), QStringLiteral("хата"),
                                                     QStringLiteral("улица")}));
    EXPECT_FALSE(ui().ForwardItem->isEnabled());
    EXPECT_EQ(readFile(dictPath), opened);
}

TEST_F(Links, TheMouseBackAndForwardButtonsWalkTheHistory)
{
    enterWord(QStringLiteral("дом"));
    enterWord(QStringLiteral("хата"));
    // Each click below lands on a different control, and none of them is a link, so only the
    // button can cause the step.
    const QPoint middle = ui().WordList->viewport()->rect().center();
    QTest::mouseClick(ui().WordList->viewport(), Qt::BackButton, {}, middle);
    EXPECT_EQ(shown(), kHouse);
    QTest::mouseClick(ui().SinList->viewport(), Qt::ForwardButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown(), kHut);
    QTest::mouseClick(ui().DescMemo->viewport(), Qt::BackButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown(), kHouse);
}

TEST_F(Links, BackAndForwardOnTheExpressionsTabBringTheWordTabForward)
{
    enterWord(QStringLiteral("дом"));
    enterWord(QStringLiteral("хата"));
    otherTab();
    ASSERT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet2);
    altKey(Qt::Key_Left);
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet1);
    EXPECT_EQ(shown(), kHouse);

    otherTab();
    ASSERT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet2);
    // The button is pressed over a list of the expressions tab, so the step must work from a
    // control that has no part in the words.
    QTest::mouseClick(ui().VirList->viewport(), Qt::ForwardButton, {}, QPoint(5, 5));
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet1);
    EXPECT_EQ(shown(), kHut);

    // Switched by code here, since the step now comes from the menu action and needs no focus.
    ui().PageCnt->setCurrentWidget(ui().TabSheet2);
    ui().BackItem->trigger(); // Правка → Назад
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet1);
    EXPECT_EQ(shown(), kHouse);
    // The status bar speaks only when gone words were passed over, and none were deleted here.
    EXPECT_TRUE(statusMessage().isEmpty());
    EXPECT_EQ(readFile(dictPath), opened);
}

// «хатка» begins with «хата»: once «хата» is gone, typing it would find «хатка».
class GoneWords : public Links
{
  protected:
    QString dictionary() const override
    {
        // Appended as whole lines, so the words of kLinked keep their order and bytes.
        return kLinked + QStringLiteral("хатка= \r\nхаткаDesc=маленькая хата;\r\n");
    }
};

TEST_F(GoneWords, WordsDeletedMeanwhileAreSaidToBeGoneAndPassedOver)
{
    for (const char *word : {"дом", "хата", "улица", "хатка"})
        enterWord(QString::fromUtf8(word));
    // From «хатка» at index 3 back to «дом» at index 0, so that both words to be deleted lie
    // ahead.
    for (int i = 0; i < 3; ++i)
        altKey(Qt::Key_Left);
    ASSERT_EQ(shown(), kHouse);
    deleteWord(QStringLiteral("хата"));
    deleteWord(QStringLiteral("улица"));

    otherTab();
    // One step passes index 1 and 2, both deleted, and lands on «хатка». It also starts on the
    // expressions tab, so the word tab must come forward too.
    altKey(Qt::Key_Right);
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet1);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("хатка"), QStringLiteral("хатка"),
                                    QStringLiteral("маленькая хата")}));
    // The gone words are named in the order in which the step met them, with the plural wording; a
    // single one has its own wording in the next test.
    EXPECT_EQ(statusMessage(),
              QStringLiteral("Слов «хата», «улица» в словаре больше нет: они пропущены"));
    // The step removes the gone words from the history, so they are not met again on the way back.
    EXPECT_EQ(main().history().words(),
              (QStringList{QStringLiteral("дом"), QStringLiteral("хатка")}));
    EXPECT_FALSE(ui().ForwardItem->isEnabled());

    altKey(Qt::Key_Left);
    EXPECT_EQ(shown(), kHouse);
    EXPECT_TRUE(statusMessage().isEmpty()) << "a step over no gone word says nothing";
}

TEST_F(GoneWords, WithNoWordLeftToGoToTheScreenStaysAndNoLongerWordIsShown)
{
    // Going back from «дом» over the gone «хата» reaches «дом» again: no step.
    for (const char *word : {"дом", "хата", "дом"})
        enterWord(QString::fromUtf8(word));
    deleteWord(QStringLiteral("хата"));
    const QStringList before = shown();
    // deleteWord() left the deleted word in the field, and «хатка» begins with it. A step that
    // looked words up by their beginning would show «хатка».
    ASSERT_EQ(before[0], QStringLiteral("хата"));

    altKey(Qt::Key_Left);
    EXPECT_EQ(shown(), before) << "«хатка» is not «хата»";
    EXPECT_EQ(statusMessage(), QStringLiteral("Слова «хата» в словаре больше нет: оно пропущено"));
    // With «хата» removed, the two «дом» entries would stand side by side; they become one, which
    // leaves no step either way.
    EXPECT_EQ(main().history().words(), QStringList{QStringLiteral("дом")});
    EXPECT_FALSE(ui().BackItem->isEnabled());
    EXPECT_FALSE(ui().ForwardItem->isEnabled());
}

TEST_F(Links, NewAndOpenEmptyTheHistory)
{
    enterWord(QStringLiteral("дом"));
    enterWord(QStringLiteral("хата"));
    ASSERT_TRUE(ui().BackItem->isEnabled());
    {
        // The script lives in its own block, so it is gone before the window is used again.
        ModalScript script;
        script.then(ModalScript::chooseFile(dictPath));
        // The same file is opened again, and even that empties the history.
        main().N2Click();
    }
    ASSERT_TRUE(showActive(main()));
    EXPECT_TRUE(main().history().words().isEmpty());
    EXPECT_FALSE(ui().BackItem->isEnabled());

    enterWord(QStringLiteral("дом"));
    enterWord(QStringLiteral("хата"));
    // One step back leaves a word ahead, so this time it is Forward that must be seen to go from
    // enabled to disabled.
    altKey(Qt::Key_Left);
    ASSERT_TRUE(ui().ForwardItem->isEnabled());
    {
        ModalScript script;
        script.then(ModalScript::typeAndOk(QStringLiteral("новый")));
        main().N8Click();
    }
    EXPECT_TRUE(main().history().words().isEmpty());
    EXPECT_FALSE(ui().BackItem->isEnabled());
    EXPECT_FALSE(ui().ForwardItem->isEnabled());
    // Starting a new dictionary leaves the file of the earlier one as it was.
    EXPECT_EQ(readFile(dictPath), opened);
}

} // namespace
