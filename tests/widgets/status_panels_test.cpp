// The status bar's panels in a bar of their own: the three the window was
// drawn with keep their room, and the encoding's panel lives on what is left.

#include "StatusPanels.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace
{

// Opens a real main window at a chosen width, sets the panels' texts through StatusPanels and
// measures the labels that result. The labels are found by object name, so the tests see what is
// laid out and not only what was set. Layout and visibility settle in the event loop, which is why
// texts and sizes are followed by processEvents before anything is read. One test builds a fresh
// bar for each case, the other takes a single bar through a chain of changes.
constexpr int kClientWidth = 415;

struct Bar {
    // Declared before panels because members are initialised in this order, and the panels are
    // built on this window's status bar.
    QMainWindow window;
    StatusPanels *panels;

    explicit Bar(int width) : panels(new StatusPanels(window.statusBar(), kClientWidth))
    {
        window.resize(width, 200);
        window.show();
        QCoreApplication::processEvents();
    }
    QLabel *panel(int i) const
    {
        return window.statusBar()->findChild<QLabel *>(QStringLiteral("Panel%1").arg(i));
    }
    // True when the text, measured in the label's own font, fits between the indent and the right
    // edge of the contents.
    bool showsWhole(int i) const
    {
        QLabel *p = panel(i);
        return p->contentsRect().width() - p->indent() >=
               p->fontMetrics().horizontalAdvance(p->text());
    }
};

// The first two panels take 200 + 90 = 290 pixels, so at 415 the count and the encoding share 125.
// A wider window gives all its extra pixels to those two.
TEST(StatusPanels, TheEncodingPanelTakesOnlyWhatTheCountLeaves)
{
    struct Case {
        int width;
        const char *count;
        const char *encoding;
        const char *shown; // nullptr: the panel steps aside
    };
    const Case cases[] = {
        {kClientWidth, "Выражений: 14", "Windows-1251", "1251"},
        {kClientWidth, "Выражений: 4", "UTF-8", "UTF-8"},
        {kClientWidth, "Выражений: 1234567", "Windows-1251", nullptr},
        {kClientWidth, "Выражений: 1234567", "UTF-8", nullptr},
        {kClientWidth + 120, "Выражений: 14", "Windows-1251", "Windows-1251"},
        {kClientWidth + 60, "Выражений: 1234567", "Windows-1251", "1251"},
        {kClientWidth + 200, "Выражений: 1234567", "Windows-1251", "Windows-1251"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.count) + " " + c.encoding + " at " + std::to_string(c.width));
        Bar bar(c.width);
        bar.panels->setText(2, QString::fromUtf8(c.count));
        bar.panels->setText(StatusPanels::kEncodingPanel, QString::fromLatin1(c.encoding));
        QCoreApplication::processEvents();
        // The panel's text stays the full name even when the label shows a short form or is
        // hidden.
        EXPECT_EQ(bar.panels->text(StatusPanels::kEncodingPanel), QString::fromLatin1(c.encoding));
        EXPECT_EQ(bar.panel(0)->width(), 200);
        EXPECT_EQ(bar.panel(1)->width(), 90);
        EXPECT_TRUE(bar.showsWhole(2)) << bar.panel(2)->width() << " px";
        QLabel *encoding = bar.panel(3);
        if (!c.shown) {
            // The window itself is shown, so this can only mean that the label was hidden. The
            // checks below need a visible label.
            EXPECT_FALSE(encoding->isVisible());
            continue;
        }
        ASSERT_TRUE(encoding->isVisible());
        EXPECT_EQ(encoding->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(bar.showsWhole(3));
        EXPECT_EQ(encoding->toolTip(),
                  QStringLiteral("Кодировка словаря: ") + QString::fromLatin1(c.encoding));
        // It ends the bar, right after the count.
        QStatusBar *sb = bar.window.statusBar();
        const QRect last(encoding->mapTo(sb, QPoint(0, 0)), encoding->size());
        const QRect third(bar.panel(2)->mapTo(sb, QPoint(0, 0)), bar.panel(2)->size());
        // QRect::right() is the last pixel inside, so the neighbour starts one further on.
        EXPECT_EQ(third.right() + 1, last.left());
        EXPECT_EQ(last.right(), sb->width() - 1);
    }
}

TEST(StatusPanels, ARenamedOrResizedBarFitsTheEncodingAgain)
{
    Bar bar(kClientWidth);
    bar.panels->setText(2, QStringLiteral("Выражений: 14"));
    bar.panels->setText(StatusPanels::kEncodingPanel, QStringLiteral("Windows-1251"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.panel(3)->text(), QStringLiteral("1251"));
    bar.window.resize(kClientWidth + 150, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.panel(3)->text(), QStringLiteral("Windows-1251"));
    bar.panels->setText(StatusPanels::kEncodingPanel, QStringLiteral("UTF-8"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.panel(3)->text(), QStringLiteral("UTF-8"));
    // The narrower window and the longer count are handled in one pass of events, and the panel
    // must still give way.
    bar.window.resize(kClientWidth, 200);
    bar.panels->setText(2, QStringLiteral("Выражений: 1234567"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.panel(3)->isVisible());
    // A shorter count must bring the hidden panel back without the encoding being set again.
    bar.panels->setText(2, QStringLiteral("Выражений: 0"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.panel(3)->isVisible());
    EXPECT_TRUE(bar.showsWhole(2));
}

} // namespace
