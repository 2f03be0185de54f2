#pragma once

// RowsAccessible: what a screen reader sees of an item view whose entries
// are its model's rows, however many columns each row shows.

class QAbstractItemView;

namespace rowsaccessible
{

/// What pressing an entry does, for a screen reader's "press" action.
enum class Press {
    /// Every entry opens as a double click opens it (the find results).
    Opens,
    /// Only an entry drawn as a link (LinkDelegate::LinkRole) has the
    /// action, which follows the link as a double click does.
    FollowsLinks,
};

/// Shows \a view to screen readers as a list of one item a row of its model
/// (Qt's own list interface counts every cell of a row as an item): each
/// item named by column 0's accessible text (or its text), described by its
/// AccessibleDescriptionRole, with the row's selection and focus, and the
/// actions to press it (as \a press says) and to select it. To be called
/// before anything asks for the view's accessible interface.
void describeByRows(QAbstractItemView *view, Press press);

} // namespace rowsaccessible
