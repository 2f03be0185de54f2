#include "DirectPdf.h"

#include "DictionaryPages.h"
#include "FontSubset.h"
#include "ProgramName.h"
#include "store/Cp1251.h"
#include "store/Cpu.h"
#include "store/Parallel.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QRawFont>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace printing
{

namespace
{

using exchange::Entry;

// How a run of text looks: a font and its size.
enum Use : std::uint8_t { Body, Bold, Italic, Heading, Title };
constexpr int kUses = 5;
constexpr int kFaces = 3; // regular, bold, italic
constexpr std::array<int, kUses> kFaceOf = {0, 1, 2, 1, 1};
// The sizes a paragraph is set in; a paragraph has one.
enum Size : std::uint8_t { BodySize, HeadingSize, TitleSize };
constexpr int kSizes = 3;
constexpr std::array<Size, kUses> kSizeOf = {BodySize, BodySize, BodySize, HeadingSize, TitleSize};
constexpr std::array<const char *, kFaces> kFontNames = {"/R", "/B", "/I"};

// How a character takes part in breaking lines (a simple reading of the
// Unicode line breaking rules, enough for the scripts laid out here).
enum Class : std::uint8_t {
    Plain,
    Space,         // a line may end after spaces; they hang in the margin
    BreakAfter,    // a hyphen or dash: a line may end after it, before a letter
    NoBreakBefore, // closing punctuation stays on the line of what it closes
    BreakBefore,   // a stress mark of phonetic spelling: a line may end before it
    Opener,        // an opening bracket stays on the line of what it opens
    Mark,          // a combining mark stays with its letter
    Missing,       // not laid out here
};

constexpr std::size_t kEntriesPerBlock = 4096;
constexpr std::size_t kPagesPerChunk = 64;
constexpr std::size_t kKidsPerNode = 4096;

// The text shows characters by codes of our own, one byte for ASCII and for
// the Cyrillic alphabet, two for any other character up to U+3FFF (all the
// alphabets laid out here): a Russian dictionary takes a byte a character,
// half what glyph numbers would. Each code stands for its character as a
// CID, which each font maps to its glyph. (Readers take codes of up to two
// bytes in the map back to text.)
constexpr char32_t kOneByteCyrillic = 0x0410; // А to я as 0x80 to 0xBF
constexpr unsigned kTwoBytes = 0xC0;          // plus the character's high byte
constexpr char32_t kCodeLimit = 0x4000;       // the first character without a code
constexpr std::size_t kChars = kCodeLimit;

// A character's code as it stands in a PDF string, escaped.
struct Code {
    std::uint8_t size = 0;
    char bytes[4]{};
};

Code codeOf(char32_t c)
{
    unsigned char raw[2];
    int n = 0;
    if (c < 0x80) {
        raw[n++] = (unsigned char)c;
    } else if (c >= kOneByteCyrillic && c < kOneByteCyrillic + 0x40) {
        raw[n++] = (unsigned char)(0x80 + (c - kOneByteCyrillic));
    } else {
        raw[n++] = (unsigned char)(kTwoBytes + (c >> 8));
        raw[n++] = (unsigned char)(c & 0xFF);
    }
    Code code;
    for (int k = 0; k < n; ++k) {
        const unsigned char b = raw[k];
        if (b == '(' || b == ')' || b == '\\') {
            code.bytes[code.size++] = '\\';
            code.bytes[code.size++] = char(b);
        } else if (b == '\r') {
            // A bare CR in a string reads as LF.
            code.bytes[code.size++] = '\\';
            code.bytes[code.size++] = 'r';
        } else {
            code.bytes[code.size++] = char(b);
        }
    }
    return code;
}

bool laidOutHere(QChar ch)
{
    switch (ch.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (ch.script()) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
        break;
    default:
        return false;
    }
    switch (ch.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return false;
    default:
        return true;
    }
}

Class classOf(char16_t c, QChar ch)
{
    if (ch.isMark())
        return Mark;
    if (c == u' ' || (c >= 0x2000 && c <= 0x200A && c != 0x2007))
        return Space;
    switch (c) {
    case u'-':
    case 0x2010:
    case 0x2012:
    case 0x2013:
    case 0x2014:
        return BreakAfter;
    case u')':
    case u']':
    case u'}':
    case u'!':
    case u'?':
    case u',':
    case u'.':
    case u':':
    case u';':
    case u'/':
        return NoBreakBefore;
    case 0x02C8:
    case 0x02CC:
    case 0x02DF:
        return BreakBefore;
    case u'(':
    case u'[':
    case u'{':
        return Opener;
    default:
        return Plain;
    }
}

// A character in one font.
struct Glyph {
    float advance = 0; // in font units
    // The advance at each paragraph size, in 1/64 pixel, as Qt's font engine
    // gives it at that size.
    std::array<std::int32_t, kSizes> advance64{};
    std::uint16_t id = 0;
    Class cls = Missing;
    bool letter = false;
};

// Thrown from the layout when a character needs Qt's engine.
struct NeedsQt {
};

// One font file, its glyph and advance for every character that has a code,
// looked up once.
struct Face {
    QRawFont raw;
    TrueTypeFacts facts;
    std::vector<Glyph> glyphs; // by character
    QString postScriptName;

    bool load(const QFont &font)
    {
        raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            return false;
        const std::optional<TrueTypeFacts> f = trueTypeFacts(raw);
        if (!f)
            return false;
        facts = *f;
        // At a size of one font unit a pixel, the advances are the font's own.
        raw.setPixelSize(facts.unitsPerEm);
        std::vector<QChar> chars;
        chars.reserve(kChars);
        for (std::size_t c = 0; c < kChars; ++c)
            chars.push_back(QChar(char16_t(c >= 0xD800 && c < 0xE000 ? 0 : c)));
        std::vector<quint32> ids(kChars);
        int count = int(kChars);
        if (!raw.glyphIndexesForChars(chars.data(), int(kChars), ids.data(), &count) ||
            count != int(kChars))
            return false;
        std::vector<QPointF> advances(kChars);
        if (!raw.advancesForGlyphIndexes(ids.data(), advances.data(), int(kChars),
                                         QRawFont::UseDesignMetrics | QRawFont::SeparateAdvances))
            return false;
        glyphs.assign(kChars, Glyph());
        for (std::size_t c = 0; c < kChars; ++c) {
            Glyph &g = glyphs[c];
            const QChar ch(char16_t(c & 0xFFFF));
            if (ids[c] == 0 || ids[c] > 0xFFFF || (c >= 0xD800 && c < 0xE000) || !laidOutHere(ch))
                continue;
            g.id = std::uint16_t(ids[c]);
            g.advance = float(advances[c].x());
            g.cls = classOf(char16_t(c), ch);
            g.letter = ch.isLetter();
        }
        QString name;
        for (const QChar ch : raw.familyName()) {
            if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
                name += ch;
        }
        QString style;
        for (const QChar ch : raw.styleName()) {
            if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
                style += ch;
        }
        if (!style.isEmpty() && style != u"Book" && style != u"Regular" && style != u"Normal")
            name += u'-' + style;
        postScriptName = name.isEmpty() ? QStringLiteral("Font") : name;
        return true;
    }
};

// Bytes made a few at a time through a pointer: std::string would first
// write zeros into the room it makes.
class Text
{
  public:
    std::size_t size() const noexcept { return size_; }
    const char *data() const noexcept { return data_.get(); }
    void reserve(std::size_t n)
    {
        if (n > capacity_)
            grow(n);
    }
    /// Where \a n more bytes go; done() takes the end of what was written.
    char *room(std::size_t n)
    {
        if (size_ + n > capacity_)
            grow(std::max(size_ + n, capacity_ + capacity_ / 2));
        return data_.get() + size_;
    }
    void done(const char *end) noexcept { size_ = std::size_t(end - data_.get()); }
    void append(const char *p, std::size_t n) { done(std::copy_n(p, n, room(n))); }
    Text &operator+=(char c)
    {
        append(&c, 1);
        return *this;
    }
    Text &operator+=(const char *s)
    {
        append(s, std::strlen(s));
        return *this;
    }

  private:
    void grow(std::size_t capacity)
    {
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        std::copy_n(data_.get(), size_, bigger.get());
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

/// \a thousandths / 1000, in as few digits as it takes.
template <class Out> void appendNumber(Out &out, long long thousandths)
{
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, thousandths / 1000);
    out.append(buffer, std::size_t(result.ptr - buffer));
    const int fraction = int(thousandths % 1000);
    if (fraction != 0) {
        out += '.';
        const char digits[3] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10),
                                char('0' + fraction % 10)};
        int size = 3;
        while (digits[size - 1] == '0')
            --size;
        out.append(digits, std::size_t(size));
    }
}

// The move to a line from the line before it (or from the page's top left
// corner), \a dx to the right and \a dy down, in thousandths of a pixel.
template <class Out> void appendMove(Out &out, long long dx, long long dy, long long leading)
{
    if (dx == 0 && dy == leading) {
        out += "T*";
        return;
    }
    appendNumber(out, dx);
    out += ' ';
    // Text space runs upwards: the page's own runs down.
    appendNumber(out, -dy);
    out += " Td";
}

// The page, its fonts and their sizes, in the PDF device's pixels, as
// paintEntries finds them on a QPdfWriter.
struct Setup {
    std::array<Face, kFaces> faces;
    std::vector<Code> codes;                 // by character
    std::array<double, kSizes> px{};         // the font size
    std::array<double, kSizes> ascent{};     // of a line, above its baseline
    std::array<double, kSizes> lineHeight{}; // a line's height, as QTextLine gives it
    long long leading = 0;                   // a body line's, in thousandths
    double bodySpacing = 0;                  // the body font's line spacing
    double headingNeed = 0;
    double width = 0, height = 0;
    double pageWidthPt = 0, pageHeightPt = 0, leftPt = 0, topPt = 0;
    std::array<char16_t, 256> cp1251{};
    // The operator that sets each use's font, padded for a copy of fixed size.
    struct SetFont {
        char bytes[24]{};
        std::uint8_t size = 0;
    };
    std::array<SetFont, kUses> tf;

    bool load()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(pagestyle::kPdfResolution);
        pdf.setPageLayout(pagestyle::pdfLayout());
        width = pdf.width();
        height = pdf.height();
        const QPageLayout layout = pdf.pageLayout();
        const QRect full = layout.fullRectPoints();
        const QRect paint = layout.paintRectPixels(pagestyle::kPdfResolution);
        const double scale = 72.0 / pagestyle::kPdfResolution;
        pageWidthPt = full.width();
        pageHeightPt = full.height();
        leftPt = paint.left() * scale;
        topPt = pageHeightPt - paint.top() * scale;

        const QFont body = pagestyle::font(pagestyle::Font::Body);
        QFont bold = body;
        bold.setBold(true);
        QFont italic = body;
        italic.setItalic(true);
        if (!faces[0].load(body) || !faces[1].load(bold) || !faces[2].load(italic))
            return false;
        const std::array<QFont, kSizes> fonts = {body, pagestyle::font(pagestyle::Font::Heading),
                                                 pagestyle::font(pagestyle::Font::Title)};
        for (std::size_t s = 0; s < kSizes; ++s) {
            const QFontMetricsF metrics(fonts[s], &pdf);
            // The font engine sets text at whole pixels.
            px[s] = std::round(fonts[s].pointSizeF() * pagestyle::kPdfResolution / 72.0);
            ascent[s] = metrics.ascent();
            lineHeight[s] = std::ceil(metrics.ascent() + metrics.descent());
            if (s == BodySize)
                bodySpacing = metrics.lineSpacing();
            if (s == HeadingSize)
                headingNeed = metrics.lineSpacing() * pagestyle::kHeadingKeepHeadingLines;
        }
        headingNeed += bodySpacing * pagestyle::kHeadingKeepBodyLines;
        leading = std::llround(lineHeight[BodySize] * 1000);
        // Each advance as the font engine gives it at the size the text is set in, whatever
        // it makes of the font's own: FreeType as Linux sets it up keeps the scaled advance cut
        // to 1/64, Qt's FreeType without fontconfig (Windows) rounds it to whole pixels. Only
        // then do the lines break where Qt's engine breaks them.
        for (Face &face : faces) {
            std::vector<std::size_t> chars;
            std::vector<quint32> ids;
            for (std::size_t c = 0; c < face.glyphs.size(); ++c) {
                if (face.glyphs[c].id != 0) {
                    chars.push_back(c);
                    ids.push_back(face.glyphs[c].id);
                }
            }
            std::vector<QPointF> advances(ids.size());
            for (std::size_t s = 0; s < kSizes; ++s) {
                QRawFont sized = face.raw;
                sized.setPixelSize(px[s]);
                if (!ids.empty() &&
                    !sized.advancesForGlyphIndexes(ids.data(), advances.data(), int(ids.size()),
                                                   QRawFont::SeparateAdvances))
                    return false;
                for (std::size_t i = 0; i < ids.size(); ++i)
                    face.glyphs[chars[i]].advance64[s] =
                        std::int32_t(std::llround(advances[i].x() * 64));
            }
        }
        codes.resize(kChars);
        for (std::size_t c = 0; c < kChars; ++c)
            codes[c] = codeOf(char32_t(c));
        for (int b = 0; b < 256; ++b)
            cp1251[std::size_t(b)] = cp1251::toUnicode((unsigned char)b);
        for (std::size_t use = 0; use < kUses; ++use) {
            std::string op = kFontNames[std::size_t(kFaceOf[use])];
            op += ' ';
            appendNumber(op, std::llround(px[kSizeOf[use]] * 1000));
            op += " Tf"; // a string follows
            if (op.size() > sizeof tf[use].bytes)
                return false;
            std::copy(op.begin(), op.end(), tf[use].bytes);
            tf[use].size = std::uint8_t(op.size());
        }
        return true;
    }
};

