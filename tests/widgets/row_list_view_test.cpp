// The list view of the long lists against QListView itself: two views side by
// side over one model, set up as the main window sets up its lists. Whatever
// is done to one is done to the other, and they must scroll, select, move and
// draw alike: the same top row after scrollTo() with every hint, the same row
// after every key from several places, the same row under every click, the
// same scroll bar and the same pixels.

#include "RowListView.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace
{

// Rows of one height given by the model, as the word list's model gives them;
// with no height the delegate works it out from the text.
class RowsModel : public QAbstractListModel
{
  public:
    RowsModel(int rows, int height) : rows_(rows), height_(height) {}

    void setRows(int rows)
    {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    void insert(int at, int count)
    {
        beginInsertRows({}, at, at + count - 1);
        rows_ += count;
        endInsertRows();
    }
    void remove(int at, int count)
    {
        beginRemoveRows({}, at, at + count - 1);
        rows_ -= count;
        endRemoveRows();
    }
    // Rows that cannot be chosen: the keys and the mouse pass them by.
    void disable(std::set<int> rows) { disabled_ = std::move(rows); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("строка %1").arg(index.row());
        if (role == Qt::SizeHintRole && height_ > 0)
            return QSize(1, height_);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (disabled_.count(index.row()))
            return Qt::ItemNeverHasChildren;
        return QAbstractListModel::flags(index);
    }

  private:
    int rows_;
    int height_;
    std::set<int> disabled_;
};

// Marks the states the view hands its delegate that the style may not show:
// the row under the mouse and the focus.
class StateMarkingDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect.x(), option.rect.y(), 4, 4, Qt::red);
        if (option.state & QStyle::State_HasFocus)
            painter->fillRect(option.rect.x() + 4, option.rect.y(), 4, 4, Qt::blue);
    }
};

// Where \a colour stands in \a image, or (0, 0).
QPoint findMark(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return {x, y};
    return {};
}

