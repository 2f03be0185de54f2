// RowListView: a QListView in list mode over rows of one size, which keeps
// nothing per row.
//
// The file's divisions:
//   - rows: their count, index and size, the child a screen reader knows
//   - geometry: rectangles in the contents and in the viewport, the rows in
//     an area, the item at a point, offsets
//   - the model: layout, reset, rows put in and taken out, scroll bars
//   - scrolling and keys: scrollTo, the closest row, moveCursor
//   - selection: by rectangle, its region
//   - painting, hovering and events
//   - the current row: announced to screen readers, selection changes
#include "RowListView.h"

#include "SliderScrollBar.h"

#include <QAbstractItemDelegate>
#include <QAccessible>
#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStylePainter>

#include <algorithm>
#include <climits>

// Each member below gives what QListView's own gives in list mode, top to
// bottom, without spacing, grid or wrapping, when every row has one size: its
// layout puts row r at the top r * h of a column as wide as the viewport, and
// its per-item scroll bar counts rows. The comments name the QListView
// behaviour kept where it is not obvious; the tests hold each against a real
// QListView.

RowListView::RowListView(QWidget *parent) : QListView(parent)
{
    // A key that moves the list far moves the slider: only its places are
    // redrawn. Qt's own bar went with its connections to the view's
    // handlers, which the new one gets again.
    auto *bar = new SliderScrollBar(Qt::Vertical, this);
    setVerticalScrollBar(bar);
    connect(bar, &QScrollBar::actionTriggered, this, &RowListView::verticalScrollbarAction);
    connect(bar, &QScrollBar::valueChanged, this, &RowListView::verticalScrollbarValueChanged);
}

int RowListView::rows() const
{
    const QAbstractItemModel *m = model();
    if (!m || m->columnCount(rootIndex()) <= 0)
        return 0;
    return m->rowCount(rootIndex());
}

QModelIndex RowListView::rowIndex(int row) const
{
    return model() ? model()->index(row, modelColumn(), rootIndex()) : QModelIndex();
}

QSize RowListView::rowSize() const
{
    if (!rowSize_.isValid()) {
        const int n = rows();
        if (n <= 0)
            return {};
        // The last row, as QListView samples it for uniform item sizes.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        rowSize_ = rowSizeHint(option, rowIndex(n - 1));
    }
    return rowSize_;
}

QSize RowListView::rowSizeHint(const QStyleOptionViewItem &option, const QModelIndex &sample) const
{
    const QAbstractItemDelegate *delegate = itemDelegateForIndex(sample);
    return delegate ? delegate->sizeHint(option, sample) : QSize();
}

// Over a model of several columns a row's number alone names another cell.
int RowListView::accessibleChild(const QModelIndex &index) const
{
    const int columns = model() ? std::max(1, model()->columnCount(rootIndex())) : 1;
    return index.row() * columns + index.column();
}

int RowListView::contentsWidth() const
{
    // QListView fits its contents to the viewport when it has no horizontal
    // scroll bar, and else makes them as wide as a row's size hint.
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        return viewport()->width();
    return std::max(0, rowSize().width());
}

bool RowListView::hasRect(const QModelIndex &index) const
{
    return index.isValid() && index.model() == model() && index.parent() == rootIndex() &&
           index.column() == modelColumn();
}

QRect RowListView::itemRect(int row) const
{
    const QSize size = rowSize();
    return QRect(0, row * size.height(), std::max(size.width(), viewport()->width()),
                 size.height());
}

// QListView::rectForIndex: the item's rectangle in the contents, mirrored
// right to left.
QRect RowListView::cellRect(const QModelIndex &index) const
{
    if (!hasRect(index))
        return {};
    const_cast<RowListView *>(this)->executeDelayedItemsLayout();
    QRect rect = itemRect(index.row());
    if (isRightToLeft())
        rect.moveLeft(std::max(viewport()->width(), contentsWidth()) - rect.x() - rect.width());
    return rect;
}

// A row in the contents as the viewport shows it: always from the left edge
// and at least as wide as the viewport.
QRect RowListView::toViewport(const QRect &rect) const
{
    if (!rect.isValid())
        return rect;
    QRect result = rect;
    result.setLeft(0);
    result.setWidth(std::max(rect.width(), std::max(contentsWidth(), viewport()->width())));
    return result.translated(-horizontalOffset(), -verticalOffset());
}

QRect RowListView::visualRect(const QModelIndex &index) const
{
    return toViewport(cellRect(index));
}

