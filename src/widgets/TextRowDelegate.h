#pragma once

// TextRowDelegate: draws the rows of a long list that are one line of plain
// text as QStyledItemDelegate does, laying the text out once instead of three
// times.

#include <QStyledItemDelegate>

/// Paints what QStyledItemDelegate paints, pixel for pixel. Qt's common item
/// drawing lays a row's text out three times: for its size, to see whether it
/// must be elided, and to draw it. Where the selection covers the whole row
/// (a list view in the Fusion and Windows styles) the size plays no part, and
/// a text that fits needs no second layout; a row drawn here is laid out once.
/// A keystroke that moves the list a page away draws every row of it anew, so
/// this is most of what such a key costs.
///
/// Drawn here: a row of one line of text with no icon, check box or editor,
/// without the focus frame, whose text fits, in a style whose item drawing is
/// Qt's common one (by class, so a proxy or a style sheet, which may change
/// any of it, is not taken for one). Every other row goes to
/// QStyledItemDelegate::paint.
class TextRowDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    /// Public so that a test can see which rows are drawn here.
    using QStyledItemDelegate::initStyleOption;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    /// Whether paint() draws the row of \a option (as initStyleOption() left
    /// it) itself rather than through QStyledItemDelegate::paint, as far as
    /// the option tells; a text too long for the row goes there as well.
    static bool drawsItself(const QStyleOptionViewItem &option);
};