// A QListView and a RowListView, alike in everything else.
class SideBySide
{
  public:
    SideBySide(QAbstractItemModel *model, QSize size,
               QAbstractItemView::ScrollMode mode = QAbstractItemView::ScrollPerItem)
    {
        window.resize(2 * size.width() + 30, size.height() + 40);
        // Takes the window's focus, which would give the first view a current
        // row the second has not.
        (new QLineEdit(&window))->setGeometry(10, size.height() + 15, 50, 20);
        views = {new QListView(&window), new RowListView(&window)};
        int x = 10;
        for (QListView *view : views) {
            view->setGeometry(x, 10, size.width(), size.height());
            x += size.width() + 10;
            view->setUniformItemSizes(true);
            view->setSelectionMode(QAbstractItemView::SingleSelection);
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollMode(mode);
            view->setModel(model);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    QListView *reference() const { return views[0]; }
    QListView *view() const { return views[1]; }

    template <class F> void onBoth(F f)
    {
        for (QListView *view : views)
            f(view);
    }
    // The delayed layouts and repaints.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static int rowOf(const QModelIndex &index) { return index.isValid() ? index.row() : -1; }
    static std::vector<int> selectedRows(const QListView *view)
    {
        std::vector<int> rows;
        for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
            rows.push_back(index.row());
        return rows;
    }

    // Everything a user or the program can read off the two views.
    void expectSame(bool pixels = true) const
    {
        QListView *a = reference();
        QListView *b = view();
        for (const auto &[barA, barB] :
             {std::pair{a->verticalScrollBar(), b->verticalScrollBar()},
              std::pair{a->horizontalScrollBar(), b->horizontalScrollBar()}}) {
            EXPECT_EQ(barA->minimum(), barB->minimum());
            EXPECT_EQ(barA->maximum(), barB->maximum());
            EXPECT_EQ(barA->pageStep(), barB->pageStep());
            EXPECT_EQ(barA->singleStep(), barB->singleStep());
            EXPECT_EQ(barA->value(), barB->value());
            EXPECT_EQ(barA->isVisible(), barB->isVisible());
        }
        EXPECT_EQ(rowOf(a->currentIndex()), rowOf(b->currentIndex()));
        EXPECT_EQ(selectedRows(a), selectedRows(b));
        const int height = a->viewport()->height();
        ASSERT_EQ(height, b->viewport()->height());
        for (int y = -1; y <= height; ++y)
            ASSERT_EQ(rowOf(a->indexAt(QPoint(3, y))), rowOf(b->indexAt(QPoint(3, y))))
                << "y " << y;
        const int rows = a->model()->rowCount();
        for (int row : {0, 1, rows / 2, rows - 2, rows - 1, rowOf(a->currentIndex())}) {
            if (row < 0 || row >= rows)
                continue;
            EXPECT_EQ(a->visualRect(a->model()->index(row, 0)),
                      b->visualRect(b->model()->index(row, 0)))
                << "row " << row;
        }
        if (pixels) {
            const QImage imageA = a->grab().toImage();
            const QImage imageB = b->grab().toImage();
            EXPECT_TRUE(imageA == imageB) << "the two views draw differently";
        }
    }

    QWidget window;
    std::array<QListView *, 2> views{};
};

// A list and the height of the view that shows it.
struct Shape {
    int rows;
    int rowHeight; // 0: the delegate's own from the text
    int viewHeight;
    QAbstractItemView::ScrollMode mode = QAbstractItemView::ScrollPerItem;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

std::ostream &operator<<(std::ostream &out, const Shape &s)
{
    return out << s.rows << " rows of " << s.rowHeight << " in " << s.viewHeight
               << (s.mode == QAbstractItemView::ScrollPerPixel ? " per pixel" : "")
               << (s.direction == Qt::RightToLeft ? " right to left" : "");
}

class AgainstQListView : public ::testing::TestWithParam<Shape>
{
  protected:
    AgainstQListView() : model(GetParam().rows, GetParam().rowHeight) {}

    std::unique_ptr<SideBySide> makePair()
    {
        auto pair = std::make_unique<SideBySide>(&model, QSize(179, GetParam().viewHeight),
                                                 GetParam().mode);
        pair->onBoth([](QListView *view) { view->setLayoutDirection(GetParam().direction); });
        pair->settle();
        return pair;
    }
    // Rows to start from: both ends, their neighbours, the middle and a few
    // a page or so from the ends.
    std::vector<int> startRows() const
    {
        const int n = GetParam().rows;
        std::set<int> rows;
        for (int row : {0, 1, 2, 7, 20, 21, 22, n / 2, n - 23, n - 22, n - 21, n - 8, n - 2, n - 1})
            if (row >= 0 && row < n)
                rows.insert(row);
        return {rows.begin(), rows.end()};
    }
    // Scroll bar values to start from: the top, the middle and the end.
    static std::vector<int> startValues(const QListView *view)
    {
        const QScrollBar *bar = view->verticalScrollBar();
        return {bar->minimum(), (bar->minimum() + bar->maximum()) / 2, bar->maximum()};
    }

    RowsModel model;
};

TEST_P(AgainstQListView, ScrollToPutsTheSameRowAtTheTopForEveryHint)
{
    auto pair = makePair();
    pair->expectSame();
    const std::pair<QAbstractItemView::ScrollHint, const char *> hints[] = {
        {QAbstractItemView::EnsureVisible, "EnsureVisible"},
        {QAbstractItemView::PositionAtTop, "PositionAtTop"},
        {QAbstractItemView::PositionAtCenter, "PositionAtCenter"},
        {QAbstractItemView::PositionAtBottom, "PositionAtBottom"},
    };
    for (const int start : startValues(pair->reference())) {
        for (const int row : startRows()) {
            for (const auto &[hint, name] : hints) {
                SCOPED_TRACE(testing::Message()
                             << "from " << start << " to row " << row << " " << name);
                pair->onBoth([&](QListView *view) {
                    view->verticalScrollBar()->setValue(start);
                    view->scrollTo(view->model()->index(row, 0), hint);
                });
                ASSERT_EQ(pair->reference()->verticalScrollBar()->value(),
                          pair->view()->verticalScrollBar()->value());
                ASSERT_EQ(SideBySide::rowOf(pair->reference()->indexAt(QPoint(3, 1))),
                          SideBySide::rowOf(pair->view()->indexAt(QPoint(3, 1))));
            }
        }
    }
    pair->settle();
    pair->expectSame();
}

TEST_P(AgainstQListView, EveryKeyReachesTheSameRowAndScrollsAlike)
{
    model.disable({3, 4, GetParam().rows - 3});
    auto pair = makePair();
    const Qt::Key keys[] = {Qt::Key_Up,       Qt::Key_Down,  Qt::Key_PageUp,
                            Qt::Key_PageDown, Qt::Key_Home,  Qt::Key_End,
                            Qt::Key_Left,     Qt::Key_Right, Qt::Key_Space};
    for (const int row : startRows()) {
        for (const Qt::Key key : keys) {
            SCOPED_TRACE(testing::Message() << "from row " << row << " key "
                                            << QKeySequence(key).toString().toStdString());
            // From the row brought into view as a key or a click brings it,
            // and from the same row brought to the bottom of the view.
            for (const auto hint :
                 {QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtBottom}) {
                pair->onBoth([&](QListView *view) {
                    const QModelIndex index = view->model()->index(row, 0);
                    view->selectionModel()->setCurrentIndex(index,
                                                            QItemSelectionModel::ClearAndSelect);
                    view->scrollTo(index, hint);
                    QTest::keyClick(view, key);
                });
                pair->expectSame(false);
            }
        }
    }
    // A page at a time to the end and back, and nothing chosen before the
    // first key.
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down}) {
        pair->onBoth([](QListView *view) {
            view->selectionModel()->clear();
            view->verticalScrollBar()->setValue(0);
        });
        for (int press = 0; press < 12; ++press) {
            SCOPED_TRACE(testing::Message() << "press " << press);
            pair->onBoth([&](QListView *view) { QTest::keyClick(view, key); });
            pair->expectSame(false);
        }
    }
    pair->settle();
    pair->expectSame();
}

TEST_P(AgainstQListView, EveryClickChoosesTheSameRow)
{
    auto pair = makePair();
    for (const int start : startValues(pair->reference())) {
        pair->onBoth([&](QListView *view) {
            view->selectionModel()->clear();
            view->verticalScrollBar()->setValue(start);
        });
        const int height = pair->reference()->viewport()->height();
        for (int y = 0; y < height; ++y) {
            SCOPED_TRACE(testing::Message() << "from " << start << " at y " << y);
            pair->onBoth([&](QListView *view) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, y));
            });
            pair->expectSame(false);
        }
        // Pressed on one row and dragged over others before the release.
        pair->onBoth([&](QListView *view) {
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(20, 2));
            QMouseEvent move(QEvent::MouseMove, QPointF(20, height - 2),
                             view->viewport()->mapToGlobal(QPointF(20, height - 2)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(20, height - 2));
        });
        pair->expectSame(false);
    }
}

