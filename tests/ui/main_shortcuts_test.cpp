// Menu shortcuts come before the focused control's own keys.

#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_AddU.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Checks that keys meant for the main window's menus act as menu commands and not as editing keys
// of the focused control. The first tests send a shortcut to the word field and look at which
// modal window appears, at the field's text, and at whether a shown dialog keeps the main window's
// shortcuts away. The later ones enter the menu bar with F10 or with Alt alone and follow the
// highlight and the focus until the keyboard returns to where it was. A modal window blocks the
// key that opens it, so a ModalScript has to be set up before that key is sent.
const QString kDict = QStringLiteral("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\n");

// One shortcut and the window it must open. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores and must be unique.
struct KeyCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *expectedWindow; // class of the modal window the command shows
};

class MenuKey : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(MenuKey, ActsWhileTheWordFieldHasTheFocus)
{
    const KeyCase &c = GetParam();
    // The sandbox and its dictionary come before the windows, which look for a dictionary as they
    // start. Being declared first, the sandbox also outlives them.
    Sandbox box;
    box.writeDict(QStringLiteral("main.dic"), cp(kDict));
    ProgramWindows w;
    ASSERT_TRUE(showActive(w.main));
    QLineEdit *edit = w.main.ui->WordEdit;
    edit->setFocus();
    typeText(edit, QStringLiteral("дом"));

    // Stays empty when no modal window appears, so a shortcut that does nothing fails the
    // comparison below.
    QString seenClass;
    ModalScript script;
    script.then([&](QWidget *modal) {
        seenClass = QString::fromLatin1(modal->metaObject()->className());
        // Rejecting a dialog declines the command, so no case goes on to change the dictionary.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    // Returns only after the handler above has dismissed the modal window, so seenClass can be
    // read straight away.
    QTest::keyClick(edit, c.key, c.modifiers);
    EXPECT_EQ(seenClass, QString::fromLatin1(c.expectedWindow));
    EXPECT_EQ(edit->text(), QStringLiteral("дом")) << "the field did not take the key";
    // The cursor is still after the three typed letters.
    EXPECT_EQ(edit->cursorPosition(), 3);
}

// Only the window's class is compared: the two delete commands both expect a QMessageBox, and what
// it says is not tested here.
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
    // Gives the field something to cut. With no selection its own Ctrl+X would change nothing, and
    // the text check below would prove nothing.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(w.main.isVisible()) << "the main window closed";
    EXPECT_EQ(edit->text(), QStringLiteral("дом"));
    EXPECT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(dict)))
        << "closing remembered the dictionary";
}

TEST(MenuKeys, MainWindowKeysDoNothingWhileADialogIsShown)
{
    Sandbox box;
    box.writeDict(QStringLiteral("main.dic"), cp(kDict));
    ProgramWindows w;
    ASSERT_TRUE(showActive(w.main));
    w.main.ui->WordEdit->setFocus();

    ModalScript script;
    // Runs while the dialog is open, inside the keyClick() that opened it, so focusWidget() is a
    // control of the dialog.
    script.then([&](QWidget *modal) {
        // Inside the word dialog: the main window's Ctrl+X and Ctrl+D must
        // not reach it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(w.main.isVisible());
        // Ends the dialog; without it the keyClick() below would not return.
        static_cast<QDialog *>(modal)->accept();
    });
    QTest::keyClick(w.main.ui->WordEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(script.pending(), 0);
    // Had Ctrl+D got through to the main window, its question would be a second modal window that
    // the script has no answer for.
    EXPECT_EQ(script.unexpected(), 0) << "no question from the main window";
    EXPECT_TRUE(w.main.isVisible());
}

// ---------------------------------------------------------------------------
// The keyboard's way into the menu bar

// F10, or Alt pressed and released alone, as a user types them.
enum class MenuKeyWay { F10, AltAlone };

void pressMenuKey(QWidget *focus, MenuKeyWay way)
{
    if (way == MenuKeyWay::F10) {
        QTest::keyClick(focus, Qt::Key_F10);
    } else {
        // Press and release with no other key between them are what makes Alt count as pressed
        // alone.
        QTest::keyPress(focus, Qt::Key_Alt);
        QTest::keyRelease(focus, Qt::Key_Alt);
    }
}

struct MenuBarCase {
    const char *name;
    MenuKeyWay way;
    // An object name, looked up with findChild().
    const char *focus; // the control that has the focus
};

// MainWindowTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class MenuBarKey : public MainWindowTest, public ::testing::WithParamInterface<MenuBarCase>
{
  protected:
    void SetUp() override
    {
        open(kDict);
        ASSERT_TRUE(showActive(main()));
        // Known text in the field, so that a key leaking into it would show.
        typeText(ui().WordEdit, QStringLiteral("дом"));
    }
    QMenuBar *bar() const { return ui().MainMenu1; }
};

TEST_P(MenuBarKey, HighlightsTheFirstMenuTheArrowsMoveAndEscapeGivesTheKeyboardBack)
{
    const MenuBarCase &c = GetParam();
    auto *focus = main().findChild<QWidget *>(QString::fromLatin1(c.focus));
    // A misspelt name in the table gives null and ends the test here.
    ASSERT_TRUE(focus);
    focus->setFocus();
    // The tab control hands its focus to its tab strip.
    QWidget *had = QApplication::focusWidget();
    ASSERT_TRUE(had == focus || had->parentWidget() == focus);

    const QRect first = bar()->actionGeometry(ui().N1->menuAction());
    // A picture of the first menu's title before the key. It must differ while the title is
    // highlighted and be the same again after Escape.
    const QImage plain = bar()->grab(first).toImage();

    pressMenuKey(had, c.way);
    EXPECT_EQ(QApplication::focusWidget(), bar());
    EXPECT_EQ(bar()->activeAction(), ui().N1->menuAction());
    EXPECT_FALSE(ui().N1->isVisible()) << "highlighted, not opened";
    EXPECT_NE(bar()->grab(first).toImage(), plain) << "the highlight shows";

    QTest::keyClick(bar(), Qt::Key_Right);
    // The Edit menu stands second, so one step right reaches it and one step left returns to the
    // first.
    EXPECT_EQ(bar()->activeAction(), ui().EditMenu->menuAction());
    QTest::keyClick(bar(), Qt::Key_Left);
    EXPECT_EQ(bar()->activeAction(), ui().N1->menuAction());

    QTest::keyClick(bar(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), had);
    EXPECT_EQ(bar()->activeAction(), nullptr);
    EXPECT_EQ(bar()->grab(first).toImage(), plain);
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("дом")) << "no key reached the field";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuBarKey,
    ::testing::Values(MenuBarCase{"F10_WordField", MenuKeyWay::F10, "WordEdit"},
                      MenuBarCase{"F10_WordList", MenuKeyWay::F10, "WordList"},
                      MenuBarCase{"F10_TabStrip", MenuKeyWay::F10, "PageCnt"},
                      MenuBarCase{"AltAlone_WordField", MenuKeyWay::AltAlone, "WordEdit"},
                      MenuBarCase{"AltAlone_WordList", MenuKeyWay::AltAlone, "WordList"},
                      MenuBarCase{"AltAlone_SynonymList", MenuKeyWay::AltAlone, "SinList"}),
    [](const ::testing::TestParamInfo<MenuBarCase> &info) { return info.param.name; });

