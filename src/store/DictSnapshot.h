#pragma once

// DictSnapshot: a copy of the dictionary's lines that no one changes any more,
// for work that runs beside the windows (the full-text search, the dictionary
// check), and what each of its lines is to the dictionary, worked out once
// and shared by both.
//
// The calling sequence:
//
//   DictSnapshot(lines)   on the thread that owns the lines: a copy, cheap
//                         (the file's bytes are shared, not copied; a later
//                         change of the original copies on write).
//   prepare(cancel)       on any thread, any number of times, from several
//                         threads at once: builds the name index and the
//                         roles the first time; later calls return at once.
//   lines(), first() ...  only after prepare() has returned; read only, so
//                         any number of threads may read at once.

#include "LineList.h"
#include "UninitVector.h"

#include <atomic>
#include <cstdint>
#include <mutex>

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

    explicit DictSnapshot(LineList lines);

    /// Thrown by prepare() when \a cancel became true.
    struct Cancelled {
    };
    /// Builds the index and the roles unless built. Throws Cancelled when
    /// \a cancel turns true on the way; a later call starts again.
    void prepare(const std::atomic<bool> *cancel = nullptr) const;

    const LineList &lines() const noexcept { return lines_; }
    qsizetype count() const noexcept { return lines_.count(); }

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
    /// expression lines stand above it.
    qsizetype expressionRow(qsizetype i) const noexcept;

  private:
    void build(const std::atomic<bool> *cancel);
    void classify(std::size_t from, std::size_t to, const std::atomic<bool> *cancel);

    LineList lines_;
    mutable std::mutex mutex_;
    mutable std::atomic<bool> prepared_{false};
    UninitVector<std::uint8_t> flags_;
    UninitVector<Field> field_;
    UninitVector<std::uint32_t> first_;
    UninitVector<std::uint32_t> owner_;
};