TEST_P(AgainstQListView, DrawsTheSamePixelsWhereverItIsScrolled)
{
    auto pair = makePair();
    pair->onBoth([](QListView *view) {
        view->setItemDelegate(new StateMarkingDelegate(view));
        view->setMouseTracking(true);
    });
    const int rows = GetParam().rows;
    for (const bool alternate : {false, true}) {
        pair->onBoth([&](QListView *view) { view->setAlternatingRowColors(alternate); });
        for (const int start : startValues(pair->reference())) {
            for (const int chosen : {0, rows / 2, rows - 1}) {
                SCOPED_TRACE(testing::Message() << "alternate " << alternate << " from " << start
                                                << " row " << chosen << " chosen");
                // The mouse over a row (the style may draw it hovered), over
                // each view in turn, as it can be over only one.
                QImage images[2];
                bool rowUnderMouse = false;
                for (int i = 0; i < 2; ++i) {
                    QListView *view = pair->views[i];
                    view->selectionModel()->setCurrentIndex(view->model()->index(chosen, 0),
                                                            QItemSelectionModel::ClearAndSelect);
                    view->verticalScrollBar()->setValue(start);
                    // From elsewhere: a move to where the mouse already is
                    // moves nothing.
                    const int y = std::min(20, view->viewport()->height() - 2);
                    QTest::mouseMove(view->viewport(), QPoint(30, 0));
                    QTest::mouseMove(view->viewport(), QPoint(30, y));
                    pair->settle();
                    images[i] = view->grab().toImage();
                    rowUnderMouse = view->indexAt(QPoint(30, y)).isValid();
                }
                EXPECT_TRUE(images[0] == images[1]) << "the two views draw differently";
                EXPECT_TRUE(!rowUnderMouse ||
                            images[0].pixelColor(findMark(images[0], Qt::red)) == QColor(Qt::red))
                    << "no row drawn under the mouse";
                pair->expectSame(false);
            }
        }
    }
    // With the focus: each in turn, as only one can hold it, and the mouse
    // away from both.
    QTest::mouseMove(&pair->window, QPoint(5, 5));
    pair->onBoth([](QListView *view) { view->scrollTo(view->currentIndex()); });
    QImage focused[2];
    for (int i = 0; i < 2; ++i) {
        pair->views[i]->setFocus();
        pair->settle();
        focused[i] = pair->views[i]->grab().toImage();
    }
    EXPECT_TRUE(focused[0] == focused[1]) << "the focused row is drawn differently";
    EXPECT_EQ(focused[0].pixelColor(findMark(focused[0], Qt::blue)), QColor(Qt::blue));
}

