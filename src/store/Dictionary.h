#pragma once

// Dictionary: the dictionary layout on top of a LineList, and the only place
// that knows it: which lines are words (the word value " "), which are
// expressions (the "Vir" suffix), how a list of items is written in a value,
// and how an entry is found, written and deleted.

#include "LineList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/// The dictionary layout on top of a LineList: a word W owns the names W,
/// W"Desc", W"Sin" and W"Ant"; an expression E the name E"Vir". Everything
/// here works on Windows-1251 bytes.
namespace dict
{

using Items = QList<QByteArray>;

inline constexpr QByteArrayView kWordValue = " ";
inline constexpr QByteArrayView kDesc = "Desc";
inline constexpr QByteArrayView kSin = "Sin";
inline constexpr QByteArrayView kAnt = "Ant";
inline constexpr QByteArrayView kVir = "Vir";

/// Each item followed by ";"; no items give the empty value.
QByteArray encodeList(const Items &items);

/// Splits a list value into its items. A final empty item is dropped; a
/// remainder of two or more characters without ";" is the last item, a
/// single last character without ";" is dropped (a character of \a encoding:
/// in UTF-8 one code point, however many bytes it takes).
Items decodeList(QByteArrayView value, TextEncoding encoding = TextEncoding::Windows1251);
/// The list value \a value with \a items added after what it holds. Every
/// byte of \a value stays, so that nothing the user never saw is lost: a
/// value that does not end in ";" has its tail ended by one before the new
/// items (that tail then reads as an item). Only a value ending in ";" that
/// decodes to less than it holds (a final empty item, a lone ";") is
/// encoded anew from its items, which would otherwise show an empty item.
QByteArray appendToList(QByteArrayView value, const Items &items,
                        TextEncoding encoding = TextEncoding::Windows1251);

/// Whether \a w is a word: the first line named \a w (in any case) is a
/// word line, its value exactly one space.
bool hasWord(const LineList &lines, QByteArrayView w);

/// The expression that line \a i holds: its name less a case-exact "Vir"
/// suffix; nothing for other lines.
std::optional<QByteArrayView> expressionOf(const LineList &lines, qsizetype i);

/// Which lists entryLines() makes.
enum class Lists { Words = 1, Expressions = 2, Both = 3 };

struct EntryLines {
    NameIndex::Lines words;       // see below, in file order
    NameIndex::Lines expressions; // see expressionOf, in file order
    /// Some of the words are lines without "=" (the empty name's); every
    /// other line listed holds one.
    bool wordsWithoutName = false;
};

/// The indexes of the word lines and of the expression lines of \a lines, or
/// of either alone. A word line is one whose name's first line (in any case)
/// has the value of exactly one space, so a later namesake of a word is
/// listed too; lines without "=" count as the empty name. Words are found
/// while the name index is built, and the expressions with them when both
/// are asked for, so that a big list is read once; expressions alone need no
/// index.
EntryLines entryLines(const LineList &lines, Lists which = Lists::Both);

struct WordEntry {
    Items meaning;
    Items synonyms;
    Items antonyms;
};

/// The lists of word \a w; a missing line reads as an empty list.
WordEntry findWord(const LineList &lines, QByteArrayView w);
/// The explanation of expression \a e.
Items findExpression(const LineList &lines, QByteArrayView e);

struct ExpressionEntry {
    QByteArray expression; // as its line spells it
    Items explanation;
};
/// Expression \a e as the file holds it: the line a write would change (the
/// first named for it in any case), with that line's spelling and
/// explanation; nothing when there is no such line.
std::optional<ExpressionEntry> storedExpression(const LineList &lines, QByteArrayView e);

/// Sets W to " " and the three lists, in that order: existing lines are
/// rewritten in place, missing ones appended, emptied ones removed. A write
/// acts only on a line of its own kind, as the names are shared («assist» +
/// "Ant" is the word «assistant»): throws StoreError naming both entries, and
/// changes nothing, when W's line is not a word line or a filled list's line
/// is one. An emptied list leaves such a word line alone.
void writeWord(LineList &lines, QByteArrayView w, const Items &meaning, const Items &synonyms,
               const Items &antonyms);
/// writeWord with the values of the three list lines (meaning, synonyms,
/// antonyms) as they are to be stored; a list given as nothing is left
/// alone: its line, or its absence, stays as it is, byte for byte.
void writeWordValues(LineList &lines, QByteArrayView w,
                     const std::array<std::optional<QByteArray>, 3> &values);
/// Sets E"Vir" to the encoded explanation; an empty one removes the line.
/// When E"Vir" is a word line, an explanation is refused (StoreError, nothing
/// changed) and an empty one leaves the word alone.
void writeExpression(LineList &lines, QByteArrayView e, const Items &explanation);
/// Removes the first line named W when it is a word line, and the first line
/// named W"Desc", W"Sin" and W"Ant" when it is not one.
void deleteWord(LineList &lines, QByteArrayView w);
/// Removes the first line named E"Vir", if present and not a word line.
void deleteExpression(LineList &lines, QByteArrayView e);

QByteArray concat(QByteArrayView a, QByteArrayView b);

} // namespace dict
