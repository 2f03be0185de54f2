/*
 * Turns a context-menu event into the field's standard menu plus the added items. The first
 * extend() for a field creates a filter as the field's child and installs it; later calls find
 * that child and append to its list. The event then passes through where_, makeMenu_ and the
 * extensions before the menu pops up.
 */
#include "FieldMenu.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <vector>

namespace fieldmenu
{

namespace
{

// The lookup key: MenuFilter has no Q_OBJECT, so findChild can't tell it from other QObjects by
// type, and no other direct child of a field may bear this name.
const char *const kFilterName = "lexomir-field-menu";

class MenuFilter : public QObject
{
  public:
    MenuFilter(QWidget *field, std::function<QMenu *(QPoint)> makeMenu,
               std::function<QPoint(const QContextMenuEvent &)> where)
        : QObject(field), makeMenu_(std::move(makeMenu)), where_(std::move(where))
    {
        setObjectName(QString::fromLatin1(kFilterName));
    }

    void add(Extension extension) { extensions_.push_back(std::move(extension)); }

  protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        const auto &menuEvent = *static_cast<QContextMenuEvent *>(event);
        const QPoint at = where_(menuEvent);
        QMenu *menu = makeMenu_(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const Extension &extension : extensions_)
            extension(*menu, at);
        // popup() returns at once, so the menu outlives this call and WA_DeleteOnClose frees it.
        menu->popup(menuEvent.globalPos());
        // Stops delivery, or the field would open its own menu too.
        return true;
    }

  private:
    std::function<QMenu *(QPoint)> makeMenu_;
    std::function<QPoint(const QContextMenuEvent &)> where_;
    std::vector<Extension> extensions_;
};

MenuFilter *existing(QWidget *field)
{
    return field->findChild<MenuFilter *>(QString::fromLatin1(kFilterName),
                                          Qt::FindDirectChildrenOnly);
}

} // namespace

void extend(QLineEdit *field, Extension extension)
{
    MenuFilter *filter = existing(field);
    if (!filter) {
        filter = new MenuFilter(
            field, [field](QPoint) { return field->createStandardContextMenu(); },
            [](const QContextMenuEvent &event) { return event.pos(); });
        field->installEventFilter(filter);
    }
    filter->add(std::move(extension));
}

void extend(QPlainTextEdit *field, Extension extension)
{
    MenuFilter *filter = existing(field);
    if (!filter) {
        // The event comes to the viewport from the mouse and to the field
        // itself from the keyboard's menu key; both are answered in the
        // viewport's coordinates.
        QWidget *viewport = field->viewport();
        filter = new MenuFilter(
            field, [field](QPoint at) { return field->createStandardContextMenu(at); },
            [field, viewport](const QContextMenuEvent &event) {
                // Global coordinates suit both receivers: with the viewport's corner at (100,
                // 200), a global (130, 250) gives (30, 50).
                return viewport->mapFromGlobal(event.globalPos());
            });
        field->installEventFilter(filter);
        viewport->installEventFilter(filter);
    }
    filter->add(std::move(extension));
}

} // namespace fieldmenu
