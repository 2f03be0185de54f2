#pragma once

// NameList: what the main window's two lists show, taken from a LineList so
// that the lists stay whole while the file is reloaded: the words, sorted
// without regard to case, with the word field's prefix search; and the
// expressions, less their suffix, in file order. Which lines those are is
// Dictionary's to say.
//
// The names are not copied: the list shares the line list's bytes (the
// loaded file and the changed lines, which the line list never changes in
// place) and keeps where each entry's line starts, four bytes an entry.

#include "Cpu.h"
#include "LineList.h"
#include "UninitVector.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

/// The entries one list of the main window shows: the names of a set of lines
/// of a LineList, either sorted without regard to case (the word list, with
/// the prefix search of the word field) or in file order (the expression
/// list). It shares the line list's bytes, so it stays valid when the list it
/// came from is changed or reloaded.
class NameList
{
  public:
    NameList() = default;

    enum class Order { Sorted, InFileOrder };

    /// The words of \a lines (see dict::entryLines), sorted: by collation weight
    /// (case folded, «ё» after «е»; in UTF-8 by the name key of Utf8.h, which
    /// ignores stress marks), then by bytes (capitals first), then by line
    /// order. With Order::InFileOrder they are left in file order, for
    /// sortInPlace() to sort later.
    static NameList words(const LineList &lines, Order order = Order::Sorted);
    /// The expressions of \a lines (see dict::expressionOf), in file order.
    static NameList expressions(const LineList &lines);

    struct Both;
    /// words() and expressions() in one pass over the lines.
    static Both wordsAndExpressions(const LineList &lines, Order wordOrder = Order::Sorted);

    qsizetype count() const noexcept { return qsizetype(starts_.size()); }
    /// The encoding of the names' bytes: that of the lines they came from.
    TextEncoding encoding() const noexcept { return encoding_; }
    QByteArrayView at(qsizetype i) const noexcept
    {
        const std::uint32_t start = starts_[std::size_t(i)];
        if (start == kNoName)
            return QByteArrayView();
        const char *p = bytesFrom(start);
        // Every line listed here holds an "=", which ends its name. Names
        // are short: a plain loop beats a call to memchr.
        const char *eq = p;
        while (*eq != '=')
            ++eq;
        return QByteArrayView(p, eq - p - suffix_);
    }

    /// The entry the word field selects for \a prefix: the first entry that
    /// begins with it letter for letter; failing that, the first that begins
    /// with it without regard to case; -1 when none does or \a prefix is empty.
    /// In UTF-8 both compare name keys, so stress marks on either side are
    /// ignored. Only valid on a sorted list.
    qsizetype findPrefix(QByteArrayView prefix) const;

    /// Sorts a list left in file order as words() sorts. Entries handed out
    /// before stay valid: the bytes do not move.
    void sortInPlace();

    /// The entries that a sort puts first, sorted: at least \a rows of them
    /// (all when there are fewer) and perhaps a few more, found without
    /// sorting the rest, so that a window can show the top of a long list
    /// before the whole is in order. Only on a list in file order.
    NameList sortedHead(qsizetype rows) const;

  private:
    // The start of a line without "=", listed as the empty word.
    static constexpr std::uint32_t kNoName = ~std::uint32_t(0);
    const char *bytesFrom(std::uint32_t start) const noexcept
    {
        const auto fileSize = std::uint32_t(file_.size());
        return start < fileSize ? file_.constData() + start
                                : extra_.constData() + (start - fileSize);
    }
    // Asks the processor to fetch entry \a i's bytes, ahead of at(i).
    void prefetchEntry(std::size_t i) const noexcept
    {
        if (starts_[i] != kNoName)
            cpu::prefetch(bytesFrom(starts_[i]));
    }
    // The entries of \a which, lines of \a lines; \a suffix bytes before the
    // "=" are not part of an entry. The line numbers become the entries'
    // starts where they stand: a copy beside them would be a few megabytes
    // more at the moment a big dictionary's memory peaks. Only with
    // \a mayLackName may a line of \a which lack an "=" (the empty word).
    static NameList of(const LineList &lines, NameIndex::Lines &&which, qsizetype suffix,
                       bool mayLackName);
    // Builds the case groups from capitals_, reading those off the entries
    // first unless the sort left them there; on two threads for a big list.
    void groupByCase() const;
    // sortInPlace, sortedHead and findPrefix for UTF-8 names, which compare
    // by their keys (see Utf8.h) where Windows-1251 names compare by tables.
    void sortUtf8();
    NameList sortedHeadUtf8(qsizetype rows) const;
    // findPrefix over names that \a Codec compares.
    template <class Codec> qsizetype findPrefixWith(QByteArrayView prefix) const;
    // Sorts entries [begin, end), all alike in their first character, with
    // \a entries as scratch, on two threads when \a twoThreads. Namesakes
    // keep their order in the range, or with \a byStart their lines' order
    // in the bytes. Each entry's capitals' bits go to \a capitals, at its
    // place in display order, read while its name is read for the sort.
    void sortRange(std::size_t begin, std::size_t end, bool twoThreads, bool byStart,
                   UninitVector<std::uint64_t> &entries, std::uint8_t *capitals);

    // Display positions grouped by which of their first few characters are
    // capitals, each group in display order: the entries that begin with a
    // prefix letter for letter are then the first of a few groups past a
    // point, found by binary search instead of a walk. Built with the sort,
    // from what it read of each name anyway: built on the first search that
    // needed it, they took that keystroke longer than a walk over the list.
    struct CaseGroup {
        std::uint32_t capitals; // bit k: character k is a capital
        std::uint32_t begin;    // into byCase_
        std::uint32_t end;
    };
    // The group of entries without a capital among those characters, most
    // of a list, is not listed: each entry's capitals' bits are kept instead,
    // a byte an entry in display order, and the first such entry past a
    // point is the first zero byte there. Four bytes an entry for every
    // entry were a few megabytes more at the moment a big dictionary's
    // memory peaks.
    mutable UninitVector<std::uint8_t> capitals_;
    // An entry of a UTF-8 list being sorted: the packed leading weights of
    // its key (see utf8::packedKey), which tell most pairs apart, in two
    // halves, and its place in file order. Twelve bytes, not the sixteen a
    // 64-bit member would round it to: a million of them are held while a
    // big list sorts, when its memory peaks.
    struct KeyedEntry {
        std::uint32_t keyHigh;
        std::uint32_t keyLow;
        std::uint32_t index;
        std::uint64_t key() const noexcept { return std::uint64_t(keyHigh) << 32 | keyLow; }
    };
    // The entries that sortedHead keyed for a UTF-8 list in file order, kept
    // for the sort that follows it, which sorts them where they are (with
    // the capitals' bits in capitals_): reading every name again cost as
    // much as the sort itself.
    mutable UninitVector<KeyedEntry> headKeys_;
    mutable UninitVector<std::uint32_t> byCase_;
    mutable std::vector<CaseGroup> caseGroups_;
    mutable bool grouped_ = false;

    // The line list's bytes, addressed as one range as LineList does.
    QByteArray file_;
    QByteArray extra_;
    // Where each entry's line starts, in display order: file order until
    // sortInPlace().
    UninitVector<std::uint32_t> starts_;
    qsizetype suffix_ = 0;
    TextEncoding encoding_ = TextEncoding::Windows1251;
};

struct NameList::Both {
    NameList words;
    NameList expressions;
};
