// The long lists' delegate against QStyledItemDelegate: every row, in every
// state and style, drawn by both into images of its own, must come out the
// same pixel for pixel; and the rows the lists show must be the ones it draws
// itself, or the comparison would hold of QStyledItemDelegate alone.

#include "TextRowDelegate.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// A list view that hands out the option it gives its delegate.
class OptionView : public QListView
{
  public:
    // initViewItemOption is protected in the view, hence this subclass. It fills in the view's
    // font, palette, direction and widget, and the rectangle and state are set after it so that it
    // cannot overwrite them.
    QStyleOptionViewItem rowOption(const QRect &rect, QStyle::State state) const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = rect;
        option.state = state;
        return option;
    }
};

// One row of the model: dress may be empty, and the caller tests it before the call, since calling
// an empty std::function throws.
struct Row {
    const char *what;
    QString text;
    // What the row shows besides its text.
    std::function<void(QStandardItem &)> dress;
};

std::vector<Row> rows()
{
    // 22 characters four times make 88, far more than a row of 120 or 180 pixels holds, so the
    // text has to be cut short.
    const QString longText = QStringLiteral("достопримечательность ").repeated(4);
    return {
        {"a Russian word", QStringLiteral("замок"), {}},
        {"a stress mark", QStringLiteral("за\u0301мок"), {}},
        {"Latin letters", QStringLiteral("Straße café [dɔm]"), {}},
        {"Greek", QStringLiteral("Σοφία"), {}},
        {"right to left", QStringLiteral("שלום עולם"), {}},
        {"spaces around", QStringLiteral("  слово  "), {}},
        {"nothing", QString(), {}},
        {"too long for the row", longText, {}},
        {"two lines", QStringLiteral("первая\nвторая"), {}},
        {"bold", QStringLiteral("жирное"),
         [](QStandardItem &item) {
             QFont font = item.font();
             font.setBold(true);
             item.setFont(font);
         }},
        {"a colour", QStringLiteral("цветное"),
         [](QStandardItem &item) { item.setForeground(QColor(0, 128, 0)); }},
        {"a background", QStringLiteral("на фоне"),
         [](QStandardItem &item) { item.setBackground(QColor(255, 240, 200)); }},
        {"right aligned", QStringLiteral("справа"),
         [](QStandardItem &item) { item.setTextAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"bottom aligned", QStringLiteral("внизу"),
         [](QStandardItem &item) { item.setTextAlignment(Qt::AlignLeft | Qt::AlignBottom); }},
        {"a check box", QStringLiteral("с флажком"),
         [](QStandardItem &item) {
             item.setCheckable(true);
             item.setCheckState(Qt::Checked);
         }},
        {"an icon", QStringLiteral("со значком"),
         [](QStandardItem &item) {
             QPixmap pixmap(8, 8);
             pixmap.fill(Qt::blue);
             item.setIcon(QIcon(pixmap));
         }},
    };
}

// The state is handed to the delegate as it stands, so a row can be drawn focused or under the
// mouse without a real focus or pointer.
struct State {
    const char *what;
    QStyle::State state;
};

constexpr QStyle::State kNormal = QStyle::State_Enabled | QStyle::State_Active;

// The inactive window is kNormal without State_Active, the disabled row kNormal without
// State_Enabled. Each picks another colour group of the palette.
const State kStates[] = {
    {"plain", kNormal},
    {"selected", kNormal | QStyle::State_Selected},
    {"selected with the focus", kNormal | QStyle::State_Selected | QStyle::State_HasFocus},
    {"under the mouse", kNormal | QStyle::State_MouseOver},
    {"selected in an inactive window", QStyle::State_Enabled | QStyle::State_Selected},
    {"disabled", QStyle::State_Active},
    {"being edited", kNormal | QStyle::State_Editing},
};

// The image is 4 pixels larger each way than the row. A 120x24 row at 2,2 lies in 124x28 with 2
// pixels free on each side, so paint that strays outside the row shows up in the comparison too.
QImage draw(const QStyledItemDelegate &delegate, const QStyleOptionViewItem &option,
            const QModelIndex &index, const QRegion &clip)
{
    QImage image(option.rect.size() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and two images could then differ where neither delegate
    // drew.
    image.fill(Qt::white);
    QPainter painter(&image);
    // An empty region means no clipping here. Set on the painter it would cut away everything.
    if (!clip.isEmpty())
        painter.setClipRegion(clip);
    delegate.paint(&painter, option, index);
    return image;
}

// Two styles, two directions, two rectangles, with and without a clip, 16 rows and 7 states make
// 1792 pairs of images. A pair that differs does not stop the run, and its message names the whole
// combination.
TEST(TextRowDelegate, DrawsEveryRowAsQStyledItemDelegateDoes)
{
    QStandardItemModel model;
    const std::vector<Row> table = rows();
    for (const Row &row : table) {
        auto item = std::make_unique<QStandardItem>(row.text);
        if (row.dress)
            row.dress(*item);
        // The model takes ownership of the item, so the unique_ptr gives it up here.
        model.appendRow(item.release());
    }
    const QStyledItemDelegate reference;
    const TextRowDelegate delegate;
    int drawnItself = 0;
    for (const char *styleName : {"Fusion", "Windows"}) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(styleName)));
        ASSERT_TRUE(style) << styleName;
        OptionView view;
        view.setStyle(style.get());
        view.setModel(&model);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            view.setLayoutDirection(direction);
            // The main window's rows, and one taller than its text.
            for (const QRect &rect : {QRect(0, 0, 180, 13), QRect(2, 2, 120, 24)}) {
                for (const bool clipped : {false, true}) {
                    // Cuts both row widths at x = 60 but is taller than both rows, so only the
                    // right part of a row is left out.
                    const QRegion clip = clipped ? QRegion(0, 0, 60, 40) : QRegion();
                    for (int r = 0; r < model.rowCount(); ++r) {
                        const QModelIndex index = model.index(r, 0);
                        for (const State &state : kStates) {
                            const QStyleOptionViewItem option = view.rowOption(rect, state.state);
                            // A copy, because initStyleOption writes the row's text, font and icon
                            // into it. The option given to paint stays as the view made it, since
                            // paint fills in a copy of its own.
                            QStyleOptionViewItem seen = option;
                            delegate.initStyleOption(&seen, index);
                            // Counts the combinations in which the delegate would not fall back on
                            // the style. Were there none, the images would agree without testing
                            // its own drawing.
                            drawnItself += TextRowDelegate::drawsItself(seen) ? 1 : 0;
                            EXPECT_TRUE(draw(reference, option, index, clip) ==
                                        draw(delegate, option, index, clip))
                                << styleName << ", " << table[std::size_t(r)].what << ", "
                                << state.what << (direction == Qt::RightToLeft ? ", RTL" : "")
                                << ", " << rect.height() << " px" << (clipped ? ", clipped" : "");
                        }
                    }
                }
            }
        }
        // setStyle does not take ownership, so the view lets go of the style before the unique_ptr
        // deletes it.
        view.setStyle(nullptr);
    }
    EXPECT_GT(drawnItself, 0);
}

