#pragma once

// RowListView: a list view for long lists of rows of one height, whose cost
// grows with the rows on the screen rather than the rows in the list.

#include <QListView>
#include <QPersistentModelIndex>

class QScrollBar;

/// A QListView in list mode, from top to bottom, whose rows all have the
/// height of one row's size hint (the last row's, as QListView's uniform item
/// sizes take it). QListView lays out every row in advance and keeps two
/// numbers a row for it, walking them all again at each layout, scroll bar
/// update and scrollTo; here every position is a product, so nothing is kept
/// per row and a million rows cost what ten do.
///
/// It stays a QListView so that code and tests written for one work unchanged
/// and screen readers see a list of items (Qt's accessibility gives a list
/// interface to a QListView, not to any QAbstractItemView). Every member of
/// QListView that reads QListView's own layout is replaced here with one that
/// gives the same result: row rectangles, hit tests, the cursor keys, the rows
/// scrollTo() brings into view for each hint, the scroll bars' range, page
/// step and value (per item or per pixel), selection by mouse, the drawing
/// (delegate, selection, focus, hover, alternating rows) and the
/// accessibility events. QListView's own layout never runs, so its tables
/// stay empty.
///
/// What it does not do, as it needs QListView's layout: hidden rows
/// (setRowHidden), wrapping, the icon mode, the left-to-right flow, spacing,
/// a grid size, rows of different heights, and dragging or dropping items.
class RowListView : public QListView
{
    Q_OBJECT

  public:
    explicit RowListView(QWidget *parent = nullptr);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;
    void reset() override;
    void setRootIndex(const QModelIndex &index) override;
    /// Tells a screen reader that the current entry has the focus, as a move
    /// to it would; for a key that chose the entry that was already current.
    void announceCurrent();

  protected:
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void verticalScrollbarValueChanged(int value) override;
    void horizontalScrollbarValueChanged(int value) override;

    /// The size every row has, asked of \a sample (the last row) after each
    /// layout: by default the delegate's size hint.
    virtual QSize rowSizeHint(const QStyleOptionViewItem &option, const QModelIndex &sample) const;
    /// Makes the next use of the rows' size ask rowSizeHint() again.
    void invalidateRowSize() { rowSize_ = QSize(); }
    int rows() const;
    QSize rowSize() const;
    QModelIndex rowIndex(int row) const;
    /// The row under the mouse, as the view draws it.
    QModelIndex hoverIndex() const { return hover_; }
    /// The child a screen reader knows the item of \a index by, in the
    /// accessibility events: Qt's list interface counts every cell of the
    /// model row by row.
    virtual int accessibleChild(const QModelIndex &index) const;

  private:
    // The rows from first to last, both included; empty when last < first.
    struct RowSpan {
        int first = 0;
        int last = -1;
        bool isEmpty() const { return last < first; }
    };

    int contentsWidth() const;
    bool hasRect(const QModelIndex &index) const;
    QRect itemRect(int row) const;
    QRect cellRect(const QModelIndex &index) const;
    QRect toViewport(const QRect &rect) const;
    RowSpan rowsIn(const QRect &area, bool layoutFirst = true) const;
    QModelIndex closestIndex(const QRect &target, const QModelIndexList &candidates) const;
    QModelIndexList movableIndexes(const RowSpan &span, const QModelIndex &current) const;
    QItemSelection selectionIn(const QRect &rect) const;
    void hoverAt(const QPoint &point);
    bool scrolledWithoutMouse(const QScrollBar *bar, int value);

    // The size hint of one row, asked again after every layout as QListView
    // asks; invalid until then.
    mutable QSize rowSize_;
    // The row under the mouse as QAbstractItemView tracks it for its own
    // drawing, which a subclass cannot read.
    QPersistentModelIndex hover_;
};