// QListView's intersectingSet: the rows whose top lies between the area's top
// and bottom, starting with the row the area's top is in. So a point just
// below the last row still meets it, as in QListView (a click there selects
// it; indexAt() says no row is there).
RowListView::RowSpan RowListView::rowsIn(const QRect &area, bool layoutFirst) const
{
    if (layoutFirst)
        const_cast<RowListView *>(this)->executeDelayedItemsLayout();
    QRect a = area.normalized();
    if (isRightToLeft())
        a.moveLeft(std::max(viewport()->width(), contentsWidth()) - a.x() - a.width());
    const int n = rows();
    const int h = rowSize().height();
    if (n <= 0 || h <= 0 || a.right() < 0 || qint64(n) * h < a.top())
        return {};
    RowSpan span;
    span.first = a.top() < 0 ? 0 : int(std::min<qint64>(a.top() / h, n - 1));
    span.last = a.bottom() < 0 ? -1 : int(std::min<qint64>(a.bottom() / h, n - 1));
    return span;
}

QModelIndex RowListView::indexAt(const QPoint &point) const
{
    const RowSpan span =
        rowsIn(QRect(point.x() + horizontalOffset(), point.y() + verticalOffset(), 1, 1));
    const QModelIndex index = span.isEmpty() ? QModelIndex() : rowIndex(span.last);
    if (index.isValid() && visualRect(index).contains(point))
        return index;
    return {};
}

int RowListView::horizontalOffset() const
{
    const QScrollBar *bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

int RowListView::verticalOffset() const
{
    const int value = verticalScrollBar()->value();
    if (verticalScrollMode() == ScrollPerItem && rows() > 0)
        return value * rowSize().height();
    return value;
}

void RowListView::doItemsLayout()
{
    // As QListView does: a scroll bar shown meanwhile resizes the viewport,
    // which must not start another layout. The row's size is asked again.
    const State oldState = state();
    setState(ExpandingState);
    rowSize_ = QSize();
    QAbstractItemView::doItemsLayout();
    setState(oldState);
}

void RowListView::reset()
{
    QListView::reset();
    rowSize_ = QSize();
}

void RowListView::setRootIndex(const QModelIndex &index)
{
    QListView::setRootIndex(index);
    rowSize_ = QSize();
}

void RowListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    rowSize_ = QSize();
}

void RowListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    rowSize_ = QSize();
}

void RowListView::updateGeometries()
{
    QScrollBar *hbar = horizontalScrollBar();
    QScrollBar *vbar = verticalScrollBar();
    const int n = rows();
    if (geometry().isEmpty() || n <= 0) {
        hbar->setRange(0, 0);
        vbar->setRange(0, 0);
    } else {
        const QSize step = rowSize();
        const QSize contents(contentsWidth(), n * step.height());
        const QSize viewportSize = contentsRect().marginsRemoved(viewportMargins()).size();
        // Without this, two scroll bars as needed could show and hide each
        // other for ever (QListView's guard).
        const bool bothAsNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                                  horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;

        hbar->setSingleStep(step.width());
        hbar->setPageStep(viewport()->width());
        const bool tall = contents.height() > viewportSize.height();
        const bool wide = contents.width() > viewportSize.width() - (tall ? vbar->width() : 0);
        if (bothAsNeeded && !wide)
            hbar->setRange(0, 0);
        else
            hbar->setRange(0, contents.width() - viewport()->width());

        if (verticalScrollMode() == ScrollPerItem) {
            // One step a row. A page is the rows the viewport holds whole
            // (all of them, and one more, when the list fits).
            const int length = viewport()->height();
            int pageSteps = n + 1;
            if (contents.height() > length) {
                if (uniformItemSizes())
                    pageSteps = step.height() > 0 ? length / step.height() : 0;
                else
                    pageSteps =
                        step.height() > 0 ? std::max(1, std::min(n, length / step.height())) : n;
            }
            vbar->setSingleStep(1);
            vbar->setPageStep(pageSteps);
            vbar->setRange(0, n - pageSteps);
        } else {
            vbar->setSingleStep(step.height());
            vbar->setPageStep(viewport()->height());
            const bool widePixels = contents.width() > viewportSize.width();
            const bool tallPixels =
                contents.height() > viewportSize.height() - (widePixels ? hbar->height() : 0);
            if (bothAsNeeded && !tallPixels)
                vbar->setRange(0, 0);
            else
                vbar->setRange(0, contents.height() - viewport()->height());
        }
    }

    QAbstractItemView::updateGeometries();

    // The contents are as wide as the viewport when nothing scrolls sideways.
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        hbar->setRange(0, 0);
}

