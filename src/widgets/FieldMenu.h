#pragma once

// FieldMenu: one context menu per text field that several features add to.
//
// A field's context menu is shown by whoever takes its ContextMenu event
// first, so two features that each filter the event would each show a menu
// of their own, or hide the other's. Here one filter per field builds the
// field's own menu (createStandardContextMenu) once, hands it to every
// extension in the order they were added, and shows it where the event asks.
// An extension puts its items where they belong: spelling suggestions go
// before the field's items, as other editors have them, a command of the
// field's text after them.

#include <QPoint>

#include <functional>

class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace fieldmenu
{

/// Adds to \a menu, the field's context menu about to be shown; \a at is
/// where in the field it was asked for: in the QLineEdit's own coordinates,
/// or in the QPlainTextEdit's viewport's (what cursorForPosition takes).
using Extension = std::function<void(QMenu &menu, QPoint at)>;

/// Gives \a field's context menu \a extension. The menu deletes itself when
/// it closes; an action that acts on the field later should hold it in a
/// QPointer, since the field may be gone by then.
void extend(QLineEdit *field, Extension extension);
void extend(QPlainTextEdit *field, Extension extension);

} // namespace fieldmenu
