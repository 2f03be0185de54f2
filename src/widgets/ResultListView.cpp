// ResultListView: a flat list of rows in columns, as a QTreeView without
// branches shows a model of uniform rows, keeping nothing per row.
//
// The file's divisions:
//   - the model and its rows: setModel, setRootIndex, the rows put in and
//     taken out, layout and reset
//   - columns: their widths and places, the cell at a point
//   - geometry: rectangles, size hints, the row at a height, scroll bars
//   - scrolling and keys: scrollTo, moveCursor
//   - mouse, events and painting
#include "ResultListView.h"

#include "RowsAccessible.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

// Each member below gives what QTreeView gives for a flat model with uniform
// row heights, without branches (no root decoration), spanning or editors,
// its columns being the sections of its header. The tests hold the view
// against a real QTreeView set up so.

ResultListView::ResultListView(QWidget *parent)
    : RowListView(parent), header_(new QHeaderView(Qt::Horizontal, this))
{
    setUniformItemSizes(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    // Qt's list interface would count each row's cells as items of their own.
    rowsaccessible::describeByRows(this, rowsaccessible::Press::Opens);
    // QTreeView's own header.
    header_->setSectionsMovable(true);
    header_->setFirstSectionMovable(false);
    header_->setStretchLastSection(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A row is as wide as the header is long.
    auto relayout = [this] {
        invalidateRowSize();
        redrawAtLayout_ = true;
        scheduleDelayedItemsLayout();
    };
    connect(header_, &QHeaderView::sectionResized, this, relayout);
    connect(header_, &QHeaderView::sectionCountChanged, this, relayout);
    connect(header_, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
    connect(header_, &QHeaderView::sectionHandleDoubleClicked, this,
            &ResultListView::resizeColumnToContents);
    connect(header_, &QHeaderView::geometriesChanged, this, &ResultListView::updateGeometries);
}

void ResultListView::setModel(QAbstractItemModel *model)
{
    RowListView::setModel(model);
    header_->setModel(model);
    if (model) {
        // Rows that change places change the screen.
        auto redraw = [this] { redrawAtLayout_ = true; };
        connect(model, &QAbstractItemModel::layoutChanged, this, redraw);
        connect(model, &QAbstractItemModel::rowsMoved, this, redraw);
    }
}

void ResultListView::setRootIndex(const QModelIndex &index)
{
    redrawAtLayout_ = true;
    RowListView::setRootIndex(index);
}

void ResultListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // Rows that come below the last one on the screen, as a search's parts
    // do, change only the scroll bar.
    const int n = rows() - (end - start + 1);
    if (parent == rootIndex() && n > 0 && start >= n && rowSize().height() > 0 &&
        start > rowAtCoordinate(viewport()->height())) {
        if (!appendedBelow_)
            sizeAtAppend_ = rowSize();
        appendedBelow_ = true;
    } else {
        redrawAtLayout_ = true;
    }
    RowListView::rowsInserted(parent, start, end);
}

void ResultListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    redrawAtLayout_ = true;
    RowListView::rowsAboutToBeRemoved(parent, start, end);
}

void ResultListView::doItemsLayout()
{
    const bool quiet = appendedBelow_ && !redrawAtLayout_;
    appendedBelow_ = false;
    redrawAtLayout_ = false;
    if (!quiet) {
        RowListView::doItemsLayout();
        return;
    }
    // RowListView's layout without drawing every row again: a part of a
    // million results would cost a screenful of rows drawn each time.
    const State oldState = state();
    setState(ExpandingState);
    invalidateRowSize();
    updateGeometries();
    setState(oldState);
    if (rowSize() != sizeAtAppend_)
        viewport()->update();
}

void ResultListView::reset()
{
    redrawAtLayout_ = true;
    RowListView::reset();
    // A new list: the focus goes back to the first column, where the window
    // puts the current row.
    focusColumn_ = header_->logicalIndex(0) < 0 ? 0 : header_->logicalIndex(0);
}

void ResultListView::setColumnWidth(int column, int width)
{
    header_->resizeSection(column, width);
}

int ResultListView::columnWidth(int column) const
{
    return header_->sectionSize(column);
}

int ResultListView::columnViewportPosition(int column) const
{
    return header_->sectionViewportPosition(column);
}

QModelIndex ResultListView::cellAt(const QPoint &point) const
{
    const QModelIndex row = indexAt(point);
    const int column = header_->logicalIndexAt(point.x());
    if (!row.isValid() || column < 0)
        return {};
    return model()->index(row.row(), column, rootIndex());
}

QRect ResultListView::visualRect(const QModelIndex &index) const
{
    // The list's own column stands for the whole row (what a change of the
    // current row or the selection repaints); another column for its cell.
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() == modelColumn())
        return RowListView::visualRect(index);
    const QRect row = RowListView::visualRect(rowIndex(index.row()));
    if (!row.isValid() || header_->isSectionHidden(index.column()))
        return {};
    return QRect(columnViewportPosition(index.column()), row.y(), columnWidth(index.column()),
                 row.height());
}