void RowListView::scrollContentsBy(int dx, int dy)
{
    // QListView's own stops a pending scroll to a clicked row (the user
    // scrolled instead); with no layout of its own it moves nothing more.
    QListView::scrollContentsBy(0, 0);
    const int n = rows();
    if (n <= 0)
        return;
    if (verticalScrollMode() == ScrollPerItem && dy != 0) {
        // dy counts rows; the bar's value is already the new one.
        const int current = std::clamp(verticalScrollBar()->value(), 0, n);
        const int previous = std::clamp(current + dy, 0, n);
        dy = (previous - current) * rowSize().height();
    }
    if (isRightToLeft())
        dx = -dx;
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
}

void RowListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    QScrollBar *vbar = verticalScrollBar();
    int value = vbar->value();
    if (verticalScrollMode() == ScrollPerItem) {
        value = std::clamp(value, 0, std::max(0, rows()));
        if (above)
            hint = PositionAtTop;
        else if (below)
            hint = PositionAtBottom;
        if (hint != EnsureVisible) {
            // The rows that fit in the viewport with this one at the bottom.
            const int row = index.row();
            const int h = rowSize().height();
            int top = row;
            while (top > 0 && (row - (top - 1)) * h + rect.height() <= area.height())
                --top;
            const int fitting = row - top + 1;
            if (hint == PositionAtTop)
                value = row;
            else if (hint == PositionAtBottom)
                value = row - fitting + 1;
            else if (hint == PositionAtCenter)
                value = row - fitting / 2;
        }
    } else if (hint == PositionAtTop || above) {
        value += rect.top();
    } else if (hint == PositionAtBottom || below) {
        value += std::min(rect.top(), rect.bottom() - area.height() + 1);
    } else if (hint == PositionAtCenter) {
        value += rect.top() - (area.height() - rect.height()) / 2;
    }
    vbar->setValue(value);
}

QModelIndex RowListView::closestIndex(const QRect &target, const QModelIndexList &candidates) const
{
    int shortest = INT_MAX;
    QModelIndex closest;
    for (const QModelIndex &index : candidates) {
        if (!index.isValid())
            continue;
        const QRect rect = itemRect(index.row());
        int distance = 0;
        if ((target.center().x() >= rect.x() && target.center().x() < rect.right()) ||
            (rect.center().x() >= target.x() && rect.center().x() < target.right()))
            distance = std::abs(rect.center().y() - target.center().y());
        else if ((target.center().y() >= rect.y() && target.center().y() < rect.bottom()) ||
                 (rect.center().y() >= target.y() && rect.center().y() < target.bottom()))
            distance = std::abs(rect.center().x() - target.center().x());
        else
            distance = (rect.center() - target.center()).manhattanLength();
        if (distance < shortest) {
            shortest = distance;
            closest = index;
        }
    }
    return closest;
}

// The rows of \a span as indexes, without \a current and disabled ones when
// \a current is valid. A span here is a row or two: the keys look one row's
// height at a time.
QModelIndexList RowListView::movableIndexes(const RowSpan &span, const QModelIndex &current) const
{
    QModelIndexList indexes;
    for (int row = span.first; row <= span.last; ++row) {
        const QModelIndex index = rowIndex(row);
        if (current.isValid() && (index == current || !(index.flags() & Qt::ItemIsEnabled)))
            continue;
        indexes.append(index);
    }
    return indexes;
}