TEST_P(AgainstQListView, TheRowUnderAMouseThatStaysFollowsAScrollAlike)
{
    auto pair = makePair();
    pair->onBoth([](QListView *view) {
        view->setItemDelegate(new StateMarkingDelegate(view));
        view->setMouseTracking(true);
    });
    // Over each view in turn, as the mouse can be over only one; then away
    // from both, where a scroll leaves no row drawn under it.
    for (const bool over : {true, false}) {
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            QListView *view = pair->views[i];
            view->verticalScrollBar()->setValue(0);
            const int y = std::min(20, view->viewport()->height() - 2);
            QTest::mouseMove(view->viewport(), QPoint(30, y));
            if (!over)
                QTest::mouseMove(&pair->window, QPoint(5, 5));
            pair->settle();
            QScrollBar *bar = view->verticalScrollBar();
            bar->setValue((bar->minimum() + bar->maximum()) / 2);
            pair->settle();
            images[i] = view->grab().toImage();
            const bool marked =
                images[i].pixelColor(findMark(images[i], Qt::red)) == QColor(Qt::red);
            if (over && view->indexAt(QPoint(30, y)).isValid()) {
                EXPECT_TRUE(marked) << "no row drawn under the mouse, view " << i;
            }
            if (!over) {
                EXPECT_FALSE(marked) << "a row drawn under a mouse elsewhere, view " << i;
            }
        }
        EXPECT_TRUE(images[0] == images[1])
            << "the two views draw differently, the mouse " << (over ? "over" : "away");
    }
}

