#include "TextRowDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

// Each step below is the one QCommonStyle takes for CE_ItemViewItem in the
// same case, in the same order: the clip to the row, the panel (selection and
// background brush), the pen and the text where the style would put it.

namespace
{

const QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The styles that leave an item view's row to QCommonStyle.
bool drawsItemsAsCommonStyle(const QStyle *style)
{
    const char *name = style->metaObject()->className();
    return qstrcmp(name, "QFusionStyle") == 0 || qstrcmp(name, "QWindowsStyle") == 0;
}

} // namespace

bool TextRowDelegate::drawsItself(const QStyleOptionViewItem &option)
{
    constexpr QStyleOptionViewItem::ViewItemFeatures kDrawnElsewhere =
        QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
        QStyleOptionViewItem::HasDecoration;
    // Above or below an icon the text's own height sizes its part of the row.
    const bool textBeside = option.decorationPosition == QStyleOptionViewItem::Left ||
                            option.decorationPosition == QStyleOptionViewItem::Right;
    // With the selection shown over the text alone, the text's size places it.
    return option.showDecorationSelected && textBeside &&
           (option.features & QStyleOptionViewItem::HasDisplay) &&
           !(option.features & kDrawnElsewhere) &&
           !(option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
           !option.text.contains(QChar::LineSeparator) && drawsItemsAsCommonStyle(styleOf(option));
}

void TextRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!drawsItself(opt)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget *widget = opt.widget;
    const QStyle *style = styleOf(opt);

    // The text's rectangle is the whole row less the frame's margins; one
    // line, without wrapping.
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(textMargin, 0, -textMargin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    // Else the glyphs shaped for the line are dropped at endLayout() and
    // shaped again to draw them.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    // Eliding is the style's to do, and so is a text that breaks into lines.
    if (line.isValid() && (line.naturalTextWidth() > textRect.width() ||
                           line.textStart() + line.textLength() != opt.text.size())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect laidOut = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                              layout.boundingRect().size().toSize(), textRect);
    // A line wholly above the rectangle is not drawn.
    const bool shown = line.isValid() && line.height() + laidOut.top() > textRect.top();

    painter->save();
    // A region of one rectangle clips as that rectangle does, without the
    // region's allocations.
    if (painter->hasClipping())
        painter->setClipRegion(painter->clipRegion() & opt.rect);
    else
        painter->setClipRect(opt.rect);
    // The panel draws the selection and the background brush; a row with
    // neither, most of a page, has none to draw.
    if ((opt.state & QStyle::State_Selected) || opt.backgroundBrush.style() != Qt::NoBrush)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        if (shown)
            layout.draw(painter, QPointF(textRect.x(), laidOut.top()));
    }
    painter->restore();
}