QSize ResultListView::rowSizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &sample) const
{
    // The tallest of the row's cells, as QTreeView measures its rows.
    QStyleOptionViewItem cell = option;
    cell.rect.setWidth(-1);
    int height = -1;
    const int columns = model()->columnCount(rootIndex());
    for (int column = 0; column < columns; ++column) {
        if (header_->isSectionHidden(column))
            continue;
        const QModelIndex index = model()->index(sample.row(), column, rootIndex());
        if (const QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
            height = std::max(height, delegate->sizeHint(cell, index).height());
    }
    return QSize(header_->length(), height);
}

int ResultListView::sizeHintForColumn(int column) const
{
    // The rows on the screen, not every row: a million would take seconds.
    const int n = rows();
    const int h = rowSize().height();
    if (n <= 0 || h <= 0)
        return -1;
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int first = std::clamp(rowAtCoordinate(0), 0, n - 1);
    const int last = std::clamp(rowAtCoordinate(viewport()->height() - 1), first, n - 1);
    int width = 0;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        if (const QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
            width = std::max(width, delegate->sizeHint(option, index).width());
    }
    return width;
}

void ResultListView::resizeColumnToContents(int column)
{
    const int contents = sizeHintForColumn(column);
    const int title = header_->isHidden() ? 0 : header_->sectionSizeHint(column);
    header_->resizeSection(column, std::max(contents, title));
}

// The row at \a y of the viewport (unbounded), as QTreeView's arithmetic
// for uniform rows finds it.
int ResultListView::rowAtCoordinate(int y) const
{
    const int h = rowSize().height();
    if (h <= 0)
        return -1;
    const int value = verticalScrollBar()->value();
    if (verticalScrollMode() == ScrollPerPixel)
        return (y + value) / h;
    if (y < 0)
        y -= h - 1;
    return value + y / h;
}

void ResultListView::updateGeometries()
{
    // QTreeView's guard: placing the header resizes the viewport, which
    // comes back here.
    if (inGeometries_)
        return;
    inGeometries_ = true;
    int height = 0;
    if (!header_->isHidden()) {
        height = std::max(header_->minimumHeight(), header_->sizeHint().height());
        height = std::min(height, header_->maximumHeight());
    }
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - height, area.width(), height);
    QMetaObject::invokeMethod(header_, "updateGeometries");

    RowListView::updateGeometries();

    // The scroll bars as QTreeView sets them.
    QScrollBar *vbar = verticalScrollBar();
    QScrollBar *hbar = horizontalScrollBar();
    QSize viewportSize = viewport()->size();
    const int n = rows();
    const int h = n > 0 ? rowSize().height() : 0;
    int rowsInViewport = h > 0 ? viewportSize.height() / h : n;
    if (verticalScrollMode() == ScrollPerItem) {
        if (n > 0)
            rowsInViewport = std::max(1, rowsInViewport);
        vbar->setRange(0, n - rowsInViewport);
        vbar->setPageStep(rowsInViewport);
        vbar->setSingleStep(1);
    } else {
        vbar->setRange(0, h * n - viewportSize.height());
        vbar->setPageStep(viewportSize.height());
        vbar->setSingleStep(std::max(viewportSize.height() / (rowsInViewport + 1), 2));
    }
    const int columns = header_->count();
    int columnsInViewport = 0;
    for (int width = 0, visual = columns - 1; visual >= 0; --visual) {
        width += header_->sectionSize(header_->logicalIndex(visual));
        if (width > viewportSize.width())
            break;
        ++columnsInViewport;
    }
    if (columns > 0)
        columnsInViewport = std::max(1, columnsInViewport);
    if (horizontalScrollMode() == ScrollPerItem) {
        hbar->setRange(0, columns - columnsInViewport);
        hbar->setPageStep(columnsInViewport);
        hbar->setSingleStep(1);
    } else {
        const int length = header_->length();
        const QSize most = maximumViewportSize();
        if (most.width() >= length && vbar->maximum() <= 0)
            viewportSize = most;
        hbar->setPageStep(viewportSize.width());
        hbar->setRange(0, std::max(length - viewportSize.width(), 0));
        hbar->setSingleStep(std::max(viewportSize.width() / (columnsInViewport + 1), 2));
    }
    inGeometries_ = false;
}

