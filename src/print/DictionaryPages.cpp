/*
 * Lays a dictionary's entries out on pages and turns them into a PDF. writePdf() tries the direct
 * writer first and falls back on writePdfWithQt(), which sets up a QPdfWriter and hands it to
 * paintEntries(). That walks the entries in the source's order and feeds headings and paragraphs
 * to Pages, whose y_ carries the position from one call to the next and decides the page breaks.
 * entryLines() stands apart: it picks one entry's lines out of a LineList.
 */
#include "DictionaryPages.h"

#include "DirectPdf.h"

#include "ProgramName.h"
#include "store/Codec.h"
#include "store/Dictionary.h"
#include "store/LineList.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <vector>

namespace printing
{

namespace
{

using exchange::Entry;

// One paragraph: runs of text, each plain, bold or italic.
struct Run {
    QString text;
    enum Style { Plain, Bold, Italic } style = Plain;
};

// A cursor that moves down the device's pages. Text is drawn at once and cannot be taken back, so
// room is checked before drawing.
class Pages
{
  public:
    Pages(QPagedPaintDevice &device, QPainter &painter) : device_(device), painter_(painter)
    {
        // The size is read once, in device units, so the page layout must be set before the
        // painter starts on the device.
        const QRectF page = painter_.viewport();
        width_ = page.width();
        height_ = page.height();
        body_ = pagestyle::font(pagestyle::Font::Body);
        heading_ = pagestyle::font(pagestyle::Font::Heading);
        title_ = pagestyle::font(pagestyle::Font::Title);
        lineHeight_ = QFontMetricsF(body_, &device_).lineSpacing();
    }

    void title(const QString &text) { paragraph({{text, Run::Bold}}, title_, 0, lineHeight_); }

    // A heading keeps at least a few lines of what follows on its page.
    void heading(const QString &text)
    {
        // The room that the heading and the first lines after it need together; with less left,
        // the heading moves to the next page.
        const qreal need =
            QFontMetricsF(heading_, &device_).lineSpacing() * pagestyle::kHeadingKeepHeadingLines +
            lineHeight_ * pagestyle::kHeadingKeepBodyLines;
        if (y_ > 0 && y_ + need > height_)
            newPage();
        // No space goes above a heading at the top of a page, which is also where newPage() has
        // just put it.
        if (y_ > 0)
            y_ += lineHeight_ * pagestyle::kSpaceBeforeHeading;
        paragraph({{text, Run::Bold}}, heading_, 0, lineHeight_ * pagestyle::kSpaceAfterHeading);
    }

    // Wraps the runs as one text, then draws it line by line, so a long paragraph may go on over a
    // page break. "indent" shifts the whole paragraph and "after" is the space left below it.
    void paragraph(const std::vector<Run> &runs, const QFont &font, qreal indent, qreal after)
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const Run &run : runs) {
            if (run.style != Run::Plain) {
                QTextLayout::FormatRange range;
                // The range starts at the length of the text so far, so the run must be appended
                // after this. Runs "cat" (bold) and " pet" (plain) give one range, start 0 and
                // length 3.
                range.start = int(text.size());
                range.length = int(run.text.size());
                if (run.style == Run::Bold)
                    range.format.setFontWeight(QFont::Bold);
                else
                    range.format.setFontItalic(true);
                formats.append(range);
            }
            text += run.text;
        }
        QTextLayout layout(text, font, &device_);
        layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool first = true;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // Lines after the first of an entry stand indented under it.
            const qreal x = first ? indent : indent + lineHeight_;
            line.setLineWidth(width_ - x);
            // Only x is fixed here; the height on the page comes from y_ when the line is drawn,
            // as a page break may fall between two lines.
            line.setPosition(QPointF(x, 0));
            first = false;
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // At the top of a page the line is drawn even if it is too tall, since a new page
            // would give it no more room.
            if (y_ > 0 && y_ + line.height() > height_)
                newPage();
            line.draw(&painter_, QPointF(0, y_));
            y_ += line.height();
        }
        // This may carry y_ past the bottom; the next line or heading then starts a new page at 0,
        // and the space is not carried over.
        y_ += after;
    }

    void space(qreal height) { y_ += height; }

    const QFont &body() const { return body_; }
    qreal lineHeight() const { return lineHeight_; }

  private:
    void newPage()
    {
        device_.newPage();
        y_ = 0;
    }

    QPagedPaintDevice &device_;
    QPainter &painter_;
    QFont body_, heading_, title_;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal lineHeight_ = 0;
    // The top of the next line, measured from the top of the current page; 0 means that nothing
    // has been placed on it.
    qreal y_ = 0;
};

// Splits the raw bytes first and decodes each item by itself. A value without items gives an empty
// list, by which the callers leave out the dash or the label.
QStringList itemsOf(const exchange::ExportSource &source, QByteArrayView value)
{
    QStringList items;
    exchange::forEachItem(value,
                          [&](QByteArrayView item) { items.append(source.toUnicode(item)); });
    return items;
}

// The letter a word is listed under: its first character, as a capital.
QString letterOf(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // A character outside the basic plane takes two QChars, and cutting between them would leave
    // half a character as the heading.
    const qsizetype length = name.front().isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.first(length).toUpper();
}

} // namespace

QFont pagestyle::font(Font which)
{
    // Point sizes as on paper, whatever the device's resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    if (which != Font::Body) {
        font.setBold(true);
        font.setPointSizeF(which == Font::Heading ? 16 : 20);
    }
    return font;
}

