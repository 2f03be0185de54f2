#include "Recode.h"

#include "Cp1251.h"
#include "LineList.h"
#include "StoreError.h"

#include <algorithm>
#include <array>

namespace recode
{

namespace
{

bool isAscii(QByteArrayView bytes) noexcept
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool endsWith(QByteArrayView name, QByteArrayView suffix, bool exactly)
{
    if (name.size() < suffix.size())
        return false;
    const QByteArrayView tail = name.last(suffix.size());
    return exactly ? tail == suffix : tail.compare(suffix, Qt::CaseInsensitive) == 0;
}

// The entry a line belongs to, by the layout's suffixes, for the refusal to
// name: an expression's line, a word's list or a word line; else none.
failure::CannotRecode refusal(QByteArrayView line, qsizetype index, char32_t character,
                              TextEncoding encoding)
{
    failure::CannotRecode f;
    f.line = index + 1;
    f.character = character;
    f.encoding = encoding;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return f;
    const QByteArrayView name = line.first(eq);
    if (endsWith(name, "Vir", true)) {
        f.entryField = dict::Field::Expression;
        f.entry = name.chopped(3).toByteArray();
        return f;
    }
    for (const QByteArrayView suffix :
         {QByteArrayView("Desc"), QByteArrayView("Sin"), QByteArrayView("Ant")}) {
        if (endsWith(name, suffix, false)) {
            f.entryField = dict::Field::Word;
            f.entry = name.chopped(suffix.size()).toByteArray();
            return f;
        }
    }
    if (line.sliced(eq + 1) == " ") {
        f.entryField = dict::Field::Word;
        f.entry = name.toByteArray();
    }
    return f;
}

// The code page's upper half in UTF-8 (each byte's sequence, two or three
// bytes long), and the way back for every character below U+2200, where all
// of the page's characters lie (0: not in the page). Both from the codec's
// own table, so they agree with it for all 256 bytes.
struct Tables {
    char utf8[128][3];
    unsigned char length[128];
    std::array<unsigned char, 0x2200> back{};
    Tables()
    {
        for (int b = 0x80; b < 0x100; ++b) {
            const char16_t u = cp1251::toUnicode(static_cast<unsigned char>(b));
            char *out = utf8[b - 0x80];
            if (u < 0x800) {
                out[0] = char(0xC0 | (u >> 6));
                out[1] = char(0x80 | (u & 0x3F));
                length[b - 0x80] = 2;
            } else {
                out[0] = char(0xE0 | (u >> 12));
                out[1] = char(0x80 | ((u >> 6) & 0x3F));
                out[2] = char(0x80 | (u & 0x3F));
                length[b - 0x80] = 3;
            }
            if (u < back.size())
                back[u] = static_cast<unsigned char>(b);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// A line goes into UTF-8 byte by byte, without a detour through QString,
// written straight into room made for it: a million-word dictionary is
// converted in a few times the time its file takes to read and write.
char *writeAsUtf8(char *out, QByteArrayView cp1251Line, const Tables &t) noexcept
{
    for (const char c : cp1251Line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *out++ = c;
            continue;
        }
        const char *seq = t.utf8[b - 0x80];
        for (unsigned char k = 0; k < t.length[b - 0x80]; ++k)
            *out++ = seq[k];
    }
    return out;
}

// The same the other way for a line of well-formed UTF-8 that the page can
// hold; false (with \a out past some of it) for any other, which the caller
// then reads through the codec to find and name what does not fit.
bool writeAsCp1251(char *&out, QByteArrayView utf8Line, const Tables &t) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8Line.data());
    const auto *end = p + utf8Line.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *out++ = char(b);
            ++p;
            continue;
        }
        char32_t u = 0;
        if ((b & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            u = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if ((b & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
                   (p[2] & 0xC0) == 0x80) {
            u = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else {
            return false;
        }
        if (u < 0x80 || u >= t.back.size() || t.back[u] == 0)
            return false;
        *out++ = char(t.back[u]);
    }
    return true;
}

} // namespace

Form formOf(const LineList &lines) noexcept
{
    return {lines.encoding(), lines.hasByteOrderMark()};
}

Form formFor(const LineList &lines, TextEncoding encoding) noexcept
{
    if (encoding == TextEncoding::Windows1251)
        return {encoding, false};
    if (lines.encoding() == TextEncoding::Utf8)
        return formOf(lines);
    for (qsizetype i = 0; i < lines.count(); ++i) {
        if (!isAscii(lines.line(i)))
            return {encoding, false};
    }
    return {encoding, true};
}

void recode(LineList &lines, Form form)
{
    const TextEncoding from = lines.encoding();
    const qsizetype n = lines.count();
    QByteArray bytes;
    if (from == form.encoding) {
        bytes = lines.text();
    } else if (from == TextEncoding::Windows1251) {
        const Tables &t = tables();
        qsizetype room = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const QByteArrayView line = lines.line(i);
            room += line.size() + 2;
            for (const char c : line) {
                if (static_cast<unsigned char>(c) >= 0x80)
                    room += t.length[static_cast<unsigned char>(c) - 0x80] - 1;
            }
        }
        bytes.resize(room);
        char *out = bytes.data();
        for (qsizetype i = 0; i < n; ++i) {
            out = writeAsUtf8(out, lines.line(i), t);
            *out++ = '\r';
            *out++ = '\n';
        }
    } else {
        // A character of the page is never longer in it than in UTF-8.
        const Tables &t = tables();
        qsizetype room = 0;
        for (qsizetype i = 0; i < n; ++i)
            room += lines.line(i).size() + 2;
        bytes.resize(room);
        char *out = bytes.data();
        for (qsizetype i = 0; i < n; ++i) {
            const QByteArrayView line = lines.line(i);
            char *start = out;
            if (!writeAsCp1251(out, line, t)) {
                // Not the page's: the codec names the first character.
                const QString text = codec::toUnicode(from, line);
                QByteArray encoded;
                qsizetype bad = -1;
                if (!codec::fromUnicode(form.encoding, text, encoded, &bad)) {
                    char32_t character = text.at(bad).unicode();
                    if (text.at(bad).isHighSurrogate() && bad + 1 < text.size() &&
                        text.at(bad + 1).isLowSurrogate())
                        character = QChar::surrogateToUcs4(text.at(bad), text.at(bad + 1));
                    throw StoreError(refusal(line, i, character, from));
                }
                out = std::copy(encoded.cbegin(), encoded.cend(), start);
            }
            *out++ = '\r';
            *out++ = '\n';
        }
        bytes.truncate(out - bytes.constData());
    }
    if (form.encoding == TextEncoding::Windows1251 &&
        codec::detect(bytes).encoding == TextEncoding::Utf8)
        throw StoreError(failure::RecodeReadsBack{});
    // A save writes these bytes as they are: the lines keep no trace of the
    // file's old line ends, as after any save.
    lines.setText(bytes);
    lines.setEncoding(form.encoding, form.byteOrderMark);
}

} // namespace recode
