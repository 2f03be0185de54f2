// The long lists' scroll bar against QScrollBar itself: two bars side by side
// in one window, given the same ranges and values one after another, must
// leave the same pixels on the screen (read back from the window's backing
// store, which keeps what each partial redraw left there), while the new one
// redraws only where its slider was and is, and in Fusion nothing under it.

#include "SliderScrollBar.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// The region of each paint event a widget gets.
class PaintRegions : public QObject
{
  public:
    std::vector<QRegion> regions;

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

class TwoBars
{
  public:
    explicit TwoBars(QStyle *style)
    {
        window.resize(80, 340);
        reference = new QScrollBar(Qt::Vertical, &window);
        bar = new SliderScrollBar(Qt::Vertical, &window);
        reference->setGeometry(10, 10, 16, 300);
        bar->setGeometry(40, 10, 16, 300);
        for (QScrollBar *b : {reference, static_cast<QScrollBar *>(bar)})
            b->setStyle(style);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void setRange(int minimum, int maximum, int page)
    {
        for (QScrollBar *b : {reference, static_cast<QScrollBar *>(bar)}) {
            b->setRange(minimum, maximum);
            b->setPageStep(page);
        }
        settle();
    }
    void setValue(int value)
    {
        reference->setValue(value);
        bar->setValue(value);
        settle();
    }
    // What the screen shows of each bar.
    QImage shown(const QScrollBar *b) const
    {
        return window.screen()
            ->grabWindow(window.winId(), b->x(), b->y(), b->width(), b->height())
            .toImage();
    }
    bool alike() const { return shown(reference) == shown(bar); }
    // The same drag on each bar's slider, pressed at its middle and moved by
    // each of \a steps down from there, the bars compared at every step.
    void drag(const std::vector<int> &steps)
    {
        QStyleOptionSlider option;
        option.initFrom(reference);
        option.orientation = Qt::Vertical;
        option.minimum = reference->minimum();
        option.maximum = reference->maximum();
        option.sliderPosition = option.sliderValue = reference->value();
        option.pageStep = reference->pageStep();
        option.singleStep = reference->singleStep();
        const QPoint start = reference->style()
                                 ->subControlRect(QStyle::CC_ScrollBar, &option,
                                                  QStyle::SC_ScrollBarSlider, reference)
                                 .center();
        for (QScrollBar *b : {reference, static_cast<QScrollBar *>(bar)})
            QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, start);
        settle();
        EXPECT_TRUE(alike()) << "pressed";
        const int pressedAt = bar->value();
        for (const int step : steps) {
            for (QScrollBar *b : {reference, static_cast<QScrollBar *>(bar)}) {
                QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, step)),
                                 b->mapToGlobal(QPointF(start + QPoint(0, step))), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(b, &move);
            }
            settle();
            EXPECT_EQ(reference->value(), bar->value()) << "dragged by " << step;
            EXPECT_NE(bar->value(), pressedAt) << "dragged by " << step;
            EXPECT_TRUE(alike()) << "dragged by " << step;
        }
        for (QScrollBar *b : {reference, static_cast<QScrollBar *>(bar)})
            QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, steps.back()));
        settle();
    }

    QWidget window;
    QScrollBar *reference = nullptr;
    SliderScrollBar *bar = nullptr;

  private:
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

TEST(SliderScrollBar, LeavesTheSamePixelsAsQScrollBarAfterEveryMove)
{
    for (const char *styleName : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(styleName)));
        ASSERT_TRUE(style) << styleName;
        TwoBars bars(style.get());
        // A list of a million rows, with a slider at its least size, and a
        // short one whose slider is long: moves that overlap it.
        struct Range {
            int maximum;
            int page;
            std::vector<int> values;
        };
        const Range ranges[] = {
            {1'000'000 - 27,
             27,
             {0, 1, 250'000, 250'001, 260'000, 999'000, 1'000'000 - 28, 1'000'000 - 27, 500'000, 2,
              0, 700'000, 300'000}},
            {10, 5, {0, 3, 4, 10, 9, 1, 5, 0}},
        };
        for (const Range &range : ranges) {
            bars.setRange(0, range.maximum, range.page);
            EXPECT_TRUE(bars.alike()) << styleName << ", range to " << range.maximum;
            for (const int value : range.values) {
                bars.setValue(value);
                EXPECT_TRUE(bars.alike())
                    << styleName << ", range to " << range.maximum << ", value " << value;
            }
        }
        // The slider dragged by the mouse is drawn pressed wherever it goes.
        bars.setRange(0, 1'000'000 - 27, 27);
        bars.setValue(300'000);
        bars.drag({40, 90, -60});
        EXPECT_TRUE(bars.alike()) << styleName << ", after a drag";
    }
}

TEST(SliderScrollBar, RedrawsOnlyWhereTheSliderWasAndIsInFusion)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(fusion && windows);
    struct Case {
        QStyle *style;
        const char *what;
        bool alone;
    };
    for (const Case &c :
         {Case{fusion.get(), "Fusion", true}, Case{windows.get(), "Windows", false}}) {
        TwoBars bars(c.style);
        bars.setRange(0, 1'000'000, 27);
        bars.setValue(100'000);
        EXPECT_EQ(bars.bar->redrawsSliderAlone(), c.alone) << c.what;
        // Its groove covers it: what lies under it is not drawn first.
        EXPECT_EQ(bars.bar->testAttribute(Qt::WA_OpaquePaintEvent), c.alone) << c.what;
        PaintRegions paints;
        bars.bar->installEventFilter(&paints);
        bars.setValue(600'000);
        ASSERT_FALSE(paints.regions.empty()) << c.what;
        QRegion painted;
        for (const QRegion &region : paints.regions)
            painted += region;
        const int area = bars.bar->width() * bars.bar->height();
        int paintedArea = 0;
        for (const QRect &rect : painted)
            paintedArea += rect.width() * rect.height();
        if (c.alone)
            EXPECT_LT(paintedArea, area / 2) << c.what;
        else
            EXPECT_EQ(paintedArea, area) << c.what;
        // A move too small to shift the slider by a pixel draws the slider.
        paints.regions.clear();
        bars.setValue(600'001);
        if (c.alone) {
            ASSERT_FALSE(paints.regions.empty()) << c.what;
            EXPECT_LE(paints.regions.back().boundingRect().height(), bars.bar->height() / 4)
                << c.what;
        }
        bars.bar->removeEventFilter(&paints);
    }
}

} // namespace
