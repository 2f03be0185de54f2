// What a screen reader meets: a name for every control that takes the focus,
// in every window, and the About box's links reachable and usable from the
// keyboard.

#include "AboutU.h"
#include "HotLabel.h"
#include "LexomirApplication.h"
#include "TestSupport.h"
#include "ui_AboutU.h"
#include "ui_MainU.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// The controls of \a window that Tab can reach, each with the name a screen
// reader would speak for it.
QList<std::pair<QWidget *, QString>> focusableControls(QWidget *window)
{
    QList<std::pair<QWidget *, QString>> controls;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        // Tab needs the TabFocus bit: StrongFocus (11) has it, ClickFocus (2) does not. A child
        // inside another window is left out, since Tab does not move into it from here.
        if (!(child->focusPolicy() & Qt::TabFocus) || child->window() != window)
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
        // A control with no accessible interface is kept with an empty name, so that the naming
        // test reports it instead of overlooking it.
        controls.append({child, accessible ? accessible->text(QAccessible::Name) : QString()});
    }
    return controls;
}

class Accessibility : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        open(QStringLiteral("дом= \r\nдомSin=здание;\r\nидтиVir=шагать;\r\n"));
    }
};

TEST_F(Accessibility, EveryFocusableControlOfEveryWindowHasAName)
{
    // Building the list merely copies the pointer About; the assertion ends the test before the
    // loop could dereference a null one.
    const QList<QWidget *> windows{&main(), &add(), &addVir(), About};
    ASSERT_TRUE(About);
    for (QWidget *window : windows) {
        const auto controls = focusableControls(window);
        // Without this a window with no focusable controls would pass, because the inner loop
        // would check nothing.
        EXPECT_FALSE(controls.isEmpty()) << window->objectName().toStdString();
        for (const auto &[control, name] : controls)
            EXPECT_FALSE(name.trimmed().isEmpty())
                << window->objectName().toStdString() << " / " << control->metaObject()->className()
                << " " << control->objectName().toStdString() << " has no accessible name";
    }
}

TEST_F(Accessibility, MainWindowControlsAreNamedByTheLabelsBesideThem)
{
    const Ui::TMain &u = ui();
    // Names are compared exactly, so the colons in the first and third captions count. PageCnt has
    // a name here but no label in the list of buddies below.
    const QList<std::pair<QWidget *, const char *>> expected{
        {u.WordEdit, "Слово:"},    {u.WordList, "Список слов в словаре"},
        {u.DescMemo, "Значение:"}, {u.SinList, "Синонимы"},
        {u.AntList, "Антонимы"},   {u.VirList, "Выражения"},
        {u.ObList, "Объяснение"},  {u.PageCnt, "Вкладки"},
    };
    for (const auto &[control, name] : expected) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name),
                  QString::fromUtf8(name));
    }
    // Every label beside a control is tied to it, and shows what it showed.
    const QList<std::pair<QLabel *, QWidget *>> buddies{
        {u.Label1, u.WordEdit}, {u.Label2, u.WordList}, {u.Label3, u.DescMemo},
        {u.Label4, u.SinList},  {u.Label5, u.AntList},  {u.Label6, u.VirList},
        {u.Label7, u.ObList},
    };
    for (const auto &[label, control] : buddies) {
        EXPECT_EQ(label->buddy(), control) << label->objectName().toStdString();
        EXPECT_FALSE(label->text().contains(u'&')) << "no access key shows in the caption";
    }
}

/// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject
{
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    // setUrlHandler is given this slot's name as a string and calls it through the meta-object, so
    // the name and the QUrl parameter have to match the registration in AboutLinks.
    void open(const QUrl &url) { urls.append(url); }
};

// Shows the About box with https and mailto links diverted to desktop, so following a link records
// its address and starts no outside program. The handlers are process-wide, so TearDown removes
// them; it also runs when SetUp's assertion fails, in which case the test body is skipped.
class AboutLinks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
        about.show();
        QApplication::setActiveWindow(&about);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }

    UrlCatcher desktop;
    TAbout about;
    // The initialisers run in declaration order: ui is read from about, and the two addresses from
    // ui, so these members cannot be reordered.
    Ui::TAbout *ui = about.ui.get();
    QUrl homepage = QUrl(QStringLiteral("https://") + ui->HotLabel1->text());
    QUrl mail = QUrl(QStringLiteral("mailto:") + ui->HotLabel2->text());
};

TEST_F(AboutLinks, TabGoesFromOkThroughBothLinksAndBack)
{
    ASSERT_EQ(QApplication::focusWidget(), ui->BitBtn1);
    QStringList visited;
    // Three presses close the cycle: two links, then OK again. The key goes to whichever widget
    // has the focus at that moment, as it would from a keyboard.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("HotLabel1"), QStringLiteral("HotLabel2"),
                                    QStringLiteral("BitBtn1")}));
    // A click follows the link without taking the focus from OK.
    QTest::mouseClick(ui->HotLabel1, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), ui->BitBtn1);
}

TEST_F(AboutLinks, EnterAndSpaceFollowTheFocusedLinkAndLeaveTheBoxOpen)
{
    ui->HotLabel1->setFocus(Qt::TabFocusReason);
    // Key_Return is the main key and Key_Enter the keypad's; both have to work, which is why
    // homepage is expected twice. The box must stay open, although its default button closes it on
    // Return.
    QTest::keyClick(ui->HotLabel1, Qt::Key_Return);
    QTest::keyClick(ui->HotLabel1, Qt::Key_Enter, Qt::KeypadModifier);
    ui->HotLabel2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui->HotLabel2, Qt::Key_Space);
    // Other keys do nothing; the default button still answers Enter elsewhere.
    QTest::keyClick(ui->HotLabel2, Qt::Key_A);
    EXPECT_EQ(desktop.urls, (QList<QUrl>{homepage, homepage, mail}));
    EXPECT_TRUE(about.isVisible());

    ui->BitBtn1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui->BitBtn1, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(desktop.urls.size(), 3);
}

TEST_F(AboutLinks, ScreenReaderMeetsLinksNamedByTheirAddressesThatItCanPress)
{
    for (THotLabel *link : {ui->HotLabel1, ui->HotLabel2}) {
        SCOPED_TRACE(link->objectName().toStdString());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(link);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->role(), QAccessible::Link);
        EXPECT_EQ(accessible->text(QAccessible::Name), link->text());
        EXPECT_TRUE(accessible->state().focusable);
        QAccessibleActionInterface *actions = accessible->actionInterface();
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // Pressing through the accessibility interface has to reach the same handler; one press
        // per link gives homepage and then mail, the loop's order.
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(desktop.urls, (QList<QUrl>{homepage, mail}));
}

TEST(ProgramIcon, CarriesEverySizeOfTheIconTheme)
{
    const QList<QSize> sizes = programIcon().availableSizes();
    for (int side : {16, 32, 48, 64, 128, 256}) {
        // Checked apart from the pixmap, because QIcon scales a larger image down: with no 48
        // pixel image, one of 64 would still yield a pixmap of 48 by 48.
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
        EXPECT_EQ(programIcon().pixmap(side).size(), QSize(side, side)) << side;
    }
}

} // namespace

#include "accessibility_test.moc"
