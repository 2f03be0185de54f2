// Keyboard use of the word list and the expression list: the first key into a
// list with nothing selected, then every key that moves.

#include "MainU.h"
#include "TestSupport.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace
{

// The words are already in sorted order and the expressions are listed as they stand in the file,
// so one row number serves as the index into kWords, kMeanings and kExplanations. Row 2, for
// example, is «в» with «третья» in one list and «голова» with «три» in the other.
const QString kDict = QStringLiteral("а= \r\nаDesc=первая;\r\nб= \r\nбDesc=вторая;\r\n"
                                     "в= \r\nвDesc=третья;\r\nг= \r\nгDesc=четвёртая;\r\n"
                                     "рукаVir=раз;\r\nногаVir=два;\r\nголоваVir=три;\r\n"
                                     "носVir=четыре;\r\n");
const QStringList kWords = {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"),
                            QStringLiteral("г")};
const QStringList kMeanings = {QStringLiteral("первая"), QStringLiteral("вторая"),
                               QStringLiteral("третья"), QStringLiteral("четвёртая")};
const QStringList kExplanations = {QStringLiteral("раз"), QStringLiteral("два"),
                                   QStringLiteral("три"), QStringLiteral("четыре")};

enum class List { Words, Expressions };

// The default modifier lets a case write a plain key as {Qt::Key_Down}.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// The name becomes the last part of the gtest name, so it must be unique and made of letters,
// digits or underscores. expectedRow must lie within 0 to 3, since it indexes the lists above.
struct KeysCase {
    const char *name;
    List list;
    std::vector<Press> keys;
    int expectedRow; // selected and shown after the keys
};

// Shared by the parameterised cases and by the delete test, which both need to arrive in a list by
// keyboard alone.
class KeyboardTest : public MainWindowTest
{
  protected:
    // The focus is looked up anew for each press, so a key goes to wherever the one before it
    // moved the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // From the tab strip, where the focus is when the window opens, as a
    // user gets there.
    void reach(List list)
    {
        ASSERT_TRUE(showActive(main()));
        ASSERT_EQ(QApplication::focusWidget(), ui().PageCnt->tabBar());
        if (list == List::Expressions) {
            // Ctrl+Tab turns to the expressions page and leaves the focus on the strip, from where
            // one Tab enters the list.
            press(Qt::Key_Tab, Qt::ControlModifier);
            press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), ui().VirList);
        } else {
            // The first Tab stops at the word field, the second reaches the list.
            press(Qt::Key_Tab);
            press(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), ui().WordList);
        }
    }
};

// WithParamInterface is used and not TestWithParam, because MainWindowTest already brings the
// gtest fixture base and a second one would make it ambiguous.
class ListKeys : public KeyboardTest, public ::testing::WithParamInterface<KeysCase>
{
};

// Checks both the selection and the panels that follow it, because a row can be selected without
// its entry being shown.
TEST_P(ListKeys, SelectAndShowTheEntryTheyReach)
{
    const KeysCase &c = GetParam();
    open(kDict);
    reach(c.list);
    for (const Press &key : c.keys)
        press(key.key, key.modifiers);
    if (c.list == List::Expressions) {
        // selectedRow() gives -1 when nothing is selected, so a row that is merely current does
        // not pass.
        EXPECT_EQ(TMain::selectedRow(ui().VirList), c.expectedRow);
        EXPECT_EQ(listItems(main(), "ObList"), QStringList{kExplanations.at(c.expectedRow)});
    } else {
        EXPECT_EQ(TMain::selectedRow(ui().WordList), c.expectedRow);
        EXPECT_EQ(ui().WordEdit->text(), kWords.at(c.expectedRow));
        EXPECT_EQ(ui().DescMemo->toPlainText(), kMeanings.at(c.expectedRow));
    }
}

