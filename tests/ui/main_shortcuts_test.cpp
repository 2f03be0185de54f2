// Menu shortcuts come before the focused control's own keys.

#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_AddU.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// «дом» is what the tests type into the field, so the field's text matches a word of the
// dictionary when a command is given.
const QString kDict = QStringLiteral("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\n");

// The name serves as the gtest suffix, so it may hold letters, digits and underscores only.
struct KeyCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *expectedWindow; // class of the modal window the command shows
};

class MenuKey : public ::testing::TestWithParam<KeyCase>
{
};

// The key press does not return until the modal window has closed. The script is therefore
// prepared first, and its step runs inside keyClick(), where it notes the window's class and
// dismisses it.
TEST_P(MenuKey, ActsWhileTheWordFieldHasTheFocus)
{
    const KeyCase &c = GetParam();
    Sandbox box;
    box.writeDict(QStringLiteral("main.dic"), cp(kDict));
    ProgramWindows w;
    ASSERT_TRUE(showActive(w.main));
    QLineEdit *edit = w.main.ui->WordEdit;
    edit->setFocus();
    typeText(edit, QStringLiteral("дом"));

    QString seenClass;
    ModalScript script;
    script.then([&](QWidget *modal) {
        // The meta-object names the actual class, so a TAdd is reported as such and not as its
        // QDialog base.
        seenClass = QString::fromLatin1(modal->metaObject()->className());
        // Rejecting cancels the command, so the field can then be checked without any effect of
        // the command itself.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    QTest::keyClick(edit, c.key, c.modifiers);
    EXPECT_EQ(seenClass, QString::fromLatin1(c.expectedWindow));
    EXPECT_EQ(edit->text(), QStringLiteral("дом")) << "the field did not take the key";
    // The cursor is still behind the third letter, where typing left it.
    EXPECT_EQ(edit->cursorPosition(), 3);
}

// Ctrl+S and Ctrl+Alt+S, like Ctrl+D and Ctrl+Alt+D, differ by one modifier. The class tells the
// two adds apart, while both deletes show a message box.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKey,
    ::testing::Values(KeyCase{"CtrlD_DeleteWord", Qt::Key_D, Qt::ControlModifier, "QMessageBox"},
                      KeyCase{"CtrlE_Edit", Qt::Key_E, Qt::ControlModifier, "TAdd"},
                      KeyCase{"CtrlS_AddWord", Qt::Key_S, Qt::ControlModifier, "TAdd"},
                      KeyCase{"CtrlN_New", Qt::Key_N, Qt::ControlModifier, "QInputDialog"},
                      KeyCase{"CtrlO_Open", Qt::Key_O, Qt::ControlModifier, "QFileDialog"},
                      KeyCase{"CtrlAltS_AddExpression", Qt::Key_S,
                              Qt::ControlModifier | Qt::AltModifier, "TAddVir"},
                      KeyCase{"CtrlAltD_DeleteExpression", Qt::Key_D,
                              Qt::ControlModifier | Qt::AltModifier, "QMessageBox"}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return info.param.name; });

TEST(MenuKeys, CtrlXInTheWordFieldEndsTheProgramAndCutsNothing)
{
    Sandbox box;
    const QString dict = box.writeDict(QStringLiteral("main.dic"), cp(kDict));
    ProgramWindows w;
    ASSERT_TRUE(showActive(w.main));
    QLineEdit *edit = w.main.ui->WordEdit;
    edit->setFocus();
    typeText(edit, QStringLiteral("дом"));
    // With everything selected, a field that took Ctrl+X as Cut would be left empty, so the text
    // check below can tell the two meanings apart.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(w.main.isVisible()) << "the main window closed";
    EXPECT_EQ(edit->text(), QStringLiteral("дом"));
    EXPECT_EQ(box.lastDict(), QVariant(dict)) << "closing remembered the dictionary";
}

TEST(MenuKeys, MainWindowKeysDoNothingWhileADialogIsShown)
{
    Sandbox box;
    box.writeDict(QStringLiteral("main.dic"), cp(kDict));
    ProgramWindows w;
    ASSERT_TRUE(showActive(w.main));
    w.main.ui->WordEdit->setFocus();

    ModalScript script;
    script.then([&](QWidget *modal) {
        // Inside the word dialog: the main window's Ctrl+X and Ctrl+D must
        // not reach it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(w.main.isVisible());
        // Ends the dialog's event loop, which lets the key press that opened it return.
        static_cast<QDialog *>(modal)->accept();
    });
    // Blocks until the step above has run. That step was the only one queued, so a further box,
    // such as the delete question, would count as unexpected.
    QTest::keyClick(w.main.ui->WordEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0) << "no question from the main window";
    EXPECT_TRUE(w.main.isVisible());
}

} // namespace