// A line of text, laid out and dealt to a page.
struct Line {
    float before = 0;   // space above it, added before it is placed
    float x = 0;        // from the left margin
    float baseline = 0; // from the page's top margin, once dealt
    // In the block's text: from \a move the move to the line from the one
    // before it in the block, then from \a text its font (when it changes)
    // and its strings, shown; up to \a end. Empty for a line that shows
    // nothing.
    std::uint32_t move = 0, text = 0, end = 0;
    Size size = BodySize;
    Use first = Body;      // the font of its first string
    bool setsFont = false; // whether its text starts by setting that font
    bool quoted = false;   // whether its text starts by moving down a line
    bool heading = false;
};

// The lines of a block of entries, and the characters they show.
struct Block {
    Text text;
    unsigned touched = 0; // the sum of the bytes read ahead, kept so that they are read
    std::vector<Line> lines;
    std::array<std::vector<std::uint64_t>, kFaces> used; // characters shown, by face
};

// The first character of \a name, as a number to compare; ~0 when empty.
char32_t firstCharacter(QByteArrayView name, TextEncoding codec)
{
    if (name.isEmpty())
        return ~char32_t(0);
    const auto b = (unsigned char)name[0];
    if (codec != TextEncoding::Utf8 || b < 0x80)
        return b;
    char32_t c = b;
    for (qsizetype i = 1; i < name.size() && i < 4 && ((unsigned char)name[i] & 0xC0) == 0x80; ++i)
        c = (c << 8) | (unsigned char)name[i];
    return c;
}

