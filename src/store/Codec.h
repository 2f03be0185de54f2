#pragma once

// Codec: the two encodings a dictionary file may have, told from its bytes
// at every load, and the conversions at the windows' boundary in either.
//
// Inside the store text stays in the file's own bytes. Every rule of the
// format is about ASCII bytes, so splitting lines and testing suffixes is
// the same in both; folding, collation, prefix matching and decoding are
// not. Code that depends on them is written once as a template over a codec
// type (codec::Cp1251 or codec::Utf8) and chosen once per call with
// codec::dispatch, never per byte.
//
// The rule that tells them apart (detect): bytes that are valid UTF-8, after
// an optional UTF-8 byte-order mark, and hold at least one multi-byte
// sequence or that mark are UTF-8; anything else is Windows-1251, and a
// mark before bytes that are not UTF-8 then stays part of the first line.
//
// Where the encoding lives: LineText::encoding() (told by LineList at every
// load or setText), DictionaryFile::encoding(), NameList::encoding(). How a
// name compares: codec::equalsFolded for exact lookups (marks count);
// utf8::compareKeys, utf8::keyStartsWith and utf8::KeyReader for order and
// prefix matching that ignore the stress marks (see Utf8.h).

#include "Field.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

/// How a dictionary file holds its text.
enum class TextEncoding : std::uint8_t { Windows1251, Utf8 };

namespace codec
{

/// The UTF-8 byte-order mark.
inline constexpr QByteArrayView kByteOrderMark = "\xEF\xBB\xBF";

struct Detected {
    TextEncoding encoding = TextEncoding::Windows1251;
    /// Whether the bytes begin with a UTF-8 byte-order mark that is not
    /// part of the text (only ever with Utf8).
    bool byteOrderMark = false;
};
/// Which encoding the file of \a bytes has, by the rule above.
Detected detect(QByteArrayView bytes) noexcept;

/// The name the status bar shows: "Windows-1251" or "UTF-8".
QString nameOf(TextEncoding encoding);

/// Decodes \a bytes of a file in \a encoding.
QString toUnicode(TextEncoding encoding, QByteArrayView bytes);
/// Encodes \a text for a file in \a encoding; false when it cannot hold a
/// character, whose index is left in \a badIndex (see cp1251::fromUnicode).
/// For UTF-8 only a lone surrogate cannot be held. No normalization here.
bool fromUnicode(TextEncoding encoding, const QString &text, QByteArray &out,
                 qsizetype *badIndex = nullptr);
/// Encodes \a text; throws StoreError (NotInCodePage) naming the first
/// character the encoding cannot hold and the field \a field it was typed in.
QByteArray fromUnicodeOrThrow(TextEncoding encoding, const QString &text,
                              dict::Field field = dict::Field::None);

/// Whether \a a and \a b are one name without regard to case, in \a encoding.
bool equalsFolded(TextEncoding encoding, QByteArrayView a, QByteArrayView b) noexcept;

/// Windows-1251: one byte a character, folded and collated by tables.
struct Cp1251 {
    static constexpr TextEncoding kEncoding = TextEncoding::Windows1251;
    /// Folding keeps a name's length in bytes, so a name that folds equal
    /// to another is just as long.
    static constexpr bool kFoldKeepsLength = true;
    static bool equalsFolded(QByteArrayView a, QByteArrayView b) noexcept;
};

/// UTF-8: code points folded by Unicode's simple case folding (see Utf8.h).
struct Utf8 {
    static constexpr TextEncoding kEncoding = TextEncoding::Utf8;
    /// «K» (U+212A) folds to «k»: names of other lengths may be one name.
    static constexpr bool kFoldKeepsLength = false;
    static bool equalsFolded(QByteArrayView a, QByteArrayView b) noexcept;
};

/// Calls \a f with codec::Cp1251{} or codec::Utf8{} as \a encoding says.
template <class F> decltype(auto) dispatch(TextEncoding encoding, F &&f)
{
    if (encoding == TextEncoding::Utf8)
        return f(Utf8{});
    return f(Cp1251{});
}

} // namespace codec
