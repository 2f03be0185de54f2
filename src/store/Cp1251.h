#pragma once

// Cp1251: Windows-1251, the code page of every dictionary file. Decoding
// for the windows, encoding with the one message for a character the code
// page cannot hold, and the case folding and collation weights that name
// lookups, the word list's sort and its prefix search are built on.

#include "Field.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

/// Windows-1251, the code page of dictionary files. Text stays in these bytes
/// inside the store; the windows convert at their boundary through here.
namespace cp1251
{

/// The character that byte \a b stands for (0x98, unassigned, maps to U+0098).
char16_t toUnicode(unsigned char b) noexcept;

/// Decodes \a bytes; every byte yields exactly one character.
QString toUnicode(QByteArrayView bytes);

/// Encodes \a text. Returns false and leaves the index of the first character
/// the code page cannot hold in \a badIndex (a surrogate pair counts as one
/// character starting at that index); \a out is then unspecified.
bool fromUnicode(const QString &text, QByteArray &out, qsizetype *badIndex = nullptr);

/// Encodes \a text; throws StoreError (failure::NotInCodePage) naming the
/// first character that the code page cannot hold and, when given, the field
/// \a field it was typed in. This is the one refusal of such a character,
/// wherever it turns up.
QByteArray fromUnicodeOrThrow(const QString &text, dict::Field field = dict::Field::None);

/// Case folding: every Latin and Cyrillic capital letter of the code page maps
/// to its small letter, every other byte to itself.
const std::array<unsigned char, 256> &foldTable() noexcept;

inline unsigned char fold(unsigned char b) noexcept
{
    return foldTable()[b];
}

/// Collation weight for sorting without regard to case: folds case and puts
/// «ё» right after «е»; distinct folded letters keep distinct weights.
const std::array<std::uint16_t, 256> &collationTable() noexcept;
/// The collation weights renumbered densely from zero, so that a rank fits in
/// one byte and a sort key packs several leading characters.
const std::array<std::uint8_t, 256> &collationRanks() noexcept;

/// True when \a a and \a b are equal without regard to case.
bool equalsFolded(QByteArrayView a, QByteArrayView b) noexcept;

} // namespace cp1251