TEST_P(AgainstQListView, FollowsTheModelTheWheelAndTheSizeAlike)
{
    auto pair = makePair();
    const int rows = GetParam().rows;
    auto wheel = [&](int delta) {
        pair->onBoth([&](QListView *view) {
            const QPointF at(20, 20);
            QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &event);
        });
        pair->settle();
        pair->expectSame();
    };
    wheel(-120);
    wheel(-120 * 5);
    wheel(120);
    pair->onBoth(
        [&](QListView *view) { view->setCurrentIndex(view->model()->index(rows / 2, 0)); });
    pair->settle();
    pair->expectSame();

    model.insert(0, 5);
    pair->settle();
    pair->expectSame();
    model.insert(model.rowCount() / 2, 40);
    pair->settle();
    pair->expectSame();
    model.insert(model.rowCount(), 1);
    pair->settle();
    pair->expectSame();
    model.remove(0, 3);
    pair->settle();
    pair->expectSame();
    model.remove(model.rowCount() - 30, 30);
    pair->settle();
    pair->expectSame();
    wheel(-120 * 3);

    for (const int height : {GetParam().viewHeight + 7, 40, GetParam().viewHeight}) {
        SCOPED_TRACE(testing::Message() << "resized to " << height);
        pair->onBoth([&](QListView *view) { view->resize(view->width(), height); });
        pair->settle();
        pair->expectSame();
    }

    for (const int n : {0, 1, rows * 2 + 3, rows}) {
        SCOPED_TRACE(testing::Message() << "reset to " << n << " rows");
        model.setRows(n);
        pair->settle();
        pair->expectSame();
    }
}

TEST_P(AgainstQListView, ScreenReadersSeeTheSameListOfItems)
{
    auto pair = makePair();
    QAccessibleInterface *reference = QAccessible::queryAccessibleInterface(pair->reference());
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(pair->view());
    ASSERT_TRUE(reference && view);
    EXPECT_EQ(view->role(), QAccessible::List);
    ASSERT_EQ(view->childCount(), reference->childCount());
    const int children = view->childCount();
    for (int i : {0, 1, children / 2, children - 1}) {
        if (i < 0 || i >= children)
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(view->child(i)->role(), reference->child(i)->role());
        EXPECT_EQ(view->child(i)->text(QAccessible::Name),
                  reference->child(i)->text(QAccessible::Name));
        // Where it stands, relative to its own view.
        EXPECT_EQ(view->child(i)->rect().translated(-view->rect().topLeft()),
                  reference->child(i)->rect().translated(-reference->rect().topLeft()));
    }
}

// The word list (283 pixels) and the expression list (155) with the rows of
// the main window (13 pixels); views holding a row or two, less than one, and
// more than the list; rows from the delegate; both scroll modes; right to left.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AgainstQListView,
    ::testing::Values(Shape{500, 13, 283}, Shape{500, 13, 155}, Shape{60, 13, 30},
                      Shape{60, 13, 15}, Shape{60, 13, 12}, Shape{21, 13, 283}, Shape{3, 13, 155},
                      Shape{1, 13, 155}, Shape{200, 0, 157},
                      Shape{500, 13, 283, QAbstractItemView::ScrollPerPixel},
                      Shape{60, 0, 40, QAbstractItemView::ScrollPerPixel},
                      Shape{500, 13, 155, QAbstractItemView::ScrollPerItem, Qt::RightToLeft}));

// A million rows: the view asks the model for the rows it shows, not for all
// of them, still ends where QListView would, and QListView's own layout of
// every row never runs.
TEST(RowListView, AMillionRowsAskOnlyForTheRowsShown)
{
    // QListView's rectangle of a row, read off its own layout.
    struct Probe : RowListView {
        using QListView::rectForIndex;
    };
    class CountingModel : public RowsModel
    {
      public:
        using RowsModel::RowsModel;
        QVariant data(const QModelIndex &index, int role) const override
        {
            if (role == Qt::DisplayRole)
                asked.insert(index.row());
            return RowsModel::data(index, role);
        }
        mutable std::set<int> asked;
    };
    CountingModel model(1000000, 13);
    Probe view;
    view.setUniformItemSizes(true);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(179, 283);
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(model.index(999999, 0));
    SideBySide::settle();
    QTest::keyClick(&view, Qt::Key_PageUp);
    SideBySide::settle();
    // A page is the rows the viewport holds whole.
    const int page = view.viewport()->height() / 13;
    EXPECT_EQ(view.currentIndex().row(), 999999 - (page - 1));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1000000 - page);
    EXPECT_LT(model.asked.size(), 100u);
    EXPECT_FALSE(view.rectForIndex(view.currentIndex()).isValid());
    EXPECT_TRUE(view.visualRect(view.currentIndex()).isValid());
}

} // namespace