// The letter a word is listed under: its first character, as a capital (as
// the print's letterOf makes it).
QString letterOf(const exchange::ExportSource &source, QByteArrayView name)
{
    const QString text = source.toUnicode(name.first(std::min<qsizetype>(name.size(), 4)));
    if (text.isEmpty())
        return QString();
    const qsizetype length = text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.first(length).toUpper();
}

class Typesetter
{
  public:
    Typesetter(const Setup &setup, Block &block) : setup_(setup), block_(block)
    {
        for (std::vector<std::uint64_t> &used : block_.used)
            used.assign(kChars / 64, 0);
    }

    void add(Use use, QByteArrayView bytes, TextEncoding codec)
    {
        const std::vector<Glyph> &glyphs = face(use).glyphs;
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        const auto *const end = p + bytes.size();
        if (codec != TextEncoding::Utf8) {
            for (; p < end; ++p)
                push(use, glyphs, setup_.cp1251[*p]);
            return;
        }
        while (p < end) {
            const unsigned char b = *p;
            if (b < 0x80) {
                push(use, glyphs, b);
                ++p;
            } else if ((b & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                const char32_t c = char32_t((b & 0x1F) << 6) | (p[1] & 0x3F);
                if (c < 0x80)
                    throw NeedsQt();
                push(use, glyphs, c);
                p += 2;
            } else if ((b & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
                       (p[2] & 0xC0) == 0x80) {
                const char32_t c =
                    char32_t((b & 0x0F) << 12) | char32_t((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                if (c < 0x800 || c >= kCodeLimit)
                    throw NeedsQt();
                push(use, glyphs, c);
                p += 3;
            } else {
                // Beyond the Basic Multilingual Plane, or not UTF-8 at all.
                throw NeedsQt();
            }
        }
    }

    void add(Use use, const char *utf8) { add(use, QByteArrayView(utf8), TextEncoding::Utf8); }

    void add(Use use, const QString &text)
    {
        const std::vector<Glyph> &glyphs = face(use).glyphs;
        for (const QChar ch : text) {
            if (ch.unicode() >= kCodeLimit)
                throw NeedsQt();
            push(use, glyphs, ch.unicode());
        }
    }

    /// Space to leave above the next line.
    void space(double height) { pending_ += height; }

    /// Cuts the characters added since the last paragraph into lines, as
    /// QTextLayout wraps them (at word boundaries, or anywhere in a word
    /// wider than the line), the lines after the first indented a body line
    /// more.
    void paragraph(Size size, double indent, bool heading)
    {
        const std::size_t n = chars_.size();
        const Char *c = chars_.data();
        std::size_t i = 0;
        bool firstLine = true;
        // Most paragraphs fit on a line: no place to break need be found.
        if (width_ <= std::llround((setup_.width - indent) * 64)) {
            line(0, n, indent, size, heading);
            chars_.clear();
            width_ = 0;
            return;
        }
        do {
            const double x = firstLine ? indent : indent + setup_.bodySpacing;
            // Widths in 1/64 pixel, as QTextLayout measures them.
            const std::int64_t room = std::llround((setup_.width - x) * 64);
            std::int64_t width = 0;
            std::size_t lastBreak = 0, j = i;
            std::size_t end = n;
            for (; j < n; ++j) {
                const Class cls = c[j].cls;
                const std::int64_t w = c[j].advance64;
                if (cls == Space) {
                    width += w;
                    continue;
                }
                if (j > i) {
                    const Class before = c[j - 1].cls;
                    if (before == Space) {
                        if (cls != NoBreakBefore && cls != Mark)
                            lastBreak = j;
                    } else if (cls == BreakBefore && before != Opener && before != BreakBefore) {
                        lastBreak = j;
                    }
                    if (cls != Mark && width + w > room) {
                        end = lastBreak > i ? lastBreak : j;
                        break;
                    }
                    if (cls == BreakAfter && j + 1 < n && c[j + 1].letter && before != Space)
                        lastBreak = j + 1;
                }
                width += w;
            }
            line(i, end, x, size, heading && firstLine);
            i = end;
            firstLine = false;
        } while (i < n);
        chars_.clear();
        width_ = 0;
    }

  private:
    struct Char {
        std::int32_t advance64; // at the paragraph's size
        char16_t c;
        Use use;
        Class cls;
        bool letter;
    };

    const Face &face(Use use) const { return setup_.faces[std::size_t(kFaceOf[use])]; }

    void push(Use use, const std::vector<Glyph> &glyphs, char32_t c)
    {
        const Glyph &g = glyphs[c];
        if (g.cls == Missing)
            throw NeedsQt();
        block_.used[std::size_t(kFaceOf[use])][c / 64] |= std::uint64_t(1) << (c % 64);
        const std::int32_t advance = g.advance64[kSizeOf[use]];
        width_ += advance;
        chars_.push_back({advance, char16_t(c), use, g.cls, g.letter});
    }

    void line(std::size_t from, std::size_t to, double x, Size size, bool heading)
    {
        // Spaces at the end of a line hang in the margin: nothing to show.
        while (to > from && chars_[to - 1].cls == Space)
            --to;
        Text &text = block_.text;
        Line l;
        l.before = float(pending_);
        pending_ = 0;
        l.x = float(x);
        l.size = size;
        l.heading = heading;
        // Where the line stands in the block, as if no page ended in it: the
        // moves between lines that share a page do not depend on the page.
        y_ += l.before;
        if (heading && y_ > 0)
            y_ += setup_.bodySpacing * pagestyle::kSpaceBeforeHeading;
        // Lines stand on whole pixels (a 300th of an inch): the moves take
        // fewer digits.
        const long long lx = std::llround(x) * 1000;
        const long long ly = std::llround(y_ + setup_.ascent[size]) * 1000;
        y_ += setup_.lineHeight[size];
        l.move = l.text = l.end = std::uint32_t(text.size());
        if (from < to) {
            // A line right under the one before it is shown by «'», which
            // moves down a line first; any other moves by «Td».
            if (shown_) {
                if (lx == x_ && ly - baseline_ == setup_.leading) {
                    l.quoted = true;
                } else {
                    text += '\n';
                    appendMove(text, lx - x_, ly - baseline_, setup_.leading);
                }
            }
            shown_ = true;
            x_ = lx;
            baseline_ = ly;
            l.text = std::uint32_t(text.size());
            l.first = chars_[from].use;
            l.setsFont = use_ != int(l.first);
            // Room for the longest code of every character and each font
            // switch, cut back after.
            std::size_t room = (to - from) * sizeof(Code::bytes) + 16;
            for (std::size_t k = from; k < to; ++k) {
                if (k == from || chars_[k].use != chars_[k - 1].use)
                    room += sizeof(Setup::SetFont::bytes) + 4;
            }
            char *d = text.room(room);
            int use = -1;
            bool firstRun = true;
            const auto show = [&] {
                if (firstRun && l.quoted) {
                    *d++ = ')';
                    *d++ = '\'';
                } else {
                    d = std::copy_n(")Tj", 3, d);
                }
                firstRun = false;
            };
            const Code *codes = setup_.codes.data();
            for (std::size_t k = from; k < to; ++k) {
                const Char &ch = chars_[k];
                if (ch.use != use) {
                    if (use >= 0)
                        show();
                    if (use >= 0 || l.setsFont) {
                        const Setup::SetFont &tf = setup_.tf[ch.use];
                        std::memcpy(d, tf.bytes, sizeof tf.bytes);
                        d += tf.size;
                    }
                    use = ch.use;
                    *d++ = '(';
                }
                const Code &code = codes[ch.c];
                std::memcpy(d, code.bytes, sizeof code.bytes);
                d += code.size;
            }
            show();
            text.done(d);
            use_ = use;
            l.end = std::uint32_t(text.size());
        }
        block_.lines.push_back(l);
    }

    const Setup &setup_;
    Block &block_;
    std::vector<Char> chars_;
    std::int64_t width_ = 0; // of the characters in chars_, in 1/64 pixel
    double pending_ = 0;
    // The block so far: where the next line would stand, the last line
    // shown (in thousandths of a pixel) and the font it ended in.
    double y_ = 0;
    bool shown_ = false;
    long long x_ = 0, baseline_ = 0;
    int use_ = -1;
};

// The items of list value \a value, as exchange::forEachItem gives them,
// found by a plain scan: the items are short, and a call of memchr for each
// costs more than the scan.
template <class Item> void forEachShortItem(QByteArrayView value, Item &&item)
{
    const char *p = value.data();
    const char *const end = p + value.size();
    while (end - p > 1) {
        const char *at = p;
        while (at < end && *at != ';')
            ++at;
        item(QByteArrayView(p, at - p));
        if (at == end)
            return;
        p = at + 1;
    }
}

// Lays out entries [begin, end) of \a source into \a block.
void typeset(const Setup &setup, const exchange::ExportSource &source, std::size_t begin,
             std::size_t end, Block &block)
{
    const std::vector<Entry> &entries = source.entries();
    const TextEncoding codec = source.codec();
    const auto words = std::size_t(source.wordCount());
    const double gap = setup.bodySpacing * pagestyle::kEntryGap;
    Typesetter t(setup, block);
    if (begin == 0 && !source.title().isEmpty()) {
        t.add(Title, source.title());
        t.paragraph(TitleSize, 0, false);
        t.space(setup.bodySpacing);
    }
    if (begin > 0)
        t.space(gap);
    block.text.reserve((end - begin) * 200);
    block.lines.reserve((end - begin) * 3);

    // The letter of the word before this block's first, to see where a
    // letter's heading falls.
    char32_t lastFirst = ~char32_t(0);
    QString letter;
    if (begin > 0 && begin - 1 < words) {
        lastFirst = firstCharacter(entries[begin - 1].name, codec);
        letter = letterOf(source, entries[begin - 1].name);
    }
    // The letters of the last two first characters seen: the sorted list
    // goes back and forth between a letter's small and capital form.
    std::array<std::pair<char32_t, QString>, 2> letters{{{lastFirst, letter}, {~char32_t(0), {}}}};
    // The entries stand in the word list's order, their text in the file's:
    // each is a few reads far apart. They are read a few entries ahead, all
    // four at once, so that their waits overlap (a mere prefetch is dropped
    // where the page is not yet mapped in the processor's tables).
    constexpr std::size_t kAhead = 16, kBatch = 8;
    unsigned touched = 0;
    const auto prefetch = [&](std::size_t k) {
        if (k >= end)
            return;
        const Entry &e = entries[k];
        if (!e.name.isEmpty())
            touched += (unsigned char)*e.name.data();
        for (int list = 0; list < 3; ++list) {
            if (e.values[std::size_t(list)].size) {
                // Its first byte and its last, which may lie a line beyond.
                const QByteArrayView value = source.listValue(e, list);
                touched += (unsigned char)value.front() + (unsigned char)value.back();
            }
        }
    };
    for (std::size_t k = begin; k < std::min(end, begin + kAhead); ++k)
        prefetch(k);
    for (std::size_t k = begin; k < end; ++k) {
        // A batch of entries at a time: the more reads wait together, the
        // less each costs.
        if ((k - begin) % kBatch == 0) {
            for (std::size_t j = k + kAhead; j < k + kAhead + kBatch; ++j)
                prefetch(j);
        }
        const Entry &e = entries[k];
        if (e.kind == Entry::Kind::Word) {
            const char32_t first = firstCharacter(e.name, codec);
            if (k == 0 || first != lastFirst || e.name.isEmpty()) {
                if (letters[1].first != first || e.name.isEmpty()) {
                    letters[1] = {first, letterOf(source, e.name)};
                }
                std::swap(letters[0], letters[1]);
                const QString &l = letters[0].second;
                if (k == 0 || l != letter) {
                    t.add(Heading, l);
                    t.paragraph(HeadingSize, 0, true);
                    t.space(setup.bodySpacing * pagestyle::kSpaceAfterHeading);
                }
                letter = l;
                lastFirst = first;
            }
        } else if (k == words) {
            t.add(Heading, pagestyle::kExpressionsHeading);
            t.paragraph(HeadingSize, 0, true);
            t.space(setup.bodySpacing * pagestyle::kSpaceAfterHeading);
        }
        t.add(Bold, e.name, codec);
        const QByteArrayView first = source.listValue(e, 0);
        if (!exchange::listIsEmpty(first)) {
            t.add(Body, pagestyle::kMeaningDash);
            bool head = true;
            forEachShortItem(first, [&](QByteArrayView item) {
                if (!head)
                    t.add(Body, pagestyle::kMeaningSeparator);
                head = false;
                t.add(Body, item, codec);
            });
        }
        t.paragraph(BodySize, 0, false);
        if (e.kind == Entry::Kind::Word) {
            for (int list = 1; list <= 2; ++list) {
                const QByteArrayView value = source.listValue(e, list);
                if (exchange::listIsEmpty(value))
                    continue;
                t.add(Italic, pagestyle::kListLabels[list - 1]);
                bool head = true;
                forEachShortItem(value, [&](QByteArrayView item) {
                    if (!head)
                        t.add(Body, pagestyle::kListSeparator);
                    head = false;
                    t.add(Body, item, codec);
                });
                t.paragraph(BodySize, setup.bodySpacing, false);
            }
        }
        t.space(gap);
    }
    block.touched = touched;
}

// Where a page begins: its first line.
struct LineAt {
    std::size_t block, line;
};

// Deals the lines out to pages as paintEntries does: a line that does not
// fit starts a page, and so does a heading without room below it for a few
// lines.
std::vector<LineAt> dealPages(const Setup &setup, std::vector<Block> &blocks)
{
    std::vector<LineAt> pages{{0, 0}};
    double y = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::vector<Line> &lines = blocks[b].lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line &l = lines[i];
            y += l.before;
            const auto newPage = [&] {
                if (pages.back().block != b || pages.back().line != i)
                    pages.push_back({b, i});
                y = 0;
            };
            if (l.heading) {
                if (y > 0 && y + setup.headingNeed > setup.height)
                    newPage();
                if (y > 0)
                    y += setup.bodySpacing * pagestyle::kSpaceBeforeHeading;
            }
            const double h = setup.lineHeight[l.size];
            if (y > 0 && y + h > setup.height)
                newPage();
            l.baseline = float(y + setup.ascent[l.size]);
            y += h;
        }
    }
    return pages;
}

// How many bytes of the blocks' text lie from line \a from up to \a to.
std::size_t textBetween(const std::vector<Block> &blocks, LineAt from, LineAt to)
{
    const auto offset = [&](LineAt at) -> std::size_t {
        if (at.block >= blocks.size())
            return 0;
        const std::vector<Line> &lines = blocks[at.block].lines;
        return at.line < lines.size() ? lines[at.line].move : blocks[at.block].text.size();
    };
    if (from.block == to.block)
        return offset(to) - offset(from);
    std::size_t n = blocks[from.block].text.size() - offset(from) + offset(to);
    for (std::size_t b = from.block + 1; b < to.block && b < blocks.size(); ++b)
        n += blocks[b].text.size();
    return n;
}

// A page's text: the lines from \a from up to \a to.
void appendPageText(std::string &content, const Setup &setup, const std::vector<Block> &blocks,
                    LineAt from, LineAt to)
{
    long long x = 0, y = 0; // the last line shown, from the page's top left corner
    for (std::size_t b = from.block; b < blocks.size() && b <= to.block; ++b) {
        const Block &block = blocks[b];
        const std::size_t i0 = b == from.block ? from.line : 0;
        const std::size_t i1 = b == to.block ? to.line : block.lines.size();
        std::size_t k = i0;
        while (k < i1 && block.lines[k].text == block.lines[k].end)
            ++k;
        if (k == i1)
            continue;
        // The block's text holds the moves from one line to the next; the
        // first line on the page, or of the block, moves from where this
        // page stands.
        const Line &l = block.lines[k];
        content += '\n';
        appendMove(content, std::llround(double(l.x)) * 1000 - x,
                   std::llround(double(l.baseline)) * 1000 - y - (l.quoted ? setup.leading : 0),
                   setup.leading);
        if (!l.setsFont)
            content.append(setup.tf[l.first].bytes, setup.tf[l.first].size);
        const std::size_t end = i1 < block.lines.size() ? block.lines[i1].move : block.text.size();
        content.append(block.text.data() + l.text, end - l.text);
        std::size_t last = i1 - 1;
        while (block.lines[last].text == block.lines[last].end)
            --last;
        x = std::llround(double(block.lines[last].x)) * 1000;
        y = std::llround(double(block.lines[last].baseline)) * 1000;
    }
}

void appendObjectStart(std::string &out, std::size_t id)
{
    out += std::to_string(id);
    out += " 0 obj\n";
}

// A text string of the PDF's own (the document's title): UTF-16 in hex.
std::string pdfText(const QString &text)
{
    std::string out = "<FEFF";
    static const char *const hex = "0123456789ABCDEF";
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(u >> shift) & 0xF];
    }
    out += '>';
    return out;
}

