/*
 * Reads TrueType tables through QRawFont and rebuilds a smaller font file from them. The byte
 * helpers at the top read and write big-endian numbers, the order TrueType uses on every machine.
 * trueTypeFacts decides whether a font can be used and gathers its metrics; trueTypeSubset then
 * keeps the outlines of the used glyphs and writes a new file around them. The subset relies on
 * table sizes that only trueTypeFacts checks, so call that first and stop if it returns nothing.
 */
#include "FontSubset.h"

#include <QRawFont>

#include <algorithm>
#include <array>
#include <string_view>

namespace printing
{

namespace
{

// A read outside the table gives 0 instead of failing, so a truncated table yields zeros; s16 and
// u32 inherit this.
std::uint16_t u16(const QByteArray &t, qsizetype at)
{
    if (at < 0 || at + 2 > t.size())
        return 0;
    return std::uint16_t((std::uint8_t(t[at]) << 8) | std::uint8_t(t[at + 1]));
}

std::int16_t s16(const QByteArray &t, qsizetype at)
{
    return std::int16_t(u16(t, at));
}

std::uint32_t u32(const QByteArray &t, qsizetype at)
{
    return (std::uint32_t(u16(t, at)) << 16) | u16(t, at + 2);
}

// Overwrites in place without a range check, unlike u16: the caller must know that both bytes
// exist.
void put16(QByteArray &t, qsizetype at, std::uint16_t v)
{
    t[at] = char(v >> 8);
    t[at + 1] = char(v);
}

void put32(QByteArray &t, qsizetype at, std::uint32_t v)
{
    put16(t, at, std::uint16_t(v >> 16));
    put16(t, at + 2, std::uint16_t(v));
}

void append32(QByteArray &t, std::uint32_t v)
{
    t.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow. A short last word is filled
// with zero bytes, so 00 00 00 01 02 gives 1 + 0x02000000 = 0x02000001, the same as for the padded
// table.
std::uint32_t checksum(const QByteArray &t)
{
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < t.size() ? std::uint8_t(t[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// Where glyph \a g's outline lies in the glyf table, from the loca table.
std::pair<std::uint32_t, std::uint32_t> glyphSpan(const QByteArray &loca, bool longOffsets, int g)
{
    // A glyph ends where the next one starts, so loca holds one entry more than there are glyphs.
    // Short entries store half the byte offset: 50 means byte 100.
    if (longOffsets)
        return {u32(loca, 4 * g), u32(loca, 4 * g + 4)};
    return {2u * u16(loca, 2 * g), 2u * u16(loca, 2 * g + 2)};
}

} // namespace

std::optional<TrueTypeFacts> trueTypeFacts(const QRawFont &font)
{
    const QByteArray head = font.fontTable("head");
    const QByteArray hhea = font.fontTable("hhea");
    const QByteArray maxp = font.fontTable("maxp");
    // The 54 bytes of head also cover the loca format at offset 50, which trueTypeSubset reads and
    // rewrites.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 ||
        font.fontTable("glyf").isEmpty() || font.fontTable("loca").isEmpty() ||
        font.fontTable("hmtx").isEmpty())
        return std::nullopt;
    const QByteArray os2 = font.fontTable("OS/2");
    // Restricted licence embedding: the font may not leave the machine.
    if (os2.size() >= 10 && (u16(os2, 8) & 0x000F) == 0x0002)
        return std::nullopt;
    TrueTypeFacts facts;
    facts.unitsPerEm = u16(head, 18);
    if (facts.unitsPerEm == 0)
        return std::nullopt;
    facts.xMin = s16(head, 36);
    facts.yMin = s16(head, 38);
    facts.xMax = s16(head, 40);
    facts.yMax = s16(head, 42);
    facts.ascent = s16(hhea, 4);
    facts.descent = s16(hhea, 6);
    facts.glyphCount = u16(maxp, 4);
    // The capital height exists only from version 2 of OS/2 on; older or shorter tables fall back
    // to the ascent.
    facts.capHeight = os2.size() >= 90 && u16(os2, 0) >= 2 ? s16(os2, 88) : facts.ascent;
    const QByteArray post = font.fontTable("post");
    // The angle is signed 16.16 fixed point: 0xFFF40000 becomes -12.0.
    if (post.size() >= 8)
        facts.italicAngle = double(std::int32_t(u32(post, 4))) / 65536.0;
    return facts;
}

QByteArray trueTypeSubset(const QRawFont &font, const std::vector<bool> &used)
{
    QByteArray head = font.fontTable("head");
    const QByteArray loca = font.fontTable("loca");
    const QByteArray glyf = font.fontTable("glyf");
    const int glyphs = u16(font.fontTable("maxp"), 4);
    const bool longOffsets = s16(head, 50) != 0;

    // The glyphs to keep: those shown, .notdef, and every part of a
    // composite glyph kept, to any depth.
    std::vector<bool> keep(std::size_t(glyphs), false);
    std::vector<int> todo;
    // Each glyph is queued at most once, so composites that refer to each other cannot loop
    // forever; numbers out of range are ignored.
    auto mark = [&](int g) {
        if (g >= 0 && g < glyphs && !keep[std::size_t(g)]) {
            keep[std::size_t(g)] = true;
            todo.push_back(g);
        }
    };
    mark(0);
    for (std::size_t g = 0; g < used.size(); ++g) {
        if (used[g])
            mark(int(g));
    }
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        const auto [begin, end] = glyphSpan(loca, longOffsets, g);
        // Only a composite has a negative contour count. Empty glyphs, whose begin equals end,
        // have no parts to follow either.
        if (end <= begin + 10 || s16(glyf, begin) >= 0)
            continue;
        enum : std::uint16_t {
            ArgsAreWords = 0x0001,
            HaveScale = 0x0008,
            MoreComponents = 0x0020,
            HaveXYScale = 0x0040,
            HaveTwoByTwo = 0x0080
        };
        qsizetype at = qsizetype(begin) + 10;
        for (;;) {
            if (at + 4 > qsizetype(end))
                break;
            const std::uint16_t flags = u16(glyf, at);
            mark(u16(glyf, at + 2));
            // Flags and glyph number take 4 bytes, the two arguments 2 or 4, and the optional
            // scale follows. Flags 0x0029 thus advance by 4 + 4 + 2 = 10 bytes.
            at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
            if (flags & HaveScale)
                at += 2;
            else if (flags & HaveXYScale)
                at += 4;
            else if (flags & HaveTwoByTwo)
                at += 8;
            if (!(flags & MoreComponents))
                break;
        }
    }

    // Glyph numbers stay as they were: a dropped glyph gets two equal offsets, hence no outline.
    // That keeps hmtx, cmap and the part numbers inside composites valid without rewriting them.
    QByteArray newGlyf;
    QByteArray newLoca;
    newLoca.reserve(4 * (glyphs + 1));
    for (int g = 0; g < glyphs; ++g) {
        append32(newLoca, std::uint32_t(newGlyf.size()));
        if (!keep[std::size_t(g)])
            continue;
        const auto [begin, end] = glyphSpan(loca, longOffsets, g);
        if (end > begin && end <= std::uint32_t(glyf.size()))
            newGlyf.append(glyf.constData() + begin, qsizetype(end - begin));
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
    }
    append32(newLoca, std::uint32_t(newGlyf.size()));
    // The field must be zero while both the head checksum and the whole file's sum are taken.
    put32(head, 8, 0);  // checkSumAdjustment, set below
    put16(head, 50, 1); // long loca offsets

    // The tables a reader of an embedded TrueType font uses, in tag order.
    struct Table {
        std::string_view tag;
        QByteArray data;
    };
    std::vector<Table> tables;
    for (const char *tag :
         {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}) {
        const std::string_view t(tag);
        QByteArray data = t == "glyf"   ? newGlyf
                          : t == "loca" ? newLoca
                          : t == "head" ? head
                                        : font.fontTable(tag);
        if (!data.isEmpty())
            tables.push_back({t, std::move(data)});
    }

    QByteArray file;
    const auto count = std::uint16_t(tables.size());
    std::uint16_t power = 1, log2 = 0;
    // Finds the largest power of two not above the table count, for the directory's search fields.
    // With 11 tables, power is 8 and log2 is 3, giving 128, 3 and a range shift of 176 - 128 = 48.
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    append32(file, 0x00010000);
    file.append(char(count >> 8)).append(char(count));
    file.append(char((power * 16) >> 8)).append(char(power * 16));
    file.append(char(log2 >> 8)).append(char(log2));
    const std::uint16_t rangeShift = std::uint16_t(count * 16 - power * 16);
    file.append(char(rangeShift >> 8)).append(char(rangeShift));
    std::uint32_t offset = 12 + 16 * count;
    qsizetype headAt = 0;
    for (const Table &t : tables) {
        file.append(t.tag.data(), 4);
        append32(file, checksum(t.data));
        append32(file, offset);
        append32(file, std::uint32_t(t.data.size()));
        if (t.tag == "head")
            headAt = offset;
        // Rounds up to a multiple of four, 5 to 8, and must match the padding written below, or
        // later offsets would point wrong. The directory itself keeps the unpadded length.
        offset += (std::uint32_t(t.data.size()) + 3) & ~3u;
    }
    for (const Table &t : tables) {
        file += t.data;
        while (file.size() % 4)
            file.append('\0');
    }
    // Makes the words of the finished file add up to 0xB1B0AFBA, modulo 2^32. This must come last,
    // since any later change to the file would spoil the sum.
    put32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}

} // namespace printing
