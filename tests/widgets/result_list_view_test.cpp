// The result list of the find window against the QTreeView it replaces: two
// views side by side over one table model, set up as the find window sets
// up its list. Whatever is done to one is done to the other, and they must
// place the header and the columns alike, choose the same row and cell under
// every click and key, scroll alike and draw the same pixels; the list must
// show each cell's own tooltip, and a million rows appended in parts must
// cost it no more than the rows on the screen.

#include "ResultListView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace
{

// Four columns as the find window's results have them, each cell with its
// own text and tooltip; counts the rows it is asked about.
class CellsModel : public QAbstractTableModel
{
  public:
    explicit CellsModel(int rows) : rows_(rows) {}

    void append(int count) { insert(rows_, count); }
    void insert(int at, int count)
    {
        beginInsertRows({}, at, at + count - 1);
        rows_ += count;
        endInsertRows();
    }
    void setRows(int rows)
    {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 4;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        asked.insert(index.row());
        if (role == Qt::DisplayRole)
            return QStringLiteral("ячейка %1 / %2").arg(index.row()).arg(index.column());
        if (role == Qt::ToolTipRole)
            return QStringLiteral("подсказка %1 / %2").arg(index.row()).arg(index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringList{QStringLiteral("Запись"), QStringLiteral("Вид"),
                               QStringLiteral("Поле"), QStringLiteral("Найдено")}
                .value(section);
        return {};
    }

    mutable std::set<int> asked;

  private:
    int rows_;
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

// The list as the find window sets it up: the tree view's form properties
// where it had them, the rest for both.
template <class View> void setUpLikeTheFindWindow(View *view, QAbstractItemModel *model)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setModel(model);
    view->setItemDelegateForColumn(3, new StateMarkingDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->header()->setStretchLastSection(true);
    view->setColumnWidth(0, 150);
    view->setColumnWidth(1, 80);
    view->setColumnWidth(2, 90);
}

struct Shape {
    int rows;
    QSize size;
    QAbstractItemView::ScrollMode mode = QAbstractItemView::ScrollPerItem;
};

std::ostream &operator<<(std::ostream &out, const Shape &s)
{
    return out << s.rows << " rows in " << s.size.width() << "x" << s.size.height()
               << (s.mode == QAbstractItemView::ScrollPerPixel ? " per pixel" : "");
}

class AgainstQTreeView : public ::testing::TestWithParam<Shape>
{
  protected:
    AgainstQTreeView() : model(GetParam().rows)
    {
        const QSize size = GetParam().size;
        window.resize(2 * size.width() + 30, size.height() + 40);
        // Takes the window's focus, so neither view starts with it.
        (new QLineEdit(&window))->setGeometry(10, size.height() + 15, 50, 20);
        tree = new QTreeView(&window);
        tree->setRootIsDecorated(false);
        tree->setUniformRowHeights(true);
        tree->setItemsExpandable(false);
        setUpLikeTheFindWindow(tree, &model);
        view = new ResultListView(&window);
        setUpLikeTheFindWindow(view, &model);
        tree->setGeometry(10, 10, size.width(), size.height());
        view->setGeometry(size.width() + 20, 10, size.width(), size.height());
        for (QAbstractItemView *v : views()) {
            v->setVerticalScrollMode(GetParam().mode);
            v->setMouseTracking(true);
        }
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    std::array<QAbstractItemView *, 2> views() const { return {tree, view}; }
    template <class F> void onBoth(F f)
    {
        for (QAbstractItemView *v : views())
            f(v);
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    static int rowOf(const QModelIndex &index) { return index.isValid() ? index.row() : -1; }
    static std::set<int> selectedRows(const QAbstractItemView *v)
    {
        std::set<int> rows;
        for (const QModelIndex &index : v->selectionModel()->selectedIndexes())
            rows.insert(index.row());
        return rows;
    }
    // The x in the middle of each column as the tree's header shows it.
    std::vector<int> columnMiddles() const
    {
        std::vector<int> xs;
        for (int column = 0; column < 4; ++column) {
            const int x = tree->columnViewportPosition(column) + tree->columnWidth(column) / 2;
            if (x >= 0 && x < tree->viewport()->width())
                xs.push_back(x);
        }
        return xs;
    }
    void clickBoth(QPoint at)
    {
        onBoth([&](QAbstractItemView *v) {
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        });
    }

    // Everything a user or the program can read off the two views.
    void expectSame(bool pixels = true) const
    {
        for (const auto &[a, b] :
             {std::pair{tree->verticalScrollBar(), view->verticalScrollBar()},
              std::pair{tree->horizontalScrollBar(), view->horizontalScrollBar()}}) {
            EXPECT_EQ(a->minimum(), b->minimum());
            EXPECT_EQ(a->maximum(), b->maximum());
            // With no rows the tree's steps still count the height of the
            // rows it had; nothing can be scrolled either way.
            if (model.rowCount() > 0) {
                EXPECT_EQ(a->pageStep(), b->pageStep());
                EXPECT_EQ(a->singleStep(), b->singleStep());
            }
            EXPECT_EQ(a->value(), b->value());
            EXPECT_EQ(a->isVisible(), b->isVisible());
        }
        EXPECT_EQ(tree->header()->geometry(), view->header()->geometry());
        EXPECT_EQ(tree->viewport()->geometry(), view->viewport()->geometry());
        EXPECT_EQ(rowOf(tree->currentIndex()), rowOf(view->currentIndex()));
        if (tree->currentIndex().isValid()) {
            EXPECT_EQ(tree->currentIndex().column(), view->focusColumn());
        }
        EXPECT_EQ(selectedRows(tree), selectedRows(view));
        const int height = tree->viewport()->height();
        for (const int x : columnMiddles()) {
            for (int y = 0; y < height; ++y) {
                const QModelIndex expected = tree->indexAt(QPoint(x, y));
                const QModelIndex cell = view->cellAt(QPoint(x, y));
                ASSERT_EQ(rowOf(expected), rowOf(cell)) << "x " << x << " y " << y;
                ASSERT_EQ(rowOf(expected), rowOf(view->indexAt(QPoint(x, y))));
                if (expected.isValid()) {
                    ASSERT_EQ(expected.column(), cell.column()) << "x " << x << " y " << y;
                }
            }
        }
        const int rows = model.rowCount();
        for (int row : {0, 1, rows / 2, rows - 1, rowOf(tree->currentIndex())}) {
            if (row < 0 || row >= rows)
                continue;
            for (int column = 1; column < 4; ++column)
                EXPECT_EQ(tree->visualRect(model.index(row, column)),
                          view->visualRect(model.index(row, column)))
                    << "row " << row << " column " << column;
            // The list's own column stands for the whole row.
            const QRect cell = tree->visualRect(model.index(row, 0));
            const QRect whole = view->visualRect(model.index(row, 0));
            EXPECT_EQ(cell.top(), whole.top());
            EXPECT_EQ(cell.height(), whole.height());
            EXPECT_TRUE(whole.contains(cell));
        }
        if (pixels) {
            EXPECT_TRUE(samePixels()) << "the two views draw differently";
        }
    }

    // Whether the two draw alike, each with the focus in turn (only one can
    // hold it) and the mouse away from both.
    bool samePixels() const
    {
        QTest::mouseMove(const_cast<QWidget *>(&window), QPoint(5, 5));
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            views()[std::size_t(i)]->setFocus();
            settle();
            images[i] = views()[std::size_t(i)]->grab().toImage();
        }
        return images[0] == images[1];
    }

    std::vector<int> startRows() const
    {
        const int n = GetParam().rows;
        std::set<int> rows;
        for (int row : {0, 1, 2, 7, 20, 21, n / 2, n - 21, n - 8, n - 2, n - 1})
            if (row >= 0 && row < n)
                rows.insert(row);
        return {rows.begin(), rows.end()};
    }

    CellsModel model;
    QWidget window;
    QTreeView *tree = nullptr;
    ResultListView *view = nullptr;
};

TEST_P(AgainstQTreeView, EveryClickChoosesTheSameRowAndCell)
{
    expectSame();
    const QScrollBar *bar = tree->verticalScrollBar();
    for (const int start :
         {bar->minimum(), (bar->minimum() + bar->maximum()) / 2, bar->maximum()}) {
        onBoth([&](QAbstractItemView *v) { v->verticalScrollBar()->setValue(start); });
        const int height = tree->viewport()->height();
        for (const int x : columnMiddles()) {
            for (int y = 0; y < height; y += 3) {
                SCOPED_TRACE(testing::Message() << "from " << start << " at " << x << ", " << y);
                clickBoth(QPoint(x, y));
                expectSame(false);
            }
        }
    }
    // A double-click opens the row under it, wherever in the row.
    for (const int x : columnMiddles()) {
        std::array<int, 2> opened{-1, -1};
        for (int i = 0; i < 2; ++i) {
            QAbstractItemView *v = views()[std::size_t(i)];
            const auto connection = QObject::connect(
                v, &QAbstractItemView::doubleClicked,
                [&opened, i](const QModelIndex &index) { opened[std::size_t(i)] = index.row(); });
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(x, 20));
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(x, 20));
            QObject::disconnect(connection);
        }
        EXPECT_EQ(opened[0], opened[1]) << "at x " << x;
        EXPECT_EQ(opened[1], rowOf(view->indexAt(QPoint(x, 20))));
    }
    settle();
    expectSame();
}

TEST_P(AgainstQTreeView, EveryKeyReachesTheSameRowAndScrollsAlike)
{
    // The focus in the third column, where a click put it.
    clickBoth(QPoint(tree->columnViewportPosition(2) + 5, 3));
    const Qt::Key keys[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                            Qt::Key_Home, Qt::Key_End,  Qt::Key_Left,   Qt::Key_Right};
    for (const int row : startRows()) {
        for (const Qt::Key key : keys) {
            SCOPED_TRACE(testing::Message() << "from row " << row << " key "
                                            << QKeySequence(key).toString().toStdString());
            for (const auto hint :
                 {QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtBottom}) {
                tree->selectionModel()->setCurrentIndex(model.index(row, 2),
                                                        QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
                view->selectionModel()->setCurrentIndex(model.index(row, 0),
                                                        QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
                onBoth([&](QAbstractItemView *v) {
                    v->scrollTo(v->currentIndex(), hint);
                    QTest::keyClick(v, key);
                });
                expectSame(false);
            }
        }
    }
    // A page at a time to the end and back.
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        for (int press = 0; press < 8; ++press) {
            SCOPED_TRACE(testing::Message() << "press " << press);
            onBoth([&](QAbstractItemView *v) { QTest::keyClick(v, key); });
            expectSame(false);
        }
    }
    settle();
    expectSame();
}

TEST_P(AgainstQTreeView, DrawsTheSamePixelsAsTheHeaderPlacesTheColumns)
{
    const int rows = GetParam().rows;
    auto check = [&](const char *what) {
        SCOPED_TRACE(what);
        settle();
        // The mouse over a row, over each view in turn, as it can be over
        // only one; the focus on neither (a press on a header gives it to
        // the view).
        window.findChild<QLineEdit *>()->setFocus();
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            QAbstractItemView *v = views()[std::size_t(i)];
            QTest::mouseMove(v->viewport(), QPoint(30, 0));
            QTest::mouseMove(v->viewport(), QPoint(30, std::min(20, v->viewport()->height() - 2)));
            settle();
            images[i] = v->grab().toImage();
        }
        EXPECT_TRUE(images[0] == images[1]) << "the two views draw differently";
        expectSame(false);
    };
    for (const bool alternate : {true, false}) {
        onBoth([&](QAbstractItemView *v) { v->setAlternatingRowColors(alternate); });
        for (const int chosen : {0, rows / 2, rows - 1}) {
            onBoth([&](QAbstractItemView *v) {
                v->setCurrentIndex(model.index(chosen, 0));
                v->scrollTo(model.index(chosen, 0), QAbstractItemView::PositionAtCenter);
            });
            check(alternate ? "alternating, a row chosen" : "plain, a row chosen");
        }
    }
    // The header's sections decide where each column is drawn: narrower,
    // wider, moved, and dragged by the user.
    onBoth([](QAbstractItemView *v) {
        auto *header = v->findChild<QHeaderView *>();
        header->resizeSection(0, 60);
        header->resizeSection(2, 210);
    });
    check("sections resized");
    onBoth([](QAbstractItemView *v) { v->findChild<QHeaderView *>()->moveSection(1, 2); });
    check("a section moved");
    onBoth([](QAbstractItemView *v) {
        auto *header = v->findChild<QHeaderView *>();
        const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
        QTest::mouseMove(header->viewport(), QPoint(edge + 40, 5));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, 5));
    });
    EXPECT_EQ(view->columnWidth(0), tree->columnWidth(0));
    check("a section dragged wider");
    onBoth([](QAbstractItemView *v) {
        v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
    });
    check("scrolled sideways");
    // With the focus, on the cell clicked last.
    clickBoth(QPoint(tree->columnViewportPosition(3) + 5, 3));
    EXPECT_TRUE(samePixels()) << "the focused cell is drawn differently";
}

