// The search and check windows beside the main window: a result opened
// brings the main window forward, and a long message wraps in the window
// rather than widening it.

#include "CheckU.h"
#include "FindU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_CheckU.h"
#include "ui_FindU.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

const QString kDictionary = QStringLiteral("дом= \r\n"
                                           "домDesc=здание;\r\n"
                                           "хата= \r\n"
                                           "хатаSin=дом;\r\n"
                                           "жить домомVir=хозяйничать;\r\n");

class SideWindows : public MainWindowTest
{
  protected:
    TFind &openFind()
    {
        EXPECT_TRUE(showActive(main()));
        QTest::keyClick(ui().WordEdit, Qt::Key_F, Qt::ControlModifier);
        EXPECT_NE(main().Find, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main().Find));
        return *main().Find;
    }
    // Puts \a text into the field as a paste would (a character beyond
    // U+FFFF cannot be typed key by key) and waits for the search to end.
    static void search(TFind &find, const QString &text)
    {
        find.ui->FindEdit->setText(text);
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(20);
            quiet = find.searching() ? 0 : quiet + 1;
        }
    }
};

TEST_F(SideWindows, OpeningAResultMakesTheMainWindowTheActiveOne)
{
    open(kDictionary);
    TFind &find = openFind();
    search(find, QStringLiteral("дом"));
    ASSERT_GE(find.resultModel()->rowCount(), 3);
    for (int row : {1, 2}) { // a word, then an expression
        find.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&find));
        find.ui->ResultList->setFocus();
        find.ui->ResultList->setCurrentIndex(find.resultModel()->index(row, 0));
        QTest::keyClick(find.ui->ResultList, Qt::Key_Return);
        // Activation comes through the window system, after the key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main(); }))
            << "row " << row;
        EXPECT_TRUE(find.isVisible());
    }
}

TEST_F(SideWindows, TheCodePageMessageWrapsAndTheWindowKeepsItsSize)
{
    open(kDictionary);
    TFind &find = openFind();
    QTest::qWait(50);
    const QSize before = find.size();
    const QRect screen = find.screen()->availableGeometry();
    QLabel *status = find.ui->StatusLabel;
    for (const QString &text : {QStringLiteral("ẞ"), QStringLiteral("日本"), QStringLiteral("😀x"),
                                QStringLiteral("дом ẞ")}) {
        search(find, text);
        QTest::qWait(50);
        QApplication::processEvents();
        const std::string name = text.toStdString();
        ASSERT_TRUE(status->text().contains(QStringLiteral("кодовой странице"))) << name;
        EXPECT_EQ(find.size(), before) << name << ": " << find.width() << "x" << find.height();
        EXPECT_TRUE(screen.contains(find.frameGeometry())) << name;
        // All of the message can be read: it has the lines its width needs.
        EXPECT_LE(status->width(), find.width()) << name;
        EXPECT_GE(status->height(), status->heightForWidth(status->width())) << name;
    }
    // Narrowed by the user, the window wraps the message tighter, never widening again.
    find.resize(before.width() - 150, before.height());
    QTest::qWait(50);
    search(find, QStringLiteral("日本"));
    QTest::qWait(50);
    EXPECT_EQ(find.width(), before.width() - 150);
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
}

} // namespace
