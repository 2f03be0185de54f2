#include "SliderScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

SliderScrollBar::SliderScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

bool SliderScrollBar::redrawsSliderAlone() const
{
    // By class, so that a proxy or a style sheet, which may draw any part
    // from the value, is not taken for Fusion. A transient scroll bar fades
    // as a whole.
    const QStyle *s = style();
    return qstrcmp(s->metaObject()->className(), "QFusionStyle") == 0 &&
           !s->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
}

QRect SliderScrollBar::sliderRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void SliderScrollBar::sliderChange(SliderChange change)
{
    const auto atEnd = [this](int v) { return v <= minimum() || v >= maximum(); };
    if (change != SliderValueChange || !shownSlider_.isValid() || atEnd(value()) ||
        atEnd(shownValue_) || !redrawsSliderAlone()) {
        QScrollBar::sliderChange(change);
        return;
    }
    const QRect now = sliderRect();
    if (now == shownSlider_)
        return;
    // Two pixels around each: the slider's antialiased edge reaches past
    // its rectangle.
    const QRect bar = rect();
    update(shownSlider_.adjusted(-2, -2, 2, 2) & bar);
    update(now.adjusted(-2, -2, 2, 2) & bar);
}

void SliderScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    shownSlider_ = sliderRect();
    shownValue_ = value();
}
