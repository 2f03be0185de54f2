#include "MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace menubarkeys
{

namespace
{

// Qt's menu bar has a keyboard mode of its own (Alt alone enters it, Escape
// leaves it and gives the focus back), offered only where the style says so,
// and Fusion marks a menu bar item only while its menu is open: the bar took
// the keyboard and nothing showed it. This style, for the menu bar alone,
// offers the mode everywhere and draws the item the keyboard is on as the
// item of an open menu; everything else as the application's style does.
class KeyboardMenuBarStyle : public QProxyStyle
{
  public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The bar has the focus only in its keyboard mode.
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem marked = *item;
            marked.state |= State_Sunken;
            QProxyStyle::drawControl(element, &marked, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// What Alt pressed and released alone tells the menu bar, which watches its
// window for it: the bar enters its keyboard mode, or leaves it when in it.
void tapAlt(QWidget *window)
{
    // A key event for the Alt key itself reports Alt as held on its press,
    // whatever it was made with, as the window system sends it.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

} // namespace

void install(QMenuBar *bar)
{
    QWidget *window = bar->parentWidget();
    // The same style as the application's, made anew: a proxy takes its base
    // for its own. Parented to the bar, so it goes with it.
    auto *style = new KeyboardMenuBarStyle(QApplication::style()->name());
    style->setParent(bar);
    bar->setStyle(style);

    auto *f10 = new QAction(window);
    f10->setObjectName(QStringLiteral("MenuBarKey"));
    f10->setShortcut(QKeySequence(Qt::Key_F10));
    f10->setShortcutContext(Qt::WindowShortcut);
    window->addAction(f10);
    QObject::connect(f10, &QAction::triggered, bar, [window] { tapAlt(window); });
}

} // namespace menubarkeys