// Asks only for the decision and draws nothing. The same plain row changes sides with its state:
// selected it is still drawn by the delegate, with the focus or while edited it goes to the style.
TEST(TextRowDelegate, DrawsPlainRowsItselfAndLeavesTheRestToTheStyle)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("за\u0301мок")));
    auto *checked = new QStandardItem(QStringLiteral("флажок"));
    // This also gives the item an unchecked state when it has none, so the row shows a check box
    // without setCheckState.
    checked->setCheckable(true);
    model.appendRow(checked);
    const TextRowDelegate delegate;
    struct Case {
        const char *style;
        int row;
        QStyle::State state;
        bool itself;
    };
    const Case cases[] = {
        {"Fusion", 0, kNormal, true},
        {"Fusion", 0, kNormal | QStyle::State_Selected, true},
        {"Windows", 0, kNormal | QStyle::State_Selected, true},
        {"Fusion", 0, kNormal | QStyle::State_HasFocus, false},
        {"Fusion", 0, kNormal | QStyle::State_Editing, false},
        {"Fusion", 1, kNormal, false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(c.style)));
        ASSERT_TRUE(style) << c.style;
        OptionView view;
        view.setStyle(style.get());
        view.setModel(&model);
        QStyleOptionViewItem option = view.rowOption(QRect(0, 0, 180, 13), c.state);
        // drawsItself judges a filled option: without this call the check box of row 1 would not
        // be in it, and both rows would look alike.
        delegate.initStyleOption(&option, model.index(c.row, 0));
        EXPECT_EQ(TextRowDelegate::drawsItself(option), c.itself)
            << c.style << ", row " << c.row << ", state " << int(c.state);
        view.setStyle(nullptr);
    }
}

} // namespace