// The same set-up for tests written with TEST_F. They have no parameter, so GetParam() must not be
// called in them.
class MenuBarKeys : public MenuBarKey
{
};

TEST_F(MenuBarKeys, TheKeyAgainLeavesTheMenuBar)
{
    ui().WordEdit->setFocus();
    pressMenuKey(ui().WordEdit, MenuKeyWay::F10);
    ASSERT_EQ(QApplication::focusWidget(), bar());
    // Sent to the bar, since that is where the focus is now; the second press must return it to
    // the word field.
    pressMenuKey(bar(), MenuKeyWay::F10);
    EXPECT_EQ(QApplication::focusWidget(), ui().WordEdit);
    pressMenuKey(ui().WordEdit, MenuKeyWay::AltAlone);
    ASSERT_EQ(QApplication::focusWidget(), bar());
    pressMenuKey(bar(), MenuKeyWay::AltAlone);
    EXPECT_EQ(QApplication::focusWidget(), ui().WordEdit);
}

TEST_F(MenuBarKeys, AboutIsReachedFromTheKeyboard)
{
    ui().WordEdit->setFocus();
    QString seenClass;
    // The handler is given to the script at once. It closes the window, which lets the Return key
    // below come back.
    ModalScript script([&](QWidget *modal) {
        seenClass = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    });
    pressMenuKey(ui().WordEdit, MenuKeyWay::F10);
    QTest::keyClick(bar(), Qt::Key_Left); // round to the last menu, «Помощь»
    ASSERT_EQ(bar()->activeAction(), ui().N6->menuAction());
    // Down opens the highlighted menu and chooses its first item, so Return then runs N7.
    QTest::keyClick(bar(), Qt::Key_Down);
    ASSERT_TRUE(ui().N6->isVisible());
    ASSERT_EQ(ui().N6->activeAction(), ui().N7);
    QTest::keyClick(ui().N6, Qt::Key_Return);
    EXPECT_EQ(seenClass, QStringLiteral("TAbout"));
}

TEST_F(MenuBarKeys, AltWithAnotherKeyLeavesTheMenuBarAlone)
{
    QLineEdit *edit = ui().WordEdit;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return); // «дом» shown, for Back and Forward
    // Left and Right are the keys of Back and Forward; the other two have no menu title to open.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_A, Qt::Key_Home}) {
        SCOPED_TRACE(int(key));
        // With AltModifier, QTest also sends Alt's own press and release around the key. That
        // release must not be taken for Alt alone, because another key came between.
        QTest::keyClick(edit, key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(bar()->activeAction(), nullptr);
    }
}

TEST_F(MenuBarKeys, AnAccessLetterStillOpensItsMenu)
{
    // Alt+Ф with the Russian layout: «Файл» opens, its first item chosen.
    ui().WordEdit->setFocus();
    // Qt has no key name for Cyrillic letters; the key code is the capital letter's Unicode value,
    // while the text is the small letter that is typed.
    QTest::sendKeyEvent(QTest::Click, ui().WordEdit, Qt::Key(QChar(u'Ф').unicode()),
                        QStringLiteral("ф"), Qt::AltModifier);
    EXPECT_TRUE(ui().N1->isVisible());
    EXPECT_EQ(bar()->activeAction(), ui().N1->menuAction());
    // Two Escapes are needed: the first closes the open menu and leaves its title highlighted, the
    // second leaves the bar.
    QTest::keyClick(ui().N1, Qt::Key_Escape);
    QTest::keyClick(bar(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), ui().WordEdit);
}

} // namespace
