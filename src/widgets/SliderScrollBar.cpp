#include "SliderScrollBar.h"

#include <QEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>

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
    // Fusion draws the arrows alike at the ends of the range too.
    if (change != SliderValueChange || !shownSlider_.isValid() || !redrawsSliderAlone()) {
        QScrollBar::sliderChange(change);
        return;
    }
    // Even where the slider stays, as QScrollBar would: a press repaints
    // the slider's rectangle alone, and a pressed slider's edge reaches
    // past it. Two pixels around each.
    const QRect now = sliderRect();
    const QRect bar = rect();
    update(shownSlider_.adjusted(-2, -2, 2, 2) & bar);
    update(now.adjusted(-2, -2, 2, 2) & bar);
}

bool SliderScrollBar::event(QEvent *event)
{
    const bool done = QScrollBar::event(event);
    // Fusion's polish takes back the opaque drawing QScrollBar asks for, for
    // its transient bars, which fade over what lies under them.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent, redrawsSliderAlone());
    return done;
}

void SliderScrollBar::mousePressEvent(QMouseEvent *event)
{
    mouseHeld_ = true;
    QScrollBar::mousePressEvent(event);
}

void SliderScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollBar::mouseReleaseEvent(event);
    mouseHeld_ = false;
}

void SliderScrollBar::paintEvent(QPaintEvent *event)
{
    // With the mouse away and no button held, QScrollBar draws every part
    // neither pressed nor hovered; so are they drawn here, leaving out the
    // arrows where the update does not reach them (a move of the slider
    // alone), which Fusion draws from cached pixmaps behind a gradient.
    if (!redrawsSliderAlone() || underMouse() || mouseHeld_ || isSliderDown()) {
        QScrollBar::paintEvent(event);
    } else {
        QStylePainter painter(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        for (const QStyle::SubControl arrow :
             {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
            const QRect rect = style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, this);
            if (!event->region().intersects(rect))
                option.subControls &= ~arrow;
        }
        painter.drawComplexControl(QStyle::CC_ScrollBar, option);
    }
    shownSlider_ = sliderRect();
}
