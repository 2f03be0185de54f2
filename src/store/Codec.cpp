// Codec: the rule that tells the encodings apart, and the conversions in
// either.
#include "Codec.h"

#include "Cp1251.h"
#include "StoreError.h"
#include "Utf8.h"

namespace codec
{

Detected detect(QByteArrayView bytes) noexcept
{
    const bool mark = bytes.startsWith(kByteOrderMark);
    bool multiByte = false;
    // Windows-1251 Russian text fails at its first letter: a small letter
    // (0xE0..0xFF) or a capital followed by another letter is never UTF-8.
    if (!utf8::isValid(mark ? bytes.sliced(kByteOrderMark.size()) : bytes, &multiByte))
        return {};
    if (!mark && !multiByte)
        return {};
    return {TextEncoding::Utf8, mark};
}

QString nameOf(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8")
                                          : QStringLiteral("Windows-1251");
}

QString toUnicode(TextEncoding encoding, QByteArrayView bytes)
{
    return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : cp1251::toUnicode(bytes);
}

bool fromUnicode(TextEncoding encoding, const QString &text, QByteArray &out, qsizetype *badIndex)
{
    if (encoding != TextEncoding::Utf8)
        return cp1251::fromUnicode(text, out, badIndex);
    // QString::toUtf8 would put U+FFFD for a lone surrogate: a character
    // silently replaced.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            if (badIndex)
                *badIndex = i;
            return false;
        }
    }
    out = text.toUtf8();
    return true;
}

QByteArray fromUnicodeOrThrow(TextEncoding encoding, const QString &text, dict::Field field)
{
    if (encoding != TextEncoding::Utf8)
        return cp1251::fromUnicodeOrThrow(text, field);
    QByteArray out;
    qsizetype bad = -1;
    if (!fromUnicode(encoding, text, out, &bad))
        throw StoreError(
            failure::NotInCodePage{field, char32_t(text[bad].unicode()), TextEncoding::Utf8});
    return out;
}

bool equalsFolded(TextEncoding encoding, QByteArrayView a, QByteArrayView b) noexcept
{
    return encoding == TextEncoding::Utf8 ? utf8::equalsFolded(a, b) : cp1251::equalsFolded(a, b);
}

bool Cp1251::equalsFolded(QByteArrayView a, QByteArrayView b) noexcept
{
    return cp1251::equalsFolded(a, b);
}

bool Utf8::equalsFolded(QByteArrayView a, QByteArrayView b) noexcept
{
    return utf8::equalsFolded(a, b);
}

} // namespace codec