void ResultListView::scrollContentsBy(int dx, int dy)
{
    if (dx != 0)
        header_->setOffset(horizontalOffset());
    RowListView::scrollContentsBy(dx, dy);
}

void ResultListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    executeDelayedItemsLayout();
    const int h = rowSize().height();
    if (h <= 0)
        return;
    int row = index.row();
    // The list's column stands for the row; sideways, the focus's cell is
    // the one to show, as QTreeView's current index is that cell.
    const int column = index.column() == modelColumn() ? focusColumn_ : index.column();
    const QRect area = viewport()->rect();
    QScrollBar *vbar = verticalScrollBar();
    if (verticalScrollMode() == ScrollPerItem) {
        const int top = vbar->value();
        const int bottom = top + vbar->pageStep();
        if (hint == EnsureVisible && row >= top && row < bottom) {
            // in view already
        } else if (hint == PositionAtTop || (hint == EnsureVisible && row < top)) {
            vbar->setValue(row);
        } else {
            // Up from the row while the rows above it still fit.
            int y = hint == PositionAtCenter ? area.height() / 2 + h - 1 : area.height();
            if (y > h) {
                while (row >= 0) {
                    y -= h;
                    if (y < 0) {
                        ++row;
                        break;
                    }
                    --row;
                }
            }
            vbar->setValue(row);
        }
    } else {
        const QRect rect(columnViewportPosition(column), row * h - vbar->value(),
                         columnWidth(column), h);
        if (rect.isEmpty()) {
            // nothing to show
        } else if (hint == EnsureVisible && area.contains(rect)) {
            viewport()->update(rect);
        } else {
            const bool above =
                hint == EnsureVisible && (rect.top() < area.top() || area.height() < rect.height());
            const bool below = hint == EnsureVisible && rect.bottom() > area.bottom() &&
                               rect.height() < area.height();
            int value = vbar->value();
            if (hint == PositionAtTop || above)
                value += rect.top();
            else if (hint == PositionAtBottom || below)
                value += rect.bottom() - area.height();
            else if (hint == PositionAtCenter)
                value += rect.top() - ((area.height() - rect.height()) / 2);
            vbar->setValue(value);
        }
    }
    const int viewportWidth = viewport()->width();
    const int offset = header_->offset();
    const int position = header_->sectionPosition(column);
    const int width = header_->sectionSize(column);
    QScrollBar *hbar = horizontalScrollBar();
    if (hint == PositionAtCenter)
        hbar->setValue(position - ((viewportWidth - width) / 2));
    else if (position - offset < 0 || width > viewportWidth)
        hbar->setValue(position);
    else if (position - offset + width > viewportWidth)
        hbar->setValue(position - viewportWidth + width);
}