std::string hex(unsigned v, int digits)
{
    static const char *const hexDigits = "0123456789ABCDEF";
    std::string s = "<";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        s += hexDigits[(v >> shift) & 0xF];
    s += '>';
    return s;
}

// A stream object's dictionary entries and bytes, compressed.
void appendStream(std::string &out, const QByteArray &bytes, const std::string &entries = {})
{
    // qCompress puts the length before a zlib stream.
    const QByteArray packed = qCompress(bytes).mid(4);
    out += "<</Length " + std::to_string(packed.size()) + "/Filter/FlateDecode" + entries +
           ">>\nstream\n";
    out.append(packed.constData(), std::size_t(packed.size()));
    out += "\nendstream\nendobj\n";
}

// The codes of the text: their byte ranges, and which character (CID, or
// Unicode in the map back to text) the codes of each range begin with.
std::string codeRanges(const char *begin, const char *end, bool unicode)
{
    std::vector<std::string> ranges;
    const auto dst = [&](unsigned c) { return unicode ? hex(c, 4) : std::to_string(c); };
    ranges.push_back("<00> <7F> " + dst(0));
    ranges.push_back("<80> <BF> " + dst(kOneByteCyrillic));
    for (unsigned high = 0; high < (kCodeLimit >> 8); ++high)
        ranges.push_back(hex((kTwoBytes + high) << 8, 4) + ' ' +
                         hex((kTwoBytes + high) << 8 | 0xFF, 4) + ' ' + dst(high << 8));
    std::string out = "2 begincodespacerange\n<00> <BF>\n<C000> <FFFF>\nendcodespacerange\n";
    for (std::size_t k = 0; k < ranges.size(); k += 100) {
        const std::size_t n = std::min<std::size_t>(100, ranges.size() - k);
        out += std::to_string(n) + ' ' + begin + '\n';
        for (std::size_t j = k; j < k + n; ++j)
            out += ranges[j] + '\n';
        out += std::string(end) + '\n';
    }
    return out;
}

} // namespace

