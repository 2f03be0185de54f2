#include "LinkDelegate.h"

void LinkDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(LinkRole).isValid())
        return;
    option->font.setUnderline(true);
    // Taken from the palette at each paint, so a change of theme shows at once.
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
}