QModelIndex RowListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QAbstractItemModel *m = model();
    if (!m)
        return {};
    const int rowCount = m->rowCount(rootIndex());
    auto unavailable = [this](int row) { return !(rowIndex(row).flags() & Qt::ItemIsEnabled); };

    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        int row = 0;
        while (row < rowCount && unavailable(row))
            ++row;
        return row < rowCount ? rowIndex(row) : QModelIndex();
    }
    if (cursorAction == MoveUp || cursorAction == MovePrevious) {
        int row = current.row() - 1;
        while (row >= 0 && unavailable(row))
            --row;
        return row >= 0 ? rowIndex(row) : current;
    }
    if (cursorAction == MoveDown || cursorAction == MoveNext) {
        int row = current.row() + 1;
        while (row < rowCount && unavailable(row))
            ++row;
        return row < rowCount ? rowIndex(row) : current;
    }

    const QRect initialRect = cellRect(current);
    QRect rect = initialRect;
    if (rect.isEmpty())
        return rowIndex(0);
    const QSize contents(contentsWidth(), rows() * rowSize().height());
    const int viewportHeight = viewport()->height();
    QModelIndexList candidates;

    switch (cursorAction) {
    case MoveLeft:
        while (candidates.isEmpty()) {
            rect.translate(-rect.width(), 0);
            if (rect.right() <= 0)
                return current;
            if (rect.left() < 0)
                rect.setLeft(0);
            candidates = movableIndexes(rowsIn(rect), current);
        }
        return closestIndex(initialRect, candidates);
    case MoveRight:
        while (candidates.isEmpty()) {
            rect.translate(rect.width(), 0);
            if (rect.left() >= contents.width())
                return current;
            if (rect.right() > contents.width())
                rect.setRight(contents.width());
            candidates = movableIndexes(rowsIn(rect), current);
        }
        return closestIndex(initialRect, candidates);
    case MovePageUp: {
        // QListView's walk, a pixel at a time, to the row a page above that
        // still shares the screen with this one.
        if (rect.height() >= viewportHeight)
            return moveCursor(MoveUp, modifiers);
        rect.moveTop(rect.top() - viewportHeight + 1);
        if (rect.top() < rect.height()) {
            rect.setTop(0);
            rect.setBottom(1);
        }
        QModelIndex found = current;
        while (candidates.isEmpty() ||
               cellRect(found).top() <= cellRect(current).bottom() - viewportHeight ||
               rect.top() <= 0) {
            rect.translate(0, 1);
            if (rect.bottom() <= 0)
                return current;
            candidates = movableIndexes(rowsIn(rect), QModelIndex());
            found = closestIndex(initialRect, candidates);
        }
        return found;
    }
    case MovePageDown: {
        if (rect.height() >= viewportHeight)
            return moveCursor(MoveDown, modifiers);
        rect.moveTop(rect.top() + viewportHeight - 1);
        if (rect.bottom() > contents.height() - rect.height()) {
            rect.setTop(contents.height() - 1);
            rect.setBottom(contents.height());
        }
        QModelIndex found = current;
        while (candidates.isEmpty() ||
               cellRect(found).bottom() >= viewportHeight + cellRect(current).top() ||
               rect.bottom() > contents.height()) {
            rect.translate(0, -1);
            if (rect.top() >= contents.height())
                return current;
            candidates = movableIndexes(rowsIn(rect), QModelIndex());
            found = closestIndex(initialRect, candidates);
        }
        return found;
    }
    case MoveHome:
        return rowIndex(0);
    case MoveEnd:
        return rowIndex(rows() - 1);
    default:
        return current;
    }
}

QItemSelection RowListView::selectionIn(const QRect &rect) const
{
    QItemSelection selection;
    const RowSpan span = rowsIn(rect);
    if (!span.isEmpty())
        selection.select(rowIndex(span.first), rowIndex(span.last));
    return selection;
}

void RowListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QPoint offset(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    if (rect.width() == 1 && rect.height() == 1) {
        // A click: the row under it.
        const RowSpan span = rowsIn(rect.translated(offset));
        const QModelIndex index = span.isEmpty() ? QModelIndex() : rowIndex(span.last);
        if (index.isValid() && (index.flags() & Qt::ItemIsEnabled))
            selection.select(index, index);
    } else if (state() == DragSelectingState) {
        selection = selectionIn(rect.translated(offset));
    } else {
        // From the row at one corner to the row at the other.
        const RowSpan topLeft = rowsIn(QRect(rect.topLeft() + offset, QSize(1, 1)));
        const RowSpan bottomRight = rowsIn(QRect(rect.bottomRight() + offset, QSize(1, 1)));
        const QModelIndex tl = topLeft.isEmpty() ? QModelIndex() : rowIndex(topLeft.last);
        const QModelIndex br = bottomRight.isEmpty() ? QModelIndex() : rowIndex(bottomRight.last);
        if (tl.isValid() && br.isValid() && (tl.flags() & Qt::ItemIsEnabled) &&
            (br.flags() & Qt::ItemIsEnabled)) {
            QRect first = cellRect(tl);
            QRect last = cellRect(br);
            if (first.bottom() < last.top())
                first.setBottom(last.top() - 1);
            else
                last.setBottom(first.top() - 1);
            selection.merge(selectionIn(first), QItemSelectionModel::Select);
            selection.merge(selectionIn(last), QItemSelectionModel::Select);
        }
    }
    selectionModel()->select(selection, command);
}

QRegion RowListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect viewportRect = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid())
            continue;
        const QModelIndex parent = range.topLeft().parent();
        if (parent != rootIndex())
            continue;
        const QModelIndex top = model()->index(range.topLeft().row(), modelColumn(), parent);
        const QModelIndex bottom = model()->index(range.bottomRight().row(), modelColumn(), parent);
        const QRect rect(visualRect(top).topLeft(), visualRect(bottom).bottomRight());
        if (viewportRect.intersects(rect))
            region += rect;
    }
    return region;
}

