#pragma once

// LinkDelegate: draws the items of a list that lead somewhere as links.

#include <QStyledItemDelegate>

/// Draws an item whose LinkRole holds a target in the palette's link colour,
/// underlined; other items as usual.
class LinkDelegate : public QStyledItemDelegate
{
  public:
    /// The role that holds the word an item leads to; unset for a plain item.
    static constexpr int LinkRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    /// The item's look: public so that a test can see what would be drawn.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
