#pragma once

// ListKeys: the keyboard rules of the main window's lists and the menu's
// shortcuts: the first key that selects an entry where none is selected (End
// the last), and the filter that gives the menu's shortcuts precedence over a
// control's own use of a key.

#include <QKeySequence>
#include <QList>

class QEvent;
class QKeyEvent;
class QListView;
class QWidget;

namespace listkeys
{

/// The row selected in \a list, or -1.
int selectedRow(const QListView *list);

/// Lets \a list handle \a event itself and tells whether its selection moved.
/// While nothing is selected, a key that moves or chooses selects the first
/// entry (End the last) instead.
bool keyMovedIn(QListView *list, QKeyEvent *event);

/// The shortcuts of a window's menu, which come before a control's own use
/// of the same keys (a line edit's Ctrl+X cuts, Ctrl+E moves to the end on
/// some desktops).
class MenuShortcuts
{
  public:
    /// Collects the shortcuts of \a window's actions.
    void collect(const QWidget *window);
    /// For an event that a control of the window is about to get: true when
    /// it is one of the menu's keys and has been dealt with. Its shortcut
    /// override is declined, so that the menu gets the key; a key press that
    /// still arrives (a greyed item's) is swallowed, as it does nothing
    /// there either (Ctrl+Z would undo typing in a line edit).
    bool filter(QEvent *event) const;

  private:
    QList<QKeySequence> keys_;
};

} // namespace listkeys
