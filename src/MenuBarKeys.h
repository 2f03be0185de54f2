#pragma once

// MenuBarKeys: the keyboard's way into a window's menu bar whatever the
// keyboard layout: F10, or Alt pressed and released alone, highlights the
// first menu; the arrows move between the menus and into them, Enter opens
// or chooses, and Escape gives the keyboard back to the control that had it.
// The access letters (Alt+Ф with the Russian layout) work as before.

class QMenuBar;

namespace menubarkeys
{

/// Gives \a bar, the menu bar of its parent window, those keys. Call before
/// the window collects its shortcuts: F10 is one of them.
void install(QMenuBar *bar);

} // namespace menubarkeys