std::optional<exchange::Output> writePdfDirect(const exchange::ExportSource &source,
                                               exchange::Progress *progress)
{
    Setup setup;
    if (!setup.load())
        return std::nullopt;

    // Lines, on all cores.
    const std::vector<Entry> &entries = source.entries();
    const std::size_t count = std::max<std::size_t>(entries.size(), 1);
    std::vector<Block> blocks((count + kEntriesPerBlock - 1) / kEntriesPerBlock);
    std::atomic<std::size_t> done{0};
    try {
        exchange::forEachBlock(
            count, kEntriesPerBlock, parallel::worthAThread(entries.size()),
            [&](std::size_t begin, std::size_t end) {
                typeset(setup, source, begin, std::min(end, entries.size()),
                        blocks[begin / kEntriesPerBlock]);
                exchange::report(progress, 300 + int(500 * (done += end - begin) / count));
            },
            progress);
    } catch (const NeedsQt &) {
        return std::nullopt;
    }

    // Pages, in order: where each begins.
    const std::vector<LineAt> pages = dealPages(setup, blocks);

    // The objects: 1 the catalog, 2 the page tree, 3 the document's facts, 4
    // the pages' resources, 5 the codes' map to characters, 6 their map to
    // text, 7 a font after another (5 objects each), then the page tree's
    // inner nodes, then each page and its text.
    const std::size_t encodingObject = 5, toUnicodeObject = 6, fontObjects = 7;
    const std::size_t nodes =
        pages.size() > kKidsPerNode ? (pages.size() + kKidsPerNode - 1) / kKidsPerNode : 0;
    const std::size_t firstNode = fontObjects + kFaces * 5;
    const std::size_t firstPage = firstNode + nodes;
    const std::size_t objects = firstPage + 2 * pages.size();
    std::vector<std::size_t> offsets(objects, 0);

    // The pages, a chunk of them on each core.
    const std::size_t chunks = (pages.size() + kPagesPerChunk - 1) / kPagesPerChunk;
    std::vector<std::string> chunkText(chunks);
    std::string pageHead;
    {
        const double scale = 72.0 / pagestyle::kPdfResolution;
        std::string cm;
        appendNumber(cm, std::llround(scale * 1000));
        // The page's own pixels, from the top left corner of its margins.
        pageHead = cm + " 0 0 -" + cm + ' ';
        appendNumber(pageHead, std::llround(setup.leftPt * 1000));
        pageHead += ' ';
        appendNumber(pageHead, std::llround(setup.topPt * 1000));
        pageHead += " cm\nBT\n1 0 0 -1 0 0 Tm\n";
        appendNumber(pageHead, setup.leading);
        pageHead += " TL\n";
    }
    std::string mediaBox = "/MediaBox[0 0 ";
    appendNumber(mediaBox, std::llround(setup.pageWidthPt * 1000));
    mediaBox += ' ';
    appendNumber(mediaBox, std::llround(setup.pageHeightPt * 1000));
    mediaBox += ']';
    std::vector<std::size_t> chunkOffsets(objects, 0); // within the chunk
    exchange::forEachBlock(
        chunks, 1, parallel::worthAThread(entries.size()),
        [&](std::size_t c, std::size_t) {
            std::string &out = chunkText[c];
            const std::size_t firstOfChunk = c * kPagesPerChunk;
            const std::size_t lastOfChunk = std::min(pages.size(), firstOfChunk + kPagesPerChunk);
            const auto pageEnd = [&](std::size_t p) {
                return p + 1 < pages.size() ? pages[p + 1] : LineAt{blocks.size(), 0};
            };
            out.reserve(textBetween(blocks, pages[firstOfChunk], pageEnd(lastOfChunk - 1)) +
                        (lastOfChunk - firstOfChunk) * (pageHead.size() + 256));
            for (std::size_t p = firstOfChunk; p < lastOfChunk; ++p) {
                const std::size_t pageId = firstPage + 2 * p;
                chunkOffsets[pageId] = out.size();
                appendObjectStart(out, pageId);
                out += "<</Type/Page/Parent ";
                out += std::to_string(nodes ? firstNode + p / kKidsPerNode : 2);
                out += " 0 R/Resources 4 0 R";
                out += mediaBox;
                out += "/Contents ";
                out += std::to_string(pageId + 1);
                out += " 0 R>>\nendobj\n";
                chunkOffsets[pageId + 1] = out.size();
                appendObjectStart(out, pageId + 1);
                // The text goes straight in; its length, known after, into
                // the room left for it.
                out += "<</Length ";
                const std::size_t lengthAt = out.size();
                out += "                    >>\nstream\n";
                const std::size_t start = out.size();
                out += pageHead;
                appendPageText(out, setup, blocks, pages[p], pageEnd(p));
                out += "\nET\n";
                const std::string length = std::to_string(out.size() - start);
                out.replace(lengthAt, length.size(), length);
                out += "\nendstream\nendobj\n";
            }
            exchange::report(progress, 800 + int(150 * (c + 1) / chunks));
        },
        progress);
    exchange::checkCancel(progress);

    // The characters each font shows.
    std::array<std::vector<std::uint64_t>, kFaces> used;
    for (std::size_t f = 0; f < kFaces; ++f) {
        used[f].assign(kChars / 64, 0);
        for (const Block &block : blocks) {
            for (std::size_t w = 0; w < kChars / 64; ++w)
                used[f][w] |= block.used[f][w];
        }
    }
    blocks.clear();
    blocks.shrink_to_fit();

    std::string tail;
    const std::size_t header = 15;
    std::size_t at = header;
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t firstOfChunk = c * kPagesPerChunk;
        const std::size_t lastOfChunk = std::min(pages.size(), firstOfChunk + kPagesPerChunk);
        for (std::size_t p = firstOfChunk; p < lastOfChunk; ++p) {
            const std::size_t pageId = firstPage + 2 * p;
            offsets[pageId] = at + chunkOffsets[pageId];
            offsets[pageId + 1] = at + chunkOffsets[pageId + 1];
        }
        at += chunkText[c].size();
    }
    const auto object = [&](std::size_t id) {
        offsets[id] = at + tail.size();
        appendObjectStart(tail, id);
    };

    const std::string cmapHead = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n";
    const std::string cmapTail =
        "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    object(encodingObject);
    appendStream(tail,
                 QByteArray::fromStdString(
                     cmapHead +
                     "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>def\n"
                     "/CMapName/Lexomir-UCS-H def\n/CMapType 1 def\n/WMode 0 def\n" +
                     codeRanges("begincidrange", "endcidrange", false) + cmapTail),
                 "/Type/CMap/CMapName/Lexomir-UCS-H"
                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>");
    object(toUnicodeObject);
    appendStream(tail, QByteArray::fromStdString(
                           cmapHead +
                           "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                           "/CMapName/Lexomir-UCS def\n/CMapType 2 def\n" +
                           codeRanges("beginbfrange", "endbfrange", true) + cmapTail));

    static const char *const kTags[kFaces] = {"LXMAAA+", "LXMAAB+", "LXMAAC+"};
    for (std::size_t f = 0; f < kFaces; ++f) {
        const Face &face = setup.faces[f];
        const std::size_t id = fontObjects + 5 * f;
        const double em = 1000.0 / face.facts.unitsPerEm;
        const std::string name = kTags[f] + face.postScriptName.toStdString();
        // The glyph of each character shown (a CID is a character here).
        std::vector<bool> shown(std::size_t(face.facts.glyphCount), false);
        QByteArray cidToGid(2 * kChars, '\0');
        std::string widths;
        for (std::size_t c = 0; c < kChars; ++c) {
            if (!(used[f][c / 64] >> (c % 64) & 1))
                continue;
            const Glyph &g = face.glyphs[c];
            if (g.id < shown.size())
                shown[g.id] = true;
            cidToGid[qsizetype(2 * c)] = char(g.id >> 8);
            cidToGid[qsizetype(2 * c + 1)] = char(g.id & 0xFF);
            widths += std::to_string(c) + '[';
            appendNumber(widths, std::llround(double(g.advance) * em * 1000));
            widths += ']';
        }

        object(id);
        tail += "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding " +
                std::to_string(encodingObject) + " 0 R/DescendantFonts[" + std::to_string(id + 1) +
                " 0 R]/ToUnicode " + std::to_string(toUnicodeObject) + " 0 R>>\nendobj\n";

        object(id + 1);
        tail += "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
                "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                "/FontDescriptor " +
                std::to_string(id + 2) + " 0 R/CIDToGIDMap " + std::to_string(id + 4) +
                " 0 R/DW 1000/W[" + widths + "]>>\nendobj\n";

        object(id + 2);
        const TrueTypeFacts &t = face.facts;
        const auto units = [&](int v) { return std::to_string(std::lround(v * em)); };
        tail += "<</Type/FontDescriptor/FontName/" + name + "/Flags " +
                (t.italicAngle != 0 ? "68" : "4") + "/FontBBox[" + units(t.xMin) + ' ' +
                units(t.yMin) + ' ' + units(t.xMax) + ' ' + units(t.yMax) + "]/ItalicAngle ";
        appendNumber(tail, std::llround(t.italicAngle * 1000));
        tail += "/Ascent " + units(t.ascent) + "/Descent " + units(t.descent) + "/CapHeight " +
                units(t.capHeight) + "/StemV 80/FontFile2 " + std::to_string(id + 3) +
                " 0 R>>\nendobj\n";

        object(id + 3);
        const QByteArray file = trueTypeSubset(face.raw, shown);
        appendStream(tail, file, "/Length1 " + std::to_string(file.size()));

        object(id + 4);
        appendStream(tail, cidToGid);
    }

    object(4);
    tail += "<</Font<<";
    for (std::size_t f = 0; f < kFaces; ++f)
        tail += std::string(kFontNames[f]) + ' ' + std::to_string(fontObjects + 5 * f) + " 0 R";
    tail += ">>>>\nendobj\n";

    const auto kids = [&](std::size_t from, std::size_t to, std::size_t step, std::size_t first) {
        for (std::size_t k = from; k < to; ++k) {
            tail += std::to_string(first + step * k);
            tail += " 0 R ";
        }
    };
    // The page tree: the pages under a node each few thousand, as readers
    // that keep to the format's old limits on an array's size need.
    object(2);
    tail += "<</Type/Pages/Kids[";
    if (nodes)
        kids(0, nodes, 1, firstNode);
    else
        kids(0, pages.size(), 2, firstPage);
    tail += "]/Count " + std::to_string(pages.size()) + ">>\nendobj\n";
    for (std::size_t n = 0; n < nodes; ++n) {
        object(firstNode + n);
        const std::size_t from = n * kKidsPerNode;
        const std::size_t to = std::min(pages.size(), from + kKidsPerNode);
        tail += "<</Type/Pages/Parent 2 0 R/Kids[";
        kids(from, to, 2, firstPage);
        tail += "]/Count " + std::to_string(to - from) + ">>\nendobj\n";
    }

    object(1);
    tail += "<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
    object(3);
    tail +=
        "<</Title" + pdfText(source.title()) + "/Creator" + pdfText(programname::title()) +
        "/Producer" + pdfText(programname::title()) + "/CreationDate(D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() +
        "Z)>>\nendobj\n";

    const std::size_t xref = at + tail.size();
    tail += "xref\n0 " + std::to_string(objects) + "\n0000000000 65535 f \n";
    for (std::size_t id = 1; id < objects; ++id) {
        char line[21] = "0000000000 00000 n \n";
        for (std::size_t v = offsets[id], k = 10; k-- > 0; v /= 10)
            line[k] = char('0' + v % 10);
        tail.append(line, 20);
    }
    tail += "trailer\n<</Size " + std::to_string(objects) +
            "/Root 1 0 R/Info 3 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    exchange::OutputFile file;
    file.pieces.reserve(chunks + 2);
    file.pieces.push_back(std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", header));
    for (std::string &text : chunkText)
        file.pieces.push_back(std::move(text));
    file.pieces.push_back(std::move(tail));
    exchange::Output output;
    output.files.push_back(std::move(file));
    output.entries = qsizetype(entries.size());
    exchange::report(progress, 1000);
    return output;
}

} // namespace printing
