#include "DialogFrame.h"

#include <QDialog>

namespace dialogs
{

void fixDialogFrame(QDialog *dialog, QPoint topLeft)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(dialog->size());
    dialog->move(topLeft);
    // The dialogs share the main window's font, as the rest of the program:
    // a window of its own takes none from its owner unless told.
    if (const QWidget *owner = dialog->parentWidget())
        dialog->setFont(owner->window()->font());
}

} // namespace dialogs
