#pragma once

// StressKey: a stress mark put over a letter from the keyboard or the context
// menu of a text field, the way Russian dictionaries print «за́мок».
//
// The mark is the combining acute accent (U+0301). It goes after the
// character before the cursor, which it then draws over; a mark that stands
// there already (acute or grave) is replaced, so pressing the key twice
// leaves one mark. Ctrl+' gives it, and so does the same key with the
// Russian layout active, where it is Ctrl+Э: the key is taken by the letter
// either layout puts on it, not through the shortcut map, which would need
// a Latin layout installed beside the Russian one to know it.

#include <QString>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QKeyEvent;

namespace stresskey
{

/// The combining acute accent: the stress mark.
inline constexpr char16_t kStressMark = 0x0301;

/// The context menu item's caption.
QString actionText();
/// The key, as the README and the menu show it.
QString keyText();

/// Whether \a event is the stress key in either layout.
bool isStressKey(const QKeyEvent &event);

/// Where a stress mark goes in \a text with the cursor at \a cursor: the
/// characters [from, to) are replaced by one U+0301 (to > from when marks
/// stand there already), and the cursor goes after it. None when there is
/// no character to stress: at the start, or after a space or a line break.
struct Placement {
    qsizetype from = 0;
    qsizetype to = 0;
    bool operator==(const Placement &) const = default;
};
std::optional<Placement> placeMark(const QString &text, qsizetype cursor);

/// Puts a stress mark in \a field at its cursor, as one step of its undo.
/// Returns false, changing nothing, where placeMark finds no place.
bool putMark(QLineEdit &field);
bool putMark(QPlainTextEdit &field);

/// Gives \a field the stress key and the context menu item «Поставить
/// ударение» beside the field's own items.
void install(QLineEdit *field);
void install(QPlainTextEdit *field);

} // namespace stresskey