QModelIndex ResultListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const int n = rows();
    if (!current.isValid() || n <= 0)
        return RowListView::moveCursor(cursorAction, modifiers);
    if (isRightToLeft()) {
        if (cursorAction == MoveLeft)
            cursorAction = MoveRight;
        else if (cursorAction == MoveRight)
            cursorAction = MoveLeft;
    }
    auto passedBy = [&](int row) {
        return row >= 0 && row < n && !(rowIndex(row).flags() & Qt::ItemIsEnabled);
    };
    const int h = rowSize().height();
    const int y = verticalScrollMode() == ScrollPerPixel
                      ? current.row() * h - verticalScrollBar()->value()
                      : h * (current.row() - verticalScrollBar()->value());
    switch (cursorAction) {
    case MoveLeft:
    case MoveRight: {
        // Whole rows are chosen: the keys scroll sideways.
        QScrollBar *bar = horizontalScrollBar();
        const int step = cursorAction == MoveLeft ? -bar->singleStep() : bar->singleStep();
        bar->setValue(bar->value() + step);
        updateGeometries();
        viewport()->update();
        return current;
    }
    case MovePageUp: {
        int row = rowAtCoordinate(y - viewport()->height());
        if (row >= n)
            row = -1;
        while (passedBy(row))
            --row;
        if (row < 0)
            row = 0;
        while (passedBy(row))
            ++row;
        return rowIndex(row >= n ? 0 : row);
    }
    case MovePageDown: {
        int row = rowAtCoordinate(y + viewport()->height());
        if (row < 0 || row >= n)
            row = -1;
        while (passedBy(row))
            ++row;
        if (row < 0 || row >= n)
            row = n - 1;
        while (passedBy(row))
            --row;
        return rowIndex(row < 0 ? n - 1 : row);
    }
    default:
        return RowListView::moveCursor(cursorAction, modifiers);
    }
}

void ResultListView::mousePressEvent(QMouseEvent *event)
{
    // The focus moves to the cell pressed, as it moves to QTreeView's
    // current index; the current row is the list's.
    const QModelIndex cell = cellAt(event->position().toPoint());
    if (cell.isValid())
        focusColumn_ = cell.column();
    RowListView::mousePressEvent(event);
}

void ResultListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click presses too.
    const QModelIndex cell = cellAt(event->position().toPoint());
    if (cell.isValid())
        focusColumn_ = cell.column();
    RowListView::mouseDoubleClickEvent(event);
}

bool ResultListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
    case QEvent::QueryWhatsThis:
    case QEvent::WhatsThis: {
        // The help of the cell under the mouse, not of the row's first.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = cellAt(help->pos());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
        if (!delegate)
            return false;
        return delegate->helpEvent(help, this, option, index);
    }
    default:
        return RowListView::viewportEvent(event);
    }
}

