#pragma once

// DialogFrame: the fixed frame that the entry dialogs and the About box share.

#include <QPoint>

class QDialog;

namespace dialogs
{

/// The fixed dialog frame of the entry and About dialogs: a title and a close
/// box, no resizing, at the screen position \a topLeft, in the font of the
/// window it belongs to (the main window's).
void fixDialogFrame(QDialog *dialog, QPoint topLeft);

} // namespace dialogs