TEST_P(AgainstQTreeView, FollowsAppendsResetsAndSizesAlike)
{
    for (const int part : {1, 5, 40}) {
        model.append(part);
        settle();
        expectSame();
    }
    for (const QSize size : {GetParam().size + QSize(0, 7), QSize(200, 60), GetParam().size}) {
        SCOPED_TRACE(testing::Message() << "resized to " << size.width() << "x" << size.height());
        onBoth([&](QAbstractItemView *v) { v->resize(size); });
        settle();
        expectSame();
    }
    for (const int n : {0, 1, GetParam().rows}) {
        SCOPED_TRACE(testing::Message() << "reset to " << n << " rows");
        model.setRows(n);
        settle();
        expectSame();
    }
}

TEST_P(AgainstQTreeView, ShowsTheTooltipOfTheCellUnderTheMouse)
{
    for (int column = 0; column < 4; ++column) {
        const QRect cell = view->visualRect(model.index(1, column))
                               .intersected(view->viewport()->rect().adjusted(0, 0, -1, -1));
        if (cell.isEmpty())
            continue;
        SCOPED_TRACE(column);
        const QPoint at(cell.left() + 3, cell.center().y());
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), model.data(model.index(1, column), Qt::ToolTipRole).toString());
        QToolTip::hideText();
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AgainstQTreeView,
                         ::testing::Values(Shape{300, QSize(536, 283)}, Shape{3, QSize(536, 283)},
                                           Shape{60, QSize(300, 120)},
                                           Shape{300, QSize(536, 283),
                                                 QAbstractItemView::ScrollPerPixel}));

