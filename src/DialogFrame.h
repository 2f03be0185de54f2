#pragma once

// DialogFrame: the fixed frame that the entry dialogs and the About box share.

#include <QPoint>

class QDialog;

namespace dialogs
{

/// The fixed dialog frame of the entry and About dialogs: a title and a close
/// box, no resizing, at the screen position \a topLeft, in the main window's
/// font.
void fixDialogFrame(QDialog *dialog, QPoint topLeft);

} // namespace dialogs