// With four rows End reaches row 3, and Up from there gives row 2. A first Down gives row 0 among
// the expressions, where nothing is selected, but row 1 among the words, where row 0 already is.
// In the first deselecting case Down goes to row 1, Ctrl+Space clears it and Home selects row 0.
// The page keys reach the ends because the four rows fit on one page.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListKeys,
    ::testing::Values(
        // Nothing is selected in the expression list after it is filled.
        KeysCase{"FirstDownSelectsTheFirstExpression", List::Expressions, {{Qt::Key_Down}}, 0},
        KeysCase{"FirstHomeSelectsTheFirstExpression", List::Expressions, {{Qt::Key_Home}}, 0},
        KeysCase{"FirstSpaceSelectsTheFirstExpression", List::Expressions, {{Qt::Key_Space}}, 0},
        KeysCase{"FirstUpSelectsTheFirstExpression", List::Expressions, {{Qt::Key_Up}}, 0},
        KeysCase{"FirstEndSelectsTheLastExpression", List::Expressions, {{Qt::Key_End}}, 3},
        KeysCase{"DownMovesOnFromTheFirstExpression",
                 List::Expressions,
                 {{Qt::Key_Down}, {Qt::Key_Down}},
                 1},
        KeysCase{"UpMovesBackFromTheLastExpression",
                 List::Expressions,
                 {{Qt::Key_End}, {Qt::Key_Up}},
                 2},
        KeysCase{"HomeGoesBackToTheFirstExpression",
                 List::Expressions,
                 {{Qt::Key_End}, {Qt::Key_Home}},
                 0},
        KeysCase{"PageDownGoesToTheLastExpression",
                 List::Expressions,
                 {{Qt::Key_Down}, {Qt::Key_PageDown}},
                 3},
        KeysCase{"PageUpGoesToTheFirstExpression",
                 List::Expressions,
                 {{Qt::Key_End}, {Qt::Key_PageUp}},
                 0},
        // The word list starts with its first word selected but not shown.
        KeysCase{"DownMovesToTheSecondWord", List::Words, {{Qt::Key_Down}}, 1},
        KeysCase{"EndGoesToTheLastWord", List::Words, {{Qt::Key_End}}, 3},
        KeysCase{"UpMovesBackFromTheLastWord", List::Words, {{Qt::Key_End}, {Qt::Key_Up}}, 2},
        KeysCase{"HomeGoesBackToTheFirstWord", List::Words, {{Qt::Key_End}, {Qt::Key_Home}}, 0},
        KeysCase{"PageDownThenPageUpComesBackToTheFirstWord",
                 List::Words,
                 {{Qt::Key_PageDown}, {Qt::Key_PageUp}},
                 0},
        // Ctrl+Space takes the selection away; the next key enters afresh.
        KeysCase{"HomeAfterDeselectingSelectsTheFirstWord",
                 List::Words,
                 {{Qt::Key_Down}, {Qt::Key_Space, Qt::ControlModifier}, {Qt::Key_Home}},
                 0},
        KeysCase{"EndAfterDeselectingSelectsTheLastWord",
                 List::Words,
                 {{Qt::Key_Space, Qt::ControlModifier}, {Qt::Key_End}},
                 3}),
    [](const auto &info) { return std::string(info.param.name); });

// The command works on the selection, so this proves that the first Down made a real one and did
// not just move the focus frame.
TEST_F(KeyboardTest, DeleteAfterTheFirstDownDeletesTheFirstExpression)
{
    open(kDict);
    reach(List::Expressions);
    press(Qt::Key_Down);
    ModalScript script;
    // The answer has to be queued before the shortcut is sent, because the question runs its own
    // event loop inside that key press.
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    // Nothing pending means that the question was really asked and answered.
    EXPECT_EQ(script.pending(), 0);
    // «рука», the first in the file, is gone, and the others keep their order.
    EXPECT_EQ(virListTexts(main()), (QStringList{QStringLiteral("нога"), QStringLiteral("голова"),
                                                 QStringLiteral("нос")}));
}

} // namespace
