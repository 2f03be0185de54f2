#include "ListKeys.h"

#include "RowListView.h"

#include <QAction>
#include <QKeyEvent>
#include <QListView>
#include <QWidget>

namespace listkeys
{

namespace
{

// The keys that move in a list or choose its entry, unmodified.
bool entersList(const QKeyEvent *key)
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return true;
    default:
        return false;
    }
}

// The keys of \a key as a shortcut would name them.
QKeySequence sequenceOf(const QKeyEvent *key)
{
    return QKeySequence(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
}

} // namespace

int selectedRow(const QListView *list)
{
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

bool keyMovedIn(QListView *list, QKeyEvent *event)
{
    const int before = selectedRow(list);
    const int rows = list->model()->rowCount();
    if (before < 0 && rows > 0 && entersList(event)) {
        // The focus frame sits on an entry nobody chose: the first key picks
        // an end of the list instead of moving on from that entry.
        const QModelIndex index =
            list->model()->index(event->key() == Qt::Key_End ? rows - 1 : 0, 0);
        const bool alreadyCurrent = list->currentIndex() == index;
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        list->scrollTo(index);
        // The focus did not move, so nothing told a screen reader where it
        // stands: only the selection changed.
        if (alreadyCurrent) {
            if (auto *rows = qobject_cast<RowListView *>(list))
                rows->announceCurrent();
        }
        return true;
    }
    // QObject::event is public; the view handles the key exactly as it would
    // have, and the caller then stops the normal delivery.
    static_cast<QObject *>(list)->event(event);
    return selectedRow(list) != before;
}

void MenuShortcuts::collect(const QWidget *window)
{
    keys_.clear();
    for (const QAction *action : window->findChildren<QAction *>()) {
        if (!action->shortcut().isEmpty())
            keys_.append(action->shortcut());
    }
}

bool MenuShortcuts::filter(QEvent *event) const
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    if (!keys_.contains(sequenceOf(static_cast<const QKeyEvent *>(event))))
        return false;
    // Not overridden: the shortcut map passes the key to the menu.
    if (type == QEvent::ShortcutOverride)
        event->ignore();
    return true;
}

} // namespace listkeys
