// Cp1251: the code page's tables, built once, and the conversions.
#include "Cp1251.h"

#include "StoreError.h"

#include <QChar>

#include <algorithm>

namespace cp1251
{
namespace
{

// The upper half of the code page. 0x98 has no character of its own; it maps
// to U+0098 so that every byte survives a round trip through QString.
constexpr char16_t kUpper[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Byte for a character outside ASCII and the contiguous А..я block; -1 if none.
int upperByteFor(char16_t c) noexcept
{
    if (c >= 0x0410 && c <= 0x044F)
        return int(c - 0x0410 + 0xC0);
    for (int i = 0; i < 0x40; ++i) {
        if (kUpper[i] == c)
            return 0x80 + i;
    }
    return -1;
}

std::array<unsigned char, 256> makeFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>(b);
    for (int b = 0; b < 256; ++b) {
        const char16_t c = toUnicode(static_cast<unsigned char>(b));
        const QChar ch(c);
        if (!ch.isLetter() || ch.isLower())
            continue;
        const char16_t lower = ch.toLower().unicode();
        if (lower == c)
            continue;
        const int lb = lower < 0x80 ? int(lower) : upperByteFor(lower);
        if (lb >= 0)
            table[b] = static_cast<unsigned char>(lb);
    }
    return table;
}

std::array<std::uint16_t, 256> makeCollationTable()
{
    // Four slots per folded byte leave room to file the letters that Windows-1251
    // keeps outside the А..я block right after their nearest Russian letter.
    const auto &fold = foldTable();
    std::array<std::uint16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<std::uint16_t>(fold[b] * 4);
    struct After {
        unsigned char small;
        unsigned char base;
        int slot;
    };
    constexpr After kAfter[] = {
        {0xB8, 0xE5, 1}, // ё after е
        {0xBA, 0xE5, 2}, // є after е
        {0xB4, 0xE3, 1}, // ґ after г
        {0x83, 0xE3, 2}, // ѓ after г
        {0x90, 0xE4, 1}, // ђ after д
        {0xBE, 0xE7, 1}, // ѕ after з
        {0xB3, 0xE8, 1}, // і after и
        {0xBF, 0xE8, 2}, // ї after и
        {0xBC, 0xE8, 3}, // ј after и
        {0x9D, 0xEA, 1}, // ќ after к
        {0x9A, 0xEB, 1}, // љ after л
        {0x9C, 0xED, 1}, // њ after н
        {0x9E, 0xF2, 1}, // ћ after т
        {0xA2, 0xF3, 1}, // ў after у
        {0x9F, 0xF7, 1}, // џ after ч
    };
    for (const After &a : kAfter) {
        const auto weight = static_cast<std::uint16_t>(a.base * 4 + a.slot);
        for (int b = 0; b < 256; ++b) {
            if (fold[b] == a.small)
                table[b] = weight;
        }
    }
    return table;
}

} // namespace

char16_t toUnicode(unsigned char b) noexcept
{
    return b < 0x80 ? char16_t(b) : kUpper[b - 0x80];
}

QString toUnicode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

bool fromUnicode(const QString &text, QByteArray &out, qsizetype *badIndex)
{
    out.resize(text.size());
    char *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const int b = c < 0x80 ? int(c) : upperByteFor(c);
        if (b < 0) {
            if (badIndex)
                *badIndex = i;
            return false;
        }
        dst[i] = static_cast<char>(b);
    }
    return true;
}

QByteArray fromUnicodeOrThrow(const QString &text, dict::Field field)
{
    QByteArray out;
    qsizetype bad = -1;
    if (!fromUnicode(text, out, &bad)) {
        const bool pair =
            text[bad].isHighSurrogate() && bad + 1 < text.size() && text[bad + 1].isLowSurrogate();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[bad], text[bad + 1]) : char32_t(text[bad].unicode());
        throw StoreError(failure::NotInCodePage{field, code});
    }
    return out;
}

const std::array<unsigned char, 256> &foldTable() noexcept
{
    static const std::array<unsigned char, 256> table = makeFoldTable();
    return table;
}

const std::array<std::uint16_t, 256> &collationTable() noexcept
{
    static const std::array<std::uint16_t, 256> table = makeCollationTable();
    return table;
}

const std::array<std::uint8_t, 256> &collationRanks() noexcept
{
    static const std::array<std::uint8_t, 256> ranks = [] {
        const auto &w = collationTable();
        std::array<std::uint16_t, 256> sorted{};
        std::copy(w.begin(), w.end(), sorted.begin());
        std::sort(sorted.begin(), sorted.end());
        const auto last = std::unique(sorted.begin(), sorted.end());
        std::array<std::uint8_t, 256> r{};
        for (int b = 0; b < 256; ++b)
            r[b] = std::uint8_t(std::lower_bound(sorted.begin(), last, w[b]) - sorted.begin());
        return r;
    }();
    return ranks;
}

bool equalsFolded(QByteArrayView a, QByteArrayView b) noexcept
{
    if (a.size() != b.size())
        return false;
    const auto &f = foldTable();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (f[static_cast<unsigned char>(a[i])] != f[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

} // namespace cp1251
