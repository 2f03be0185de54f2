#pragma once

// DictSnapshot: a copy of the dictionary's lines that no one changes any more,
// for work that runs beside the windows (the full-text search, the dictionary
// check), and what each of its lines is to the dictionary.
//
// The calling sequence:
//
//   DictSnapshot(lines)   on the thread that owns the lines: a copy, cheap
//                         (the file's bytes are shared, not copied; a later
//                         change of the original copies on write).
//   prepare(cancel)       on any thread, any number of times, from several
//                         threads at once: builds the name index unless the
//                         lines brought one, and marks the lines that are the
//                         first of their name, read off the index's table;
//                         later calls return at once.
//   isFirstOfName(), rolesOf()
//                         only after prepare() has returned: what a few
//                         lines are, worked out when asked (a search asks
//                         about the lines it found the text in).
//   prepareRoles(cancel)  as prepare(), then works out what every line is,
//                         once, for flags(), first(), field(), owner().
//
// After the preparing, everything is read only, so any number of threads may
// read at once.

#include "LineList.h"
#include "UninitVector.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class DictSnapshot
{
  public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    /// What the value of a line is to the dictionary, when a lookup reaches it.
    enum class Field : std::uint8_t { None, Meaning, Synonyms, Antonyms, Explanation };

    /// Bits of flags().
    enum Flag : std::uint8_t {
        NoEquals = 1,        ///< the line has no "="
        FirstOfName = 2,     ///< no line above bears its name (in any case)
        WordEntry = 4,       ///< listed as a word (see dict::entryLines)
        ExpressionEntry = 8, ///< listed as an expression (see dict::expressionOf)
    };

    /// What one line is to the dictionary (see the accessors below).
    struct Role {
        std::uint32_t first = kNone;
        std::uint32_t owner = kNone;
        std::uint8_t flags = 0;
        Field field = Field::None;
        bool operator==(const Role &) const = default;
    };

    explicit DictSnapshot(LineList lines);

    /// Thrown by prepare() and prepareRoles() when \a cancel became true.
    struct Cancelled {
    };
    /// Builds the index and the first-of-name marks unless built. Throws
    /// Cancelled when \a cancel turns true on the way; a later call starts
    /// again.
    void prepare(const std::atomic<bool> *cancel = nullptr) const;
    /// prepare(), then the role of every line unless worked out.
    void prepareRoles(const std::atomic<bool> *cancel = nullptr) const;

    const LineList &lines() const noexcept { return lines_; }
    qsizetype count() const noexcept { return lines_.count(); }

    /// Whether line \a i bears a name that no line above it bears (in any
    /// case). Only after prepare().
    bool isFirstOfName(qsizetype i) const noexcept
    {
        return firstBits_[std::size_t(i) / 64] >> (std::size_t(i) % 64) & 1;
    }
    /// The roles of lines \a lines[0] ... \a lines[count - 1] into \a out, the
    /// lookups they need made a block at a time. Where \a withField is given
    /// and false for a line, its field is not worked out (None, no owner),
    /// which spares a list line its lookup. Only after prepare().
    void rolesOf(const std::uint32_t *lines, std::size_t count, Role *out,
                 const std::uint8_t *withField = nullptr) const;
    /// rolesOf() for lines that each hold an "=", split already: \a names[k]
    /// and \a values[k] are what LineList::split gives for \a lines[k].
    void rolesOf(const std::uint32_t *lines, const QByteArrayView *names,
                 const QByteArrayView *values, std::size_t count, Role *out,
                 const std::uint8_t *withField = nullptr) const;

    // Only after prepareRoles():
    std::uint8_t flags(qsizetype i) const noexcept { return flags_[std::size_t(i)]; }
    /// The first line with the name of line \a i (i itself when it is the
    /// first); kNone for a line without "=".
    std::uint32_t first(qsizetype i) const noexcept { return first_[std::size_t(i)]; }
    /// What the value of line \a i shows: a list of a word, or an explanation.
    Field field(qsizetype i) const noexcept { return field_[std::size_t(i)]; }
    /// Whose value line \a i holds: the word line (the first of the word's
    /// name) or the expression line that shows it; kNone when field() is None.
    std::uint32_t owner(qsizetype i) const noexcept { return owner_[std::size_t(i)]; }

    /// The row of expression line \a i in the expression list: how many
    /// expression lines stand above it. Any time.
    qsizetype expressionRow(qsizetype i) const noexcept;

  private:
    template <class Split>
    void rolesWith(const std::uint32_t *lines, std::size_t count, Role *out,
                   const std::uint8_t *withField, Split split) const;
    void buildMarks();
    void buildRoles(const std::atomic<bool> *cancel);
    void rolesInRange(std::size_t from, std::size_t to, const std::atomic<bool> *cancel);
    // Whether line \a line, whose name is \a nameLength bytes, holds the
    // word value, read without looking for where the line ends.
    bool valueIsWord(std::uint32_t line, qsizetype nameLength) const noexcept;
    // The line a lookup of \a name finds when it is one of the few lines
    // just above \a line, without the lookup; else -1.
    qsizetype nearbyFirstOf(std::uint32_t line, QByteArrayView name) const noexcept;
    // The first expression line below \a first whose name finds \a first,
    // for a name that is an expression's only in another case; kNone.
    std::uint32_t laterExpressionOf(std::uint32_t first) const;

    LineList lines_;
    std::uint32_t fileSize_ = 0; // where the changed lines' bytes start
    mutable std::mutex mutex_;
    mutable std::atomic<bool> prepared_{false};
    mutable std::atomic<bool> rolesPrepared_{false};
    bool emptyIsWord_ = false;
    std::vector<std::uint64_t> firstBits_;
    // Expression lines that are not the first of their name, by the first
    // line of their name: worked out on first need, as they are rare.
    mutable std::once_flag laterExpressionsOnce_;
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> laterExpressions_;
    UninitVector<std::uint8_t> flags_;
    UninitVector<Field> field_;
    UninitVector<std::uint32_t> first_;
    UninitVector<std::uint32_t> owner_;
};
