/*
 * Shows the label's text in another colour while the pointer is over it, and emits clicked() for a
 * left press and release on it.
 */
#include "HotLabel.h"

#include <QEnterEvent>
#include <QMouseEvent>

THotLabel::THotLabel(QWidget *parent) : QLabel(parent) {}

void THotLabel::setTextColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void THotLabel::enterEvent(QEnterEvent *event)
{
    // Read before setTextColor replaces it, or leaveEvent would restore the hot colour.
    savedColor_ = palette().color(QPalette::WindowText);
    setTextColor(hotColor_);
    QLabel::enterEvent(event);
}

void THotLabel::leaveEvent(QEvent *event)
{
    if (savedColor_.isValid())
        setTextColor(savedColor_);
    QLabel::leaveEvent(event);
}

void THotLabel::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears this, so that left release is no
    // click.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void THotLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release of the left button over the label.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Comes last, with pressed_ already cleared, so a slot runs after the release is fully
    // handled.
    if (click)
        emit clicked();
}