void RowListView::paintEvent(QPaintEvent *event)
{
    if (!itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStylePainter painter(viewport());

    // No layout is run from here, as QListView runs none while it draws.
    const RowSpan span =
        rowsIn(event->rect().translated(horizontalOffset(), verticalOffset()), false);
    const QModelIndex current = currentIndex();
    const QModelIndex hover = hover_;
    const QItemSelectionModel *selections = selectionModel();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const bool alternate = alternatingRowColors();
    const QStyle::State state = option.state;
    const State viewState = this->state();
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const int maxWidth = std::max(viewport()->width(), contentsWidth());

    for (int row = span.first; row <= span.last; ++row) {
        const QModelIndex index = rowIndex(row);
        if (!index.isValid())
            continue;
        option.rect = toViewport(itemRect(row));
        option.rect.setWidth(std::min(maxWidth, option.rect.width()));
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            QPalette::ColorGroup group = QPalette::Normal;
            if (!(index.flags() & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            }
            option.palette.setCurrentColorGroup(group);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (viewState == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        if (alternate) {
            option.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
            // The row's own background, not the selection's: the delegate
            // draws that.
            const QStyle::State oldState = option.state;
            option.state &= ~QStyle::State_Selected;
            painter.drawPrimitive(QStyle::PE_PanelItemViewRow, option);
            option.state = oldState;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void RowListView::hoverAt(const QPoint &point)
{
    hover_ = indexAt(point);
}

bool RowListView::viewportEvent(QEvent *event)
{
    // Where QAbstractItemView moves the row under the mouse.
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
        hoverAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hover_ = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void RowListView::mouseMoveEvent(QMouseEvent *event)
{
    const State before = state();
    QListView::mouseMoveEvent(event);
    // QAbstractItemView moves its row under the mouse unless a drag, an
    // editor or a layout has the move.
    if (isVisible() && before != ExpandingState && before != CollapsingState &&
        before != DraggingState && before != EditingState)
        hoverAt(event->position().toPoint());
}

// Where the mouse is costs a round trip to an X server, twice a scroll
// (QAbstractItemView asks too, for its own row under the mouse): asked only
// when the mouse is over the rows, which a key typed elsewhere scrolls.
bool RowListView::scrolledWithoutMouse(const QScrollBar *bar, int value)
{
    if (viewport()->underMouse())
        return false;
    // What QAbstractItemView's own does besides.
    QAbstractItemModel *m = model();
    if (m && bar->maximum() == value && m->canFetchMore(rootIndex()))
        m->fetchMore(rootIndex());
    return true;
}

void RowListView::verticalScrollbarValueChanged(int value)
{
    if (scrolledWithoutMouse(verticalScrollBar(), value))
        return;
    QListView::verticalScrollbarValueChanged(value);
    // The rows moved under a mouse that stayed.
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(point))
        hoverAt(point);
}

void RowListView::horizontalScrollbarValueChanged(int value)
{
    if (scrolledWithoutMouse(horizontalScrollBar(), value))
        return;
    QListView::horizontalScrollbarValueChanged(value);
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(point))
        hoverAt(point);
}

void RowListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QListView's own would look the row up in its layout, which is empty.
    QAbstractItemView::currentChanged(current, previous);
    announceCurrent();
}

void RowListView::announceCurrent()
{
#if QT_CONFIG(accessibility)
    // Only while the list has the focus, as QListView tells it: an entry
    // that a field elsewhere selects (typing the first letters of a word)
    // would otherwise pull the screen reader away from that field.
    const QModelIndex current = currentIndex();
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent focusEvent(this, QAccessible::Focus);
        focusEvent.setChild(accessibleChild(current));
        QAccessible::updateAccessibility(&focusEvent);
    }
#endif
}

void RowListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        // The first of each, as QListView tells it.
        const QModelIndex added = selected.indexes().value(0);
        if (added.isValid()) {
            QAccessibleEvent addEvent(this, QAccessible::SelectionAdd);
            addEvent.setChild(accessibleChild(added));
            QAccessible::updateAccessibility(&addEvent);
        }
        const QModelIndex removed = deselected.indexes().value(0);
        if (removed.isValid()) {
            QAccessibleEvent removeEvent(this, QAccessible::SelectionRemove);
            removeEvent.setChild(accessibleChild(removed));
            QAccessible::updateAccessibility(&removeEvent);
        }
    }
#endif
    QAbstractItemView::selectionChanged(selected, deselected);
}
