/*
 * Gives a screen reader one list item per model row, building each item the first time it is asked
 * for. describeByRows() stores the press mode as a property on the view and installs a factory;
 * when Qt needs the view's interface, the factory makes the list object for views that carry that
 * property. The list registers its row objects with Qt, keeps their ids, and deletes them once the
 * model has shrunk past them or the list itself goes. The property must be set before the
 * interface is made, or the factory passes the view by.
 */
#include "RowsAccessible.h"

#include "LinkDelegate.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace rowsaccessible
{

namespace
{

// The property's presence marks a view for rowsFactory(); its value is the Press as an int, read
// by pressable().
constexpr const char *kPressProperty = "lexomirRowsPress";

class RowsListAccessible;

// One row of the view. Holds only the row's number: what it says is read
// from the model when asked, so the row stays right across appended results.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
  public:
    RowAccessible(QAbstractItemView *view, int row) : view_(view), row_(row) {}

    bool isValid() const override
    {
        // A row number outlives its row: with 5 rows left, row 5 is invalid while row 4 still
        // answers.
        return view_ && view_->model() && row_ < view_->model()->rowCount(view_->rootIndex());
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const QModelIndex cell = index();
        switch (kind) {
        case QAccessible::Name: {
            const QString spoken = cell.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? cell.data(Qt::DisplayRole).toString() : spoken;
        }
        case QAccessible::Description:
            return cell.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect row = view_->visualRect(index());
        if (row.isEmpty())
            return {};
        // The whole width the row is drawn across.
        row.setLeft(0);
        // QRect's right edge is inclusive: a viewport 300 wide gives right 299, so that width() is
        // 300 again.
        row.setRight(view_->viewport()->width() - 1);
        return QRect(view_->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex cell = index();
        state.selectable = view_->selectionMode() != QAbstractItemView::NoSelection;
        state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(cell);
        state.focusable = true;
        state.focused = view_->hasFocus() && view_->currentIndex().row() == row_;
        // Both rectangles are in viewport coordinates. A row showing only in part still
        // intersects, so it counts as visible.
        if (!view_->viewport()->rect().intersects(view_->visualRect(cell))) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    // The cast matters: with two base classes, the action part lies at another address than the
    // object, and a plain void pointer to this would be read as the wrong base.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (isValid() && pressable())
            names << pressAction();
        names << toggleAction();
        return names;
    }
    // Toggling only ever selects: ClearAndSelect drops the other rows and keeps this one, so a
    // second toggle leaves it selected. Both actions first make the row current, so slots on
    // doubleClicked that read the current index find the pressed entry.
    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        const QModelIndex cell = index();
        if (action == toggleAction()) {
            view_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            view_->scrollTo(cell);
        } else if (action == pressAction() && pressable()) {
            // What a double click does: opens the entry or follows the link.
            view_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            emit view_->doubleClicked(cell);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    int row() const noexcept { return row_; }
    const QAbstractItemView *view() const { return view_.data(); }

  private:
    // Dereferences the view and its model unchecked, so isValid() must have held first;
    // pressable() relies on the same.
    QModelIndex index() const { return view_->model()->index(row_, 0, view_->rootIndex()); }
    bool pressable() const
    {
        // Read at each call, so a later describeByRows() with another mode also reaches rows
        // already made.
        const auto press = Press(view_->property(kPressProperty).toInt());
        return press == Press::Opens || index().data(LinkDelegate::LinkRole).isValid();
    }

    // Becomes null when the view is destroyed, which isValid(), window() and parent() test for.
    QPointer<QAbstractItemView> view_;
    int row_;
};

class RowsListAccessible : public QAccessibleWidget
{
  public:
    explicit RowsListAccessible(QAbstractItemView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    // Qt owns the registered row objects; deleting by id frees the object and its registration
    // together.
    ~RowsListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Counting also prunes, hence the mutable members. With rows 0, 7 and 12 made, highest_ is 12;
    // when the count falls to 10, row 12 is deleted and highest_ becomes 9. The next call finds 10
    // above 9 and skips the walk.
    int childCount() const override
    {
        const QAbstractItemView *v = view();
        const int count = v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
        // Rows that went (a shorter list of synonyms, a new search) go for
        // the reader too, rather than stay as items that answer nothing.
        if (count <= highest_) {
            for (auto it = rows_.begin(); it != rows_.end();) {
                if (it.key() >= count) {
                    QAccessible::deleteAccessibleInterface(it.value());
                    it = rows_.erase(it);
                } else {
                    ++it;
                }
            }
            highest_ = count - 1;
        }
        return count;
    }
    QAccessibleInterface *child(int index) const override
    {
        // childCount() runs before the lookup, so a stale row is gone before its number can be
        // found in rows_.
        if (index < 0 || index >= childCount())
            return nullptr;
        // A row not yet made gives 0, which Qt never uses as an id.
        if (const auto id = rows_.value(index))
            return QAccessible::accessibleInterface(id);
        auto *row = new RowAccessible(view(), index);
        rows_.insert(index, QAccessible::registerAccessibleInterface(row));
        highest_ = std::max(highest_, index);
        return row;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The view is compared too, since a row of another list may bear the same number. A null
        // or foreign interface fails the cast and gives -1.
        const auto *row = dynamic_cast<const RowAccessible *>(child);
        return row && row->view() == view() ? row->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QAbstractItemView *v = view();
        const QModelIndex at = v->indexAt(v->viewport()->mapFromGlobal(QPoint(x, y)));
        // Only the row of the hit is used, so a point over any column leads to the same item.
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? child(current.row()) : nullptr;
    }

  private:
    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }

    mutable QHash<int, QAccessible::Id> rows_;
    mutable int highest_ = -1; // the highest row in rows_, or above it
};

// Qt asks this about other objects too; null leaves them to the remaining factories. The test is
// isValid() rather than the value, because Press::Opens is stored as 0.
QAccessibleInterface *rowsFactory(const QString &, QObject *object)
{
    auto *view = qobject_cast<QAbstractItemView *>(object);
    if (view && view->property(kPressProperty).isValid())
        return new RowsListAccessible(view);
    return nullptr;
}

} // namespace

void describeByRows(QAbstractItemView *view, Press press)
{
    // A static local is initialised once, so describing several views installs one factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(rowsFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Has to precede the query below, which builds the interface through rowsFactory() when none
    // exists yet.
    view->setProperty(kPressProperty, int(press));
    // A form's setup may have made Qt's own interface already (setting an
    // accessible name does); it goes, so the next question meets this one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(view);
        made && !dynamic_cast<RowsListAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace rowsaccessible