// Counts the times a widget is drawn.
class PaintCounter : public QObject
{
  public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// A million rows come in parts, as a search hands them over: each part costs
// the list the rows on its screen and the one row it measures, never the
// rows it already holds, and rows that come below the screen do not draw
// the screen again.
TEST(ResultListView, AMillionRowsAppendedInPartsAskOnlyForTheRowsShown)
{
    CellsModel model(0);
    ResultListView view;
    setUpLikeTheFindWindow(&view, &model);
    view.resize(536, 283);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PaintCounter drawn(view.viewport());
    const int part = 1000;
    std::set<int> measured;
    for (int i = 0; i < 1000; ++i) {
        model.append(part);
        measured.insert(model.rowCount() - 1);
        if (i == 0)
            view.setCurrentIndex(model.index(0, 0));
        QApplication::processEvents();
    }
    ASSERT_EQ(model.rowCount(), 1000000);
    const int onScreen =
        view.viewport()->height() / view.visualRect(model.index(0, 0)).height() + 1;
    for (const int row : model.asked)
        EXPECT_TRUE(row <= onScreen || measured.count(row)) << "row " << row << " was asked for";
    EXPECT_GT(view.verticalScrollBar()->maximum(), 1000000 - onScreen);
    EXPECT_LT(drawn.paints, 10);

    // Rows that come on the screen are drawn: at the top, and at the end
    // with the end on the screen.
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    settle();
    drawn.paints = 0;
    model.insert(0, 1);
    settle();
    EXPECT_GE(drawn.paints, 1);
    EXPECT_EQ(view.currentIndex().row(), 1);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    settle();
    drawn.paints = 0;
    model.append(1);
    settle();
    EXPECT_GE(drawn.paints, 1);

    // The end of it, by the key, is where it should be.
    model.asked.clear();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End);
    QApplication::processEvents();
    EXPECT_EQ(view.currentIndex().row(), 1000001);
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.currentIndex())));
    EXPECT_LT(model.asked.size(), std::size_t(2 * onScreen));
}

} // namespace
