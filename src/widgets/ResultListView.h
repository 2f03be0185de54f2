#pragma once

// ResultListView: the rows of a table model under a header of titled,
// resizable columns, as a tree view without branches shows them, at the cost
// of the rows on the screen rather than the rows in the model.

#include "RowListView.h"

class QHeaderView;

/// A RowListView that draws every column of its model's rows side by side,
/// where the sections of a header above the rows put them, as QTreeView
/// draws a flat table: the header in the viewport's top margin, scrolling
/// sideways with the rows; each cell through its column's delegate; whole
/// rows selected, hovered and alternately coloured; the focus on the cell of
/// the column last clicked; the tooltip of the cell under the mouse; the
/// cursor keys, page steps, scroll bars and scrollTo() of QTreeView with
/// uniform row heights. A row's size is the widest of its cells' size hints
/// by the header's length; nothing is kept per row.
///
/// The current index, the selection and indexAt() stay those of the list's
/// model column (0), so that everything RowListView does works on rows;
/// cellAt() and visualRect() of another column name single cells. A screen
/// reader sees a list of one item a row (RowsAccessible), read as column 0's
/// accessible text, and a double click's "press" action on each.
class ResultListView : public RowListView
{
    Q_OBJECT

  public:
    explicit ResultListView(QWidget *parent = nullptr);

    QHeaderView *header() const noexcept { return header_; }
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    /// Where \a column starts in the viewport, as the header places it.
    int columnViewportPosition(int column) const;
    /// The cell under \a point of the viewport, in any column.
    QModelIndex cellAt(const QPoint &point) const;
    /// The column of the cell that shows the focus.
    int focusColumn() const noexcept { return focusColumn_; }

    void setModel(QAbstractItemModel *model) override;
    void reset() override;
    void setRootIndex(const QModelIndex &index) override;
    void doItemsLayout() override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

  protected:
    QSize rowSizeHint(const QStyleOptionViewItem &option, const QModelIndex &sample) const override;
    int sizeHintForColumn(int column) const override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    int accessibleChild(const QModelIndex &index) const override;

  private:
    int rowAtCoordinate(int y) const;
    void resizeColumnToContents(int column);

    QHeaderView *header_;
    int focusColumn_ = 0;
    bool inGeometries_ = false;
    // Rows appended below the screen since the last layout, and nothing
    // else that changes what the screen shows: the next layout need not
    // draw the rows again. The rows' size when they came.
    bool appendedBelow_ = false;
    bool redrawAtLayout_ = false;
    QSize sizeAtAppend_;
};
