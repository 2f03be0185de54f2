// The entry dialogs' frame and keyboard: Enter, Escape, the close box, the
// tab order and where the focus goes between showings.

#include "TestSupport.h"

#include "AddU.h"
#include "AddVirU.h"
#include "EntryDialog.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace
{

/// What the keyboard tests need of either entry dialog.
struct EntryDialog {
    // Used in the trace, so a failure inside a loop says which dialog it was on.
    const char *name;
    // This and the widget pointers below are borrowed from the fixture's windows; a row must not
    // outlive the test that built it.
    QDialog *dialog;
    QLineEdit *edit;
    QPlainTextEdit *memo;     // the first multi-line field
    QPlainTextEdit *lastMemo; // the last one (the same in the expression dialog)
    QPushButton *add;
    QPushButton *clear;
    QPushButton *ok;
    // Object names, as findChild() looks them up and focusWidget() reports them.
    QStringList tabOrder;
    QString caption;
    // Expected as the size, the minimum and the maximum alike.
    QSize clientSize;
    QPoint position;
};

// Runs each keyboard test over a table with one row per dialog. Both rows work on the same windows
// and the same dictionary file, so whatever the word dialog leaves behind is still there when the
// expression dialog's turn comes.
class EntryKeyboard : public DialogTest
{
  protected:
    // The rows are filled by position, so the initialisers have to follow the order of the fields
    // in EntryDialog; several neighbours share a type, and swapping two of those would still
    // compile. The word dialog comes first, which the test that adds through both relies on.
    std::vector<EntryDialog> dialogs() const
    {
        const Ui::TAdd *a = add().ui.get();
        const Ui::TAddVir *v = addVir().ui.get();
        return {
            {"word",
             &add(),
             a->WordEdit1,
             a->DescMemo1,
             a->AntMemo,
             a->AddBtn,
             a->ClearBtn,
             a->OkBtn,
             {"WordEdit1", "DescMemo1", "SinMemo", "AntMemo", "AddBtn", "ClearBtn", "OkBtn"},
             QStringLiteral("Добавление слова..."),
             QSize(369, 230),
             QPoint(335, 206)},
            {"expression",
             &addVir(),
             v->VirEdit,
             v->VirMemo,
             v->VirMemo,
             v->AddVirBtn,
             v->Button1,
             v->BitBtn1,
             {"VirEdit", "VirMemo", "AddVirBtn", "BitBtn1", "Button1"},
             QStringLiteral("Добавление выражения..."),
             QSize(352, 172),
             QPoint(284, 263)},
        };
    }
};

// Reads the properties without showing the dialogs itself, so they have to be in place by the end
// of the fixture's set-up.
TEST_F(EntryKeyboard, FixedDialogFrameWithTheOkButtonAsDefault)
{
    for (const EntryDialog &d : dialogs()) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.dialog->windowTitle(), d.caption);
        EXPECT_EQ(d.dialog->size(), d.clientSize);
        EXPECT_EQ(d.dialog->minimumSize(), d.clientSize);
        EXPECT_EQ(d.dialog->maximumSize(), d.clientSize);
        const Qt::WindowFlags flags = d.dialog->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(d.dialog->pos(), d.position);
        EXPECT_TRUE(d.ok->isDefault());
        EXPECT_EQ(d.ok->text(), QStringLiteral("OK"));
        EXPECT_FALSE(d.ok->icon().isNull());
    }
}

// Two dialogs and two keys make four rounds over a file written once at the start; since none of
// them may save, it is compared with the same bytes each time.
TEST_F(EntryKeyboard, EnterInTheOneLineFieldClosesWithoutWriting)
{
    const QByteArray dictionary = cp("a= \r\n");
    writeFile(dictPath, dictionary);
    for (const EntryDialog &d : dialogs()) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(d.name) + (key == Qt::Key_Return ? " Return" : " Enter"));
            // The round before ended with the dialog closed, and a key press needs a visible,
            // active one.
            ASSERT_TRUE(showActive(*d.dialog));
            d.edit->setText(QStringLiteral("слово"));
            d.memo->setPlainText(QStringLiteral("значение"));
            d.edit->setFocus();
            QTest::keyClick(d.edit, key);
            EXPECT_FALSE(d.dialog->isVisible());
            // Accepted shows that Enter went through OK; a plain close would have given Rejected.
            EXPECT_EQ(d.dialog->result(), QDialog::Accepted);
            EXPECT_EQ(visible(readFile(dictPath)), visible(dictionary));
            EXPECT_EQ(d.edit->text(), QStringLiteral("слово")); // kept while hidden
        }
    }
}

