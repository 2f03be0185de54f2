// The stress key on a bare line field and a bare multi-line field: where the
// mark goes, both layouts' keys, the context menu item and the field's Undo.

#include "StressKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// Tests the stress mark from the bare rule up to the widgets. First placeMark is asked where the
// mark goes in a string, and the test makes the replacement itself. Then install is called on real
// fields, which get key presses and context menu events, and their text, cursor and Undo are
// compared. The acute is a combining character, so it stands after its letter and takes a cursor
// position of its own.
const QString kAcute = QString(QChar(0x0301));
const QString kGrave = QString(QChar(0x0300));

struct PlaceCase {
    const char *name;
    QString text;
    // Counted in UTF-16 units, as QString indexes: U+1D400 takes two, so the end of "x" and that
    // letter is 3, not 2.
    qsizetype cursor;
    QString expected; // the text after the key; empty: nothing happens
};

TEST(StressKey, PutsOneMarkAfterTheCharacterBeforeTheCursor)
{
    const QString castle = QStringLiteral("замок");
    // The range to replace lies after the letter and takes in the marks already there. After the
    // second letter of a bare word it is empty, 2 to 2, and the acute is inserted. With a grave
    // and an acute there it has to be 2 to 4, so that one acute replaces both.
    const QList<PlaceCase> cases{
        {"after the second letter", castle, 2,
         QStringLiteral("за") + kAcute + QStringLiteral("мок")},
        {"at the end", castle, 5, castle + kAcute},
        {"an acute already there, cursor after it",
         QStringLiteral("за") + kAcute + QStringLiteral("мок"), 3,
         QStringLiteral("за") + kAcute + QStringLiteral("мок")},
        {"an acute already there, cursor before it",
         QStringLiteral("за") + kAcute + QStringLiteral("мок"), 2,
         QStringLiteral("за") + kAcute + QStringLiteral("мок")},
        {"a grave gives way", QStringLiteral("за") + kGrave + QStringLiteral("мок"), 3,
         QStringLiteral("за") + kAcute + QStringLiteral("мок")},
        {"two marks become one", QStringLiteral("за") + kGrave + kAcute + QStringLiteral("мок"), 4,
         QStringLiteral("за") + kAcute + QStringLiteral("мок")},
        {"a letter outside Cyrillic", QStringLiteral("cafe"), 4, QStringLiteral("cafe") + kAcute},
        {"a letter outside the first plane", QString::fromUcs4(U"x\U0001D400", 2), 3,
         QString::fromUcs4(U"x\U0001D400", 2) + kAcute},
        {"at the start", castle, 0, {}},
        {"after a space", QStringLiteral("за мок"), 3, {}},
        {"an empty field", QString(), 0, {}},
        {"only a mark", kAcute, 1, {}},
    };
    for (const PlaceCase &c : cases) {
        const std::optional<stresskey::Placement> at = stresskey::placeMark(c.text, c.cursor);
        // An empty expected text stands for no placement, and the loop moves on before the
        // optional is read.
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(at) << c.name;
            continue;
        }
        ASSERT_TRUE(at) << c.name;
        QString text = c.text;
        // The upper bound is exclusive, so equal bounds give a length of 0 and replace becomes an
        // insertion.
        text.replace(at->from, at->to - at->from, kAcute);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(StressKey, EitherLayoutsKeyMarksTheLineFieldAndItsUndoTakesItBack)
{
    // The same physical key reports an apostrophe in a Latin layout and the Cyrillic letter's code
    // in a Russian one, so both codes have to work.
    for (const int key : {int(Qt::Key_Apostrophe), 0x042D /* Э */}) {
        QLineEdit field;
        stresskey::install(&field);
        field.setText(QStringLiteral("замок"));
        field.setCursorPosition(2);
        // The event carries no text, so only the key code and Ctrl can bring the mark about.
        QTest::sendKeyEvent(QTest::Click, &field, Qt::Key(key), QString(), Qt::ControlModifier);
        EXPECT_EQ(field.text(), QStringLiteral("за") + kAcute + QStringLiteral("мок")) << key;
        EXPECT_EQ(field.cursorPosition(), 3) << key;
        // Again on the same letter: still one mark.
        QTest::sendKeyEvent(QTest::Click, &field, Qt::Key(key), QString(), Qt::ControlModifier);
        EXPECT_EQ(field.text(), QStringLiteral("за") + kAcute + QStringLiteral("мок")) << key;
        // One undo must be enough, so the second press may not leave an undo step of its own.
        field.undo();
        EXPECT_EQ(field.text(), QStringLiteral("замок")) << key;
    }
    // The key without Ctrl is the letter or the apostrophe, as ever.
    QLineEdit field;
    stresskey::install(&field);
    QTest::keyClicks(&field, QStringLiteral("a'"));
    EXPECT_EQ(field.text(), QStringLiteral("a'"));
}

TEST(StressKey, MarksTheLineOfTheMultiLineFieldThatHoldsTheCursor)
{
    QPlainTextEdit field;
    stresskey::install(&field);
    field.setPlainText(QStringLiteral("замок\nзамок"));
    QTextCursor cursor = field.textCursor();
    // Positions run through the whole document: the first line's five letters and its line break
    // make 6, and four more letters give 10. After the mark the cursor is at 11.
    cursor.setPosition(6 + 4); // after «замо» on the second line
    field.setTextCursor(cursor);
    QTest::keyClick(&field, Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("замок\nзамо") + kAcute + QStringLiteral("к"));
    EXPECT_EQ(field.textCursor().position(), 6 + 5);
    // At the start of a line there is nothing to stress: the line break is
    // not the character before.
    cursor.setPosition(6);
    // textCursor() returned a copy, so moving it has no effect on the field until it is set back.
    field.setTextCursor(cursor);
    QTest::keyClick(&field, Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("замок\nзамо") + kAcute + QStringLiteral("к"));
    field.undo();
    EXPECT_EQ(field.toPlainText(), QStringLiteral("замок\nзамок"));
}

// Opens \a target's context menu and triggers its item «Поставить ударение»,
// after checking that the field's own items are there too.
void chooseFromContextMenu(QWidget *target, QWidget *field)
{
    QStringList seen;
    bool triggered = false;
    // Queued before the menu is asked for, so that it runs whether the menu blocks in an event
    // loop of its own or returns at once. It holds references to the locals above, so it has to
    // fire before this function ends.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failure here leaves only the lambda. The function goes on, and the check of triggered
        // below reports it too.
        ASSERT_TRUE(menu);
        for (QAction *action : menu->actions()) {
            seen << action->text();
            if (action->text() == stresskey::actionText()) {
                EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Apostrophe));
                action->trigger();
                triggered = true;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                            target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &event);
    // Runs the event loop until the item was triggered or no popup is open.
    QTRY_VERIFY(triggered || !QApplication::activePopupWidget());
    QApplication::processEvents();
    EXPECT_TRUE(triggered) << seen.join(u'|').toStdString();
    // The field's own items (Undo, Copy, Paste...) stay.
    EXPECT_GT(seen.size(), 3);
    (void)field;
}

TEST(StressKey, ContextMenuOffersTheMarkBesideTheFieldsOwnItems)
{
    QLineEdit line;
    stresskey::install(&line);
    line.setText(QStringLiteral("замок"));
    line.setCursorPosition(2);
    line.show();
    chooseFromContextMenu(&line, &line);
    EXPECT_EQ(line.text(), QStringLiteral("за") + kAcute + QStringLiteral("мок"));

    QPlainTextEdit memo;
    stresskey::install(&memo);
    memo.setPlainText(QStringLiteral("замок"));
    memo.moveCursor(QTextCursor::End);
    memo.show();
    // A scroll area gets its context menu events through its viewport, so the event is sent there
    // and not to the field.
    chooseFromContextMenu(memo.viewport(), &memo);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("замок") + kAcute);
}

} // namespace