void ResultListView::paintEvent(QPaintEvent *event)
{
    const int n = rows();
    const int h = n > 0 ? rowSize().height() : 0;
    if (n <= 0 || h <= 0 || header_->count() == 0)
        return;
    QStyleOptionViewItem option;
    // QTreeView's: without QListView's icon size.
    QAbstractItemView::initViewItemOption(&option);
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const bool alternate = alternatingRowColors();
    const QModelIndex current = currentIndex();
    const QModelIndex hover = hoverIndex();
    const bool focus = hasFocus() && current.isValid();
    const bool wholeRows = selectionBehavior() == SelectRows;
    const QItemSelectionModel *selections = selectionModel();

    // The shown columns in the header's order, each with its place in the
    // row for the style (QTreeView's first column stays the beginning).
    struct Column {
        int logical;
        QStyleOptionViewItem::ViewItemPosition position;
    };
    std::vector<int> shown;
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(logical))
            shown.push_back(logical);
    }
    const int treeColumn = header_->logicalIndex(0);
    std::vector<Column> columns;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const int logical = shown[k];
        const int next = k + 1 < shown.size() ? shown[k + 1] : -1;
        const int previous = k > 0 ? shown[k - 1] : -1;
        const int x = columnViewportPosition(logical);
        if (x > area.right() || x + columnWidth(logical) <= area.left())
            continue;
        QStyleOptionViewItem::ViewItemPosition position;
        if (header_->count() == 1 || (next == 0 && previous == -1) || (logical == 0 && next == -1))
            position = QStyleOptionViewItem::OnlyOne;
        else if (logical == treeColumn || (next != 0 && previous == -1))
            position = QStyleOptionViewItem::Beginning;
        else if (next == 0 || next == -1)
            position = QStyleOptionViewItem::End;
        else
            position = QStyleOptionViewItem::Middle;
        columns.push_back({logical, position});
    }

    const int first = std::max(0, rowAtCoordinate(area.top()));
    const int last = std::min(n - 1, rowAtCoordinate(area.bottom()));
    const int top = rowAtCoordinate(0);
    for (int row = first; row <= last; ++row) {
        const int y = verticalScrollMode() == ScrollPerPixel
                          ? row * h - verticalScrollBar()->value()
                          : h * (row - top);
        const bool hoverRow = wholeRows && hover.isValid() && hover.row() == row;
        for (const Column &column : columns) {
            const QModelIndex index = model()->index(row, column.logical, rootIndex());
            if (!index.isValid())
                continue;
            QStyleOptionViewItem opt = option;
            // QTreeView's sign to the style that the selection fills the
            // whole cell, as whole rows are chosen.
            opt.showDecorationSelected = wholeRows || option.showDecorationSelected;
            opt.state = state;
            opt.viewItemPosition = column.position;
            if (selections && selections->isSelected(index))
                opt.state |= QStyle::State_Selected;
            if (focus && row == current.row() && column.logical == focusColumn_)
                opt.state |= QStyle::State_HasFocus;
            opt.state.setFlag(QStyle::State_MouseOver, hoverRow || index == hover);
            if (enabled) {
                QPalette::ColorGroup group;
                if (!(index.flags() & Qt::ItemIsEnabled)) {
                    opt.state &= ~QStyle::State_Enabled;
                    group = QPalette::Disabled;
                } else if (opt.state & QStyle::State_Active) {
                    group = QPalette::Active;
                } else {
                    group = QPalette::Inactive;
                }
                opt.palette.setCurrentColorGroup(group);
            }
            if (alternate)
                opt.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
            // The cell's own background, not the selection's: the delegate
            // draws that.
            const QStyle::State oldState = opt.state;
            opt.state &= ~QStyle::State_Selected;
            opt.rect.setRect(columnViewportPosition(column.logical), y, columnWidth(column.logical),
                             h);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, &painter, this);
            opt.state = oldState;
            itemDelegateForIndex(index)->paint(&painter, opt, index);
        }
    }

    // Below the last row, the alternating colours go on where the style
    // wants them to.
    int y = (last + 1 - top) * h;
    if (verticalScrollMode() == ScrollPerPixel)
        y = (last + 1) * h - verticalScrollBar()->value();
    if (alternate && y <= area.bottom() &&
        style()->styleHint(QStyle::SH_ItemView_PaintAlternatingRowColorsForEmptyArea, &option,
                           this)) {
        for (int row = last + 1; y <= area.bottom(); ++row, y += h) {
            option.rect.setRect(0, y, viewport()->width(), h);
            option.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
        }
    }
}

int ResultListView::accessibleChild(const QModelIndex &index) const
{
    // One item a row (see RowsAccessible).
    return index.row();
}
