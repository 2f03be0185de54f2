/*
 * Converts words between Qt's UTF-16 and the bytes of a dictionary's character set. forSet picks
 * the conversion by name, and the codec it returns carries that choice into encode and decode.
 * UTF-8 goes through Qt's own conversion, while an 8-bit page is taken as ASCII below 0x80 and
 * looked up in a 128-entry table from there up.
 */
#include "SpellCodec.h"

#include <QByteArray>

namespace
{

struct CodePage {
    const char *name;
    std::array<char16_t, 128> upper;
};

const CodePage kCodePages[] = {
#include "CodePages.inc"
};

// Hunspell compares set names by their letters and digits in lower case, so
// "ISO-8859-5", "iso8859_5" and "ISO8859-5" are one set.
QString setKey(QStringView set)
{
    QString key;
    for (const QChar c : set) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            key += c.toLower();
    }
    return key;
}

} // namespace

std::optional<SpellCodec> SpellCodec::forSet(QStringView set)
{
    const QString key = setKey(set);
    SpellCodec codec;
    if (key == QLatin1String("utf8"))
        return codec;
    for (const CodePage &page : kCodePages) {
        if (setKey(QString::fromLatin1(page.name)) == key ||
            // Dictionaries also write the Windows page without its maker.
            (key == QLatin1String("cp1251") &&
             setKey(QString::fromLatin1(page.name)) == QLatin1String("microsoftcp1251"))) {
            codec.utf8_ = false;
            // The tables have static storage, so copies of the codec can share this pointer and
            // need not own anything.
            codec.upper_ = &page.upper;
            return codec;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SpellCodec::encode(QStringView word) const
{
    if (utf8_) {
        const QByteArray bytes = word.toUtf8();
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    std::string out;
    out.reserve(std::size_t(word.size()));
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < upper_->size(); ++i) {
            if ((*upper_)[i] == u && u != 0) {
                // The table index is the byte less 0x80: a character found at index 0x10 is
                // written as byte 0x90.
                out += char(0x80 + i);
                found = true;
                break;
            }
        }
        // One character without a byte rejects the whole word, so the caller does not get a
        // shortened one.
        if (!found)
            return std::nullopt;
    }
    return out;
}

QString SpellCodec::decode(std::string_view bytes) const
{
    if (utf8_)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        if (byte < 0x80) {
            out += QLatin1Char(char(byte));
            continue;
        }
        // Zero in the table marks a byte that stands for no character.
        const char16_t u = (*upper_)[byte - 0x80];
        out += u != 0 ? QChar(u) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}
