#include "Recode.h"

#include "Cp1251.h"
#include "LineList.h"
#include "StoreError.h"

#include <algorithm>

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
    } else {
        QByteArray encoded;
        for (qsizetype i = 0; i < n; ++i) {
            const QByteArrayView line = lines.line(i);
            // ASCII is the same in both: most lines of a Latin dictionary,
            // and the suffixes and separators of every line.
            if (isAscii(line)) {
                bytes += line;
            } else {
                const QString text = codec::toUnicode(from, line);
                qsizetype bad = -1;
                if (!codec::fromUnicode(form.encoding, text, encoded, &bad)) {
                    char32_t character = text.at(bad).unicode();
                    if (text.at(bad).isHighSurrogate() && bad + 1 < text.size() &&
                        text.at(bad + 1).isLowSurrogate())
                        character = QChar::surrogateToUcs4(text.at(bad), text.at(bad + 1));
                    throw StoreError(refusal(line, i, character, from));
                }
                bytes += encoded;
            }
            bytes += "\r\n";
        }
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
