#include "HotLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace
{

// A label reads to a screen reader as static text; this one is a link that
// can be pressed, named by the address it shows.
class HotLabelAccessible : public QAccessibleWidget
{
  public:
    explicit HotLabelAccessible(THotLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const THotLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<THotLabel *>(widget())->activate();
    }
};

QAccessibleInterface *hotLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("THotLabel") && object && object->isWidgetType())
        return new HotLabelAccessible(static_cast<THotLabel *>(object));
    return nullptr;
}

} // namespace

THotLabel::THotLabel(QWidget *parent) : QLabel(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(hotLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Reached with Tab, not taken by a click: the mouse follows the link at once.
    setFocusPolicy(Qt::TabFocus);
}

void THotLabel::setTextColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void THotLabel::enterEvent(QEnterEvent *event)
{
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
    if (click)
        emit clicked();
}

void THotLabel::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (plain) {
            // Taken here, so the dialog's default button does not press too.
            event->accept();
            if (!event->isAutoRepeat())
                activate();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void THotLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A label draws no focus of its own; without this frame a keyboard user
    // could not see which link Enter would follow.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = fontMetrics()
                      .boundingRect(contentsRect(), int(alignment()), text())
                      .adjusted(-1, 0, 1, 0)
                      .intersected(rect());
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
