#pragma once

// DictCheck: what is wrong with a dictionary, found over a prepared
// DictSnapshot, and the one repair it offers: adding the missing half of a
// one-sided synonym or antonym pair.
//
// The calling sequence:
//
//   check(snapshot, progress)  every finding, grouped by kind, in line order
//                              within a kind; may run on any thread.
//   backLinks(snapshot, report) the additions that make every one-sided pair
//                              two-sided, by name, so that they can be made
//                              on the file as it is at the moment of writing.
//   addBackLinks(lines, links) makes them on the lines of the file now; throws
//                              StoreError and changes nothing when the file no
//                              longer holds what the check saw. The windows
//                              call entries::addBackLinks, which does so on
//                              the file through DictionaryFile::changeOnDisk.
//   entryText, itemText, nameText, lineText
//                              what a finding shows, as text, for the windows.
//
// Items and names compare as names do, without regard to case; an item names
// a word when a lookup of it finds a word line.

#include "Codec.h"
#include "DictSnapshot.h"
#include "UninitVector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace dictcheck
{

enum class Kind : std::uint8_t {
    MissingWord,       ///< a synonym or antonym that names no word
    OneSided,          ///< A lists B, B is a word, B's same list does not list A
    Contradiction,     ///< A lists B in one list, B lists A in the other only
    SynonymAndAntonym, ///< one item both a synonym and an antonym of a word
    ListsItself,       ///< a word among its own synonyms or antonyms
    OrphanList,        ///< a "…Desc", "…Sin" or "…Ant" line with no word
    NoEquals,          ///< a line without "="
    DuplicateName,     ///< a line whose name a line above bears too
    EmptyName,         ///< a line with an empty name
    EmptyWord,         ///< a word with no meaning, synonyms or antonyms
    EmptyExpression,   ///< an expression with an empty explanation
};
inline constexpr int kKinds = 11;

/// Which list of a word an item stands in.
enum class List : std::uint8_t { None, Synonyms, Antonyms };

struct Finding {
    /// The entry it concerns: a word line (the first of the word's name) or
    /// an expression line; DictSnapshot::kNone for a line no entry owns.
    std::uint32_t entry = DictSnapshot::kNone;
    /// The line it was found on: the list line of an item, else the line.
    std::uint32_t line = DictSnapshot::kNone;
    /// OneSided, Contradiction: the word line of B; DuplicateName: the
    /// first line of the name; else kNone.
    std::uint32_t other = DictSnapshot::kNone;
    /// The item, for the findings about one: where it starts in the line.
    std::uint32_t itemAt = 0;
    std::uint32_t itemLength = 0;
    List list = List::None;
    bool operator==(const Finding &) const = default;
};

// The lists are the store's big arrays: on a big dictionary with millions
// of findings, allocating them page by page cost more than finding them.
struct Report {
    std::array<UnwrittenVector<Finding>, kKinds> found;
    const UnwrittenVector<Finding> &of(Kind kind) const { return found[std::size_t(kind)]; }
};

/// Lets another thread follow a check and stop it.
struct Progress {
    std::atomic<bool> cancel{false};
    std::atomic<int> permille{0};
};

/// Checks \a snapshot, preparing it first. Throws DictSnapshot::Cancelled
/// when \a progress asks to stop.
Report check(const DictSnapshot &snapshot, Progress *progress = nullptr);

/// The item a finding is about (empty for findings about no item).
QByteArrayView itemOf(const DictSnapshot &snapshot, const Finding &finding);

/// One addition of a back link: \a listedBy goes into \a word's \a list.
struct BackLink {
    QByteArray word;
    QByteArray listedBy;
    List list = List::Synonyms;
    bool operator==(const BackLink &) const = default;
};

/// The additions that make the one-sided pairs of \a report two-sided, one for
/// each pair, in the order found. A name that no list can hold as an item (an
/// empty one, or one with ";") is left out, and so is a pair whose word lists
/// the other in both its lists: which list the back link belongs in is the
/// user's to say. A pair that the other word answers in its other list is no
/// one-sided pair at all but a contradiction, and never completed.
std::vector<BackLink> backLinks(const DictSnapshot &snapshot, const Report &report);

/// How many words \a links change, their names compared as \a encoding folds them.
int wordsChanged(const std::vector<BackLink> &links,
                 TextEncoding encoding = TextEncoding::Windows1251);

/// Adds \a links to \a lines: each word's list line keeps its bytes and gains
/// the new items at its end (see dict::appendToList), or is appended when
/// the word had none. Every link is checked first: when a word is gone, no
/// longer lists the other, already has the back link, lists it (or is listed
/// by it) in the other list, or its list's name is another word's line,
/// throws StoreError and leaves \a lines as they were.
void addBackLinks(LineList &lines, const std::vector<BackLink> &links);

// For the windows, in Unicode text, decoded only when asked (a list decodes
// the rows it draws). Every byte of the code page decodes to exactly one
// UTF-16 unit, so the first n characters of a text are its first n bytes:
// \a longest, when not negative, cuts the text there, so that a huge line
// is not decoded whole to show its start.

/// Whether \a finding, of kind \a kind, is about an expression: the lists
/// show it by the expression's name less its suffix.
bool isAboutExpression(Kind kind, const Finding &finding);
/// The name of the entry \a finding (of kind \a kind) concerns: an
/// expression's less its suffix (see isAboutExpression), else the name as
/// the entry's line spells it; empty for a finding about no entry.
QString entryText(const DictSnapshot &snapshot, Kind kind, const Finding &finding);
/// itemOf() as text.
QString itemText(const DictSnapshot &snapshot, const Finding &finding, qsizetype longest = -1);
/// The name of line \a line as text, suffix and all.
QString nameText(const DictSnapshot &snapshot, std::uint32_t line, qsizetype longest = -1);
/// Line \a line as text, as the file holds it.
QString lineText(const DictSnapshot &snapshot, std::uint32_t line, qsizetype longest = -1);

} // namespace dictcheck