TEST_F(EntryKeyboard, EnterInAMultiLineFieldStartsANewLine)
{
    for (const EntryDialog &d : dialogs()) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(showActive(*d.dialog));
        // Typing adds to what a field already holds, so it is emptied first to make the three
        // typed lines its whole content.
        d.clear->click();
        d.memo->setFocus();
        QTest::keyClicks(d.memo, QStringLiteral("one"));
        QTest::keyClick(d.memo, Qt::Key_Return);
        QTest::keyClicks(d.memo, QStringLiteral("two"));
        // A soft break must count as a line end too, otherwise "two" and "three" would come back
        // as one item.
        QTest::keyClick(d.memo, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(d.memo, QStringLiteral("three"));
        EXPECT_TRUE(d.dialog->isVisible());
        EXPECT_EQ(dialogs::fieldLines(*d.memo), (QStringList{"one", "two", "three"}));
    }
}

TEST_F(EntryKeyboard, EnterOnAFocusedButtonPressesIt)
{
    writeFile(dictPath, QByteArray());
    for (const EntryDialog &d : dialogs()) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(showActive(*d.dialog));
        d.edit->setText(QStringLiteral("слово"));
        // The clear button is not the default one, so this shows that Enter follows the focus.
        d.clear->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(d.dialog->isVisible());
        EXPECT_EQ(d.edit->text(), QString());

        d.edit->setText(QStringLiteral("поле"));
        d.memo->setPlainText(QStringLiteral("п"));
        d.add->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(d.dialog->isVisible());
        // The field is emptied only after a successful add, so a refused one would already fail
        // here.
        EXPECT_EQ(d.edit->text(), QString());
    }
    // Checked after the loop because the rows add to one file in turn: the word dialog writes
    // "поле= " and "полеDesc=п;", then the expression dialog appends "полеVir=п;".
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp("поле= \r\nполеDesc=п;\r\nполеVir=п;\r\n")));
}

TEST_F(EntryKeyboard, EscapeDoesNothingAndTheCloseBoxCloses)
{
    for (const EntryDialog &d : dialogs()) {
        SCOPED_TRACE(d.name);
        d.edit->setText(QStringLiteral("слово"));
        bool openAfterEscape = false;
        // Has to be queued before exec(), which blocks until the close() at the end of this
        // lambda. The references to d and openAfterEscape stay valid because exec() runs within
        // the same loop round.
        QTimer::singleShot(0, d.dialog, [&] {
            for (const QString &name : d.tabOrder) {
                auto *control = d.dialog->findChild<QWidget *>(name);
                control->setFocus();
                QTest::keyClick(control, Qt::Key_Escape);
            }
            // Taken while the dialog should still be open; once close() has run, the value would
            // say nothing about Escape.
            openAfterEscape = d.dialog->isVisible();
            d.dialog->close();
        });
        d.dialog->exec();
        EXPECT_TRUE(openAfterEscape);
        EXPECT_FALSE(d.dialog->isVisible());
        EXPECT_EQ(d.edit->text(), QStringLiteral("слово"));
    }
}

TEST_F(EntryKeyboard, TabVisitsTheControlsInFormOrder)
{
    for (const EntryDialog &d : dialogs()) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(showActive(*d.dialog));
        d.edit->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Starts at 1 because the name of the first field is already in the list.
        for (qsizetype i = 1; i < d.tabOrder.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        EXPECT_EQ(visited, d.tabOrder);
        // Puts this dialog away so that it does not compete for activation with the next one.
        d.dialog->hide();
    }
}

// Each dialog is shown three times: fresh, after a close with the focus in the last field, and
// after a click on OK. The focus has to be back in the one-line field each time.
TEST_F(EntryKeyboard, FocusStartsInTheFirstFieldOnEveryShowing)
{
    for (const EntryDialog &d : dialogs()) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(showActive(*d.dialog));
        EXPECT_EQ(QApplication::focusWidget(), d.edit);

        // Closed from the close box while the last list had the focus.
        d.lastMemo->setFocus();
        d.lastMemo->setPlainText(QStringLiteral("остаётся"));
        // close() goes through the close event, as the window's own close box does, whereas hide()
        // would skip it.
        d.dialog->close();
        ASSERT_TRUE(showActive(*d.dialog));
        EXPECT_EQ(QApplication::focusWidget(), d.edit);
        // Only the focus is reset between showings; the text has to survive.
        EXPECT_EQ(d.lastMemo->toPlainText(), QStringLiteral("остаётся"));

        // Closed with a click on OK, which takes the focus.
        QTest::mouseClick(d.ok, Qt::LeftButton);
        EXPECT_FALSE(d.dialog->isVisible());
        ASSERT_TRUE(showActive(*d.dialog));
        EXPECT_EQ(QApplication::focusWidget(), d.edit);
        d.dialog->hide();
    }
}

TEST_F(EntryKeyboard, AMultiLineFieldScrollsWhenItsLinesDoNotFit)
{
    for (const EntryDialog &d : dialogs()) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(showActive(*d.dialog));
        d.lastMemo->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
        // The scroll bar appears through queued events, so they are processed before its
        // visibility is read.
        QApplication::processEvents();
        EXPECT_TRUE(d.lastMemo->verticalScrollBar()->isVisible());
        d.dialog->hide();
    }
}

} // namespace
