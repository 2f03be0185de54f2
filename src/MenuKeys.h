#pragma once

// MenuKeys: the main window's keyboard shortcuts, in one list that the menus
// take their keys from and that the manual pages and the README are tested
// against, so that none of them drifts from the others.

#include <QString>

#include <span>

class QWidget;

namespace menukeys
{

/// One command of the main window's menus that has a shortcut.
struct Entry {
    const char *action; ///< the menu item's object name (N8, UndoItem...)
    const char *menu;   ///< the menu's caption, without its access letter
    const char *item;   ///< the item's caption, without its access letter or "…"
    const char *keys;   ///< the shortcut, as QKeySequence::PortableText writes it
};

/// Every shortcut of the main window, menu by menu in the menu bar's order.
std::span<const Entry> entries();

/// Gives each item of \a window's menus its shortcut from entries().
void applyTo(QWidget *window);

/// \a caption as a table shows it: without the access letter's "&" and a
/// trailing "…".
QString plainCaption(const QString &caption);

} // namespace menukeys