QPageLayout pagestyle::pdfLayout()
{
    // Margins are left, top, right, bottom. On A4, 210x297 mm, they leave 177x267 mm for the text.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 15, 15),
                       QPageLayout::Millimeter);
}

void paintEntries(QPagedPaintDevice &device, const exchange::ExportSource &source,
                  exchange::Progress *progress)
{
    QPainter painter(&device);
    Pages pages(device, painter);
    if (!source.title().isEmpty())
        pages.title(source.title());
    const std::vector<Entry> &entries = source.entries();
    const qreal gap = pages.lineHeight() * pagestyle::kEntryGap;
    const qreal indent = pages.lineHeight();
    QString letter;
    bool expressions = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Cancelling and progress are looked at once in 256 entries, the first included. With 1000
        // entries the reports are 0, 230, 460 and 691; the value stays below 900 while painting.
        if (k % 256 == 0) {
            exchange::checkCancel(progress);
            exchange::report(progress, int(900 * k / entries.size()));
        }
        const Entry &e = entries[k];
        const QString name = source.toUnicode(e.name);
        if (e.kind == Entry::Kind::Word) {
            const QString first = letterOf(name);
            // A heading comes when the letter changes, so words must arrive grouped by letter or a
            // heading is repeated. "k == 0" covers a first word with an empty name, whose letter
            // equals the initial empty one.
            if (first != letter || k == 0) {
                letter = first;
                pages.heading(letter);
            }
            std::vector<Run> runs{{name, Run::Bold}};
            const QStringList meaning = itemsOf(source, source.listValue(e, 0));
            if (!meaning.isEmpty())
                runs.push_back({QString::fromUtf8(pagestyle::kMeaningDash) +
                                meaning.join(QString::fromUtf8(pagestyle::kMeaningSeparator))});
            pages.paragraph(runs, pages.body(), 0, 0);
            // List 0 was printed beside the word; lists 1 and 2 take labels 0 and 1, each in an
            // indented paragraph of its own.
            for (int list = 1; list <= 2; ++list) {
                const QStringList items = itemsOf(source, source.listValue(e, list));
                if (!items.isEmpty())
                    pages.paragraph(
                        {{QString::fromUtf8(pagestyle::kListLabels[list - 1]), Run::Italic},
                         {items.join(QString::fromUtf8(pagestyle::kListSeparator))}},
                        pages.body(), indent, 0);
            }
        } else {
            // The flag lets the heading out once, before the first expression.
            if (!expressions) {
                expressions = true;
                pages.heading(QString::fromUtf8(pagestyle::kExpressionsHeading));
            }
            std::vector<Run> runs{{name, Run::Bold}};
            const QStringList explanation = itemsOf(source, source.listValue(e, 0));
            if (!explanation.isEmpty())
                runs.push_back({QString::fromUtf8(pagestyle::kMeaningDash) +
                                explanation.join(QString::fromUtf8(pagestyle::kMeaningSeparator))});
            pages.paragraph(runs, pages.body(), 0, 0);
        }
        pages.space(gap);
    }
    painter.end();
}

exchange::Output writePdf(const exchange::ExportSource &source, exchange::Progress *progress)
{
    // An empty optional means that the direct writer has made no document, and Qt's writer does
    // the work.
    if (std::optional<exchange::Output> direct = writePdfDirect(source, progress))
        return std::move(*direct);
    return writePdfWithQt(source, progress);
}

exchange::Output writePdfWithQt(const exchange::ExportSource &source, exchange::Progress *progress)
{
    QByteArray bytes;
    {
        // The inner block ends the writer and then the buffer, in reverse order of their making,
        // before the bytes are read.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(source.title());
        pdf.setCreator(programname::title());
        pdf.setResolution(pagestyle::kPdfResolution);
        pdf.setPageLayout(pagestyle::pdfLayout());
        paintEntries(pdf, source, progress);
    }
    // Up to 255 entries may have been painted since the last look at cancelling.
    exchange::checkCancel(progress);
    exchange::OutputFile file;
    file.pieces.push_back(bytes.toStdString());
    exchange::Output output;
    output.files.push_back(std::move(file));
    output.entries = qsizetype(source.entries().size());
    return output;
}

// Gathers the lines of one entry into a list of their own, in a fixed order: for a word its own
// line, then those with the three suffixes; for an expression a single suffixed line.
LineList entryLines(const LineList &lines, const QString &name, bool isExpression)
{
    QByteArray encoded;
    // Names are looked up as bytes, so the name must first be in the list's own encoding.
    codec::fromUnicode(lines.encoding(), name, encoded);
    QByteArray text;
    const auto take = [&](const QByteArray &lineName) {
        // A negative index means that the list has no such line; it is skipped, so the result may
        // hold fewer lines or none.
        const qsizetype i = lines.indexOfName(lineName);
        if (i >= 0) {
            text += lines.line(i);
            text += "\r\n";
        }
    };
    if (isExpression) {
        take(dict::concat(encoded, dict::kVir));
    } else {
        take(encoded);
        take(dict::concat(encoded, dict::kDesc));
        take(dict::concat(encoded, dict::kSin));
        take(dict::concat(encoded, dict::kAnt));
    }
    LineList one;
    one.setText(text);
    return one;
}

} // namespace printing
