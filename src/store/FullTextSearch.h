#pragma once

// FullTextSearch: every entry that holds a text in any of its fields, without
// regard to case (the folding of names: «Ё» and «Е» stay apart), over a
// prepared DictSnapshot.
//
// A word is found by its name, meaning, synonyms and antonyms; an expression
// by its name and explanation. The text is looked for inside one field at a
// time: in a list, inside one item (so a text with ";" finds no list item).
// Results come in line order, at most one for each field of a line, so that a
// caller may search a range of lines at a time and show each part at once.
//
// The scan runs over the lines' bytes as they lie in memory, sixteen places a
// step, testing the first and the last letter of the text in both cases
// before it compares the whole: a text found nowhere costs about one read of
// the file. What a line is to the dictionary (whose field it holds, if any)
// is asked of the snapshot only for the lines the text was found in, a few
// thousand lines at a time, so a search needs no pass over every line first.

#include "Codec.h"
#include "DictSnapshot.h"
#include "UninitVector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace fulltext
{

/// Which field of its entry a text was found in.
enum class Field : std::uint8_t { Word, Meaning, Synonyms, Antonyms, Expression, Explanation };

/// Whether \a field belongs to an expression (its name or its explanation).
inline bool isExpressionField(Field field) noexcept
{
    return field == Field::Expression || field == Field::Explanation;
}

struct Hit {
    std::uint32_t entry; ///< the line that lists the entry: a word or expression line
    std::uint32_t line;  ///< the line the text was found in
    std::uint32_t at;    ///< where in that line the text starts
    Field field;
    bool operator==(const Hit &) const = default;
};

/// The text to look for, in a dictionary's encoding and case-folded.
///
/// In a UTF-8 dictionary a text is a row of letters: a letter with the
/// marks after it, composed (NFC), the stress marks U+0301 and U+0300 then
/// dropped, folded. So «замок» finds «за́мок» and «за́мок» finds «замок»,
/// and the span found takes in the marks on its letters; a precomposed
/// letter («é», «й», «ё») is a letter of its own, whether a line spells it
/// in one code point or two.
class Needle
{
  public:
    /// The needle for \a text in a Windows-1251 dictionary; nothing when
    /// \a text is empty, holds a line break, or holds a character that
    /// Windows-1251 cannot hold (its index then in \a badIndex, else -1).
    static std::optional<Needle> fromText(const QString &text, qsizetype *badIndex = nullptr);
    /// The needle for \a text in a dictionary of \a encoding, as above; in
    /// UTF-8 also nothing for stress marks alone.
    static std::optional<Needle> fromText(TextEncoding encoding, const QString &text,
                                          qsizetype *badIndex = nullptr);
    /// The needle for Windows-1251 bytes; \a bytes must not be empty.
    explicit Needle(QByteArrayView bytes);

    TextEncoding encoding() const noexcept { return encoding_; }
    /// Windows-1251: the letters (bytes); UTF-8: the letters as compared.
    qsizetype size() const noexcept
    {
        return encoding_ == TextEncoding::Utf8 ? qsizetype(letters_.size()) : folded_.size();
    }
    /// The folded text in the dictionary's encoding (UTF-8: without marks).
    const QByteArray &folded() const noexcept { return folded_; }
    bool holdsSemicolon() const noexcept { return folded_.contains(';'); }

    /// UTF-8: the first one or two bytes of a spelling of a first letter.
    struct Spelling {
        unsigned char lead;
        unsigned char second;
        bool oneByte;
        unsigned char length; ///< of the whole code point
    };
    /// UTF-8: the folded code points compared, one a letter.
    const std::vector<char32_t> &letters() const noexcept { return letters_; }
    /// UTF-8: the ways the first letter may begin in a line, in any case.
    const std::vector<Spelling> &firstSpellings() const noexcept { return firstSpellings_; }
    /// UTF-8: the same for the second letter; empty for a text of one.
    const std::vector<Spelling> &secondSpellings() const noexcept { return secondSpellings_; }
    /// UTF-8: the same for the third letter; empty for a text of two.
    const std::vector<Spelling> &thirdSpellings() const noexcept { return thirdSpellings_; }
    /// UTF-8: the spellings of a later letter that most lines lack (none of
    /// them ASCII, Cyrillic or a mark), which a line must hold to hold the
    /// text; empty when the text has no such letter.
    const std::vector<Spelling> &rareSpellings() const noexcept { return rareSpellings_; }

  private:
    Needle() = default;
    static std::vector<Spelling> spellingsOf(char32_t folded);

    TextEncoding encoding_ = TextEncoding::Windows1251;
    QByteArray folded_;
    std::vector<char32_t> letters_;
    std::vector<Spelling> firstSpellings_;
    std::vector<Spelling> secondSpellings_;
    std::vector<Spelling> thirdSpellings_;
    std::vector<Spelling> rareSpellings_;
};

/// Hits in line order, held in the pieces they were found in: a piece goes
/// from the search to the window whole, never copied, as a text found on
/// most lines of a big dictionary finds millions.
class Hits
{
  public:
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const Hit &operator[](std::size_t i) const noexcept
    {
        // The pieces are few (one or two for each part of a search).
        const auto piece =
            std::size_t(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
        return pieces_[piece][i - (piece ? ends_[piece - 1] : 0)];
    }
    /// Takes \a piece over as the hits after these; an empty one is dropped.
    void append(UninitVector<Hit> &&piece);
    /// Takes the pieces of \a other over as the hits after these.
    void append(Hits &&other);
    void clear() noexcept;
    std::vector<Hit> toVector() const;

  private:
    std::vector<UninitVector<Hit>> pieces_;
    std::vector<std::size_t> ends_; // the hits up to the end of each piece
    std::size_t size_ = 0;
};

/// Appends to \a out the hits in lines [\a from, \a to) of \a snapshot,
/// which must be prepared and in the needle's encoding, in line order; on two threads for many
/// lines. Once \a cancel turns true the scan stops within a few thousand lines, and what it
/// appended is incomplete.
void findIn(const DictSnapshot &snapshot, const Needle &needle, qsizetype from, qsizetype to,
            Hits &out, const std::atomic<bool> *cancel = nullptr);

/// Every hit in \a snapshot, on two threads for a big one.
std::vector<Hit> findAll(const DictSnapshot &snapshot, const Needle &needle);

/// What a hit shows: the entry's name or the list item that holds the text,
/// and where the text stands in it.
struct Shown {
    QByteArrayView text;
    qsizetype at = 0;
};
Shown shownText(const DictSnapshot &snapshot, const Hit &hit);

/// How many bytes of its line the text found at \a hit takes (in UTF-8
/// with the stress marks on its letters).
qsizetype matchLength(const DictSnapshot &snapshot, const Hit &hit, const Needle &needle);

/// The name of the hit's entry, as its line spells it (an expression less
/// its suffix).
QByteArrayView entryName(const DictSnapshot &snapshot, const Hit &hit);

// For the windows, in Unicode text, decoded only when asked (a list decodes
// the rows it draws), in the lines' encoding.

/// shownText() as text: \a at and \a length count UTF-16 units.
struct ShownText {
    QString text;
    qsizetype at = 0;
    /// How much of the text the match takes; 0 when not asked.
    qsizetype length = 0;
};
ShownText shownTextOf(const DictSnapshot &snapshot, const Hit &hit);
/// shownTextOf(), with the length of the match of \a needle.
ShownText shownTextOf(const DictSnapshot &snapshot, const Hit &hit, const Needle &needle);

/// entryName() as text: a word's name, an expression's less its suffix.
QString entryNameText(const DictSnapshot &snapshot, const Hit &hit);

} // namespace fulltext
