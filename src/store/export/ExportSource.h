#pragma once

// ExportSource: the dictionary as the writers of other formats read it. The
// entries in the order the windows list them (the words sorted as the word
// list sorts them, then the expressions in file order), each with the values
// of its lists as the entry shows them (the first line of each name, in any
// case), and the few things every writer needs on the way: its text as
// UTF-8 whatever the dictionary's encoding, the items of a list value, a
// progress that the windows show and may cancel, and the work split over
// the processor's cores for a big dictionary.
//
// The calling sequence:
//
//   ExportSource source(lines, title);   on the thread that owns the lines:
//                                        a copy, cheap (the bytes are shared)
//   source.collect(progress);            on any thread: finds the entries
//   writer(source, progress)             reads only, on any thread
//
// Nothing here writes a file; ExportFiles does, once a writer has made every
// byte.

#include "store/LineList.h"
#include "store/Parallel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace exchange
{

/// How far an export has come (per mille) and whether the user asked it to
/// stop: written by the window's thread, read by the worker and back.
struct Progress {
    std::atomic<bool> cancel{false};
    std::atomic<int> permille{0};
};

/// Thrown by an export when its Progress asked it to stop; nothing is
/// written then.
struct Cancelled {
};

/// One entry as the windows list it.
struct Entry {
    enum class Kind : std::uint8_t { Word, Expression };
    static constexpr std::uint32_t kNoLine = ~std::uint32_t(0);

    QByteArrayView name;
    /// The lines whose values are the entry's lists (a word's meaning,
    /// synonyms and antonyms; an expression's explanation first); kNoLine
    /// for a list the dictionary does not hold.
    std::array<std::uint32_t, 3> lists{kNoLine, kNoLine, kNoLine};
    /// Where each list's value lies in the lines' bytes (see
    /// LineText::startOf), found while its line was at hand: the writers
    /// read the values without splitting the lines again.
    struct Value {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
    };
    std::array<Value, 3> values{};
    Kind kind = Kind::Word;
};

class ExportSource
{
  public:
    /// \a title names the dictionary in the formats that carry a name (its
    /// file's base name, as a rule).
    ExportSource(const LineList &lines, QString title);

    /// Finds the entries: the words in the word list's order, a name spelled
    /// the same byte for byte once, then the expressions in the expression
    /// list's order. Throws Cancelled when \a progress asks it to stop.
    void collect(Progress *progress = nullptr);

    const std::vector<Entry> &entries() const noexcept { return entries_; }
    qsizetype wordCount() const noexcept { return words_; }
    const QString &title() const noexcept { return title_; }
    TextEncoding codec() const noexcept { return codec_; }
    const LineList &lines() const noexcept { return lines_; }

    /// The value of list \a k of \a entry, as the file holds it; empty when
    /// the dictionary holds no such list.
    QByteArrayView listValue(const Entry &entry, int k) const noexcept
    {
        const Entry::Value v = entry.values[std::size_t(k)];
        const auto fileSize = std::uint32_t(lines_.fileBytes().size());
        const char *p = v.start < fileSize
                            ? lines_.fileBytes().constData() + v.start
                            : lines_.changedBytes().constData() + (v.start - fileSize);
        return QByteArrayView(p, v.size);
    }

    /// \a text (the dictionary's bytes) appended to \a out as UTF-8.
    void appendUtf8(std::string &out, QByteArrayView text) const;
    /// \a text as UTF-8.
    std::string utf8(QByteArrayView text) const
    {
        std::string out;
        appendUtf8(out, text);
        return out;
    }
    /// \a text as UTF-8, every ASCII byte for which \a escape has a
    /// replacement (non-null) written as that replacement.
    using Escape = const char *const *; // 128 replacements, null: the byte itself
    /// The longest replacement an Escape may hold, in bytes.
    static constexpr std::size_t kMaxEscape = 6;
    void appendEscaped(std::string &out, QByteArrayView text, Escape escape) const;
    /// \a text as Unicode.
    QString toUnicode(QByteArrayView text) const;

  private:
    LineList lines_;
    QString title_;
    TextEncoding codec_;
    std::vector<Entry> entries_;
    qsizetype words_ = 0;
};

/// Calls \a item for each item of the list value \a value, as the entry
/// shows them (see dict::decodeList), without copying.
template <class Item> void forEachItem(QByteArrayView value, Item &&item)
{
    qsizetype pos = 0;
    const qsizetype n = value.size();
    while (n - pos > 1) {
        const qsizetype at = value.indexOf(';', pos);
        if (at < 0) {
            item(value.sliced(pos));
            return;
        }
        item(value.sliced(pos, at - pos));
        pos = at + 1;
    }
}

/// Whether a list value holds no item the entry shows.
inline bool listIsEmpty(QByteArrayView value) noexcept
{
    return value.size() <= 1;
}

/// Runs \a work(begin, end) over [0, count) in blocks of \a block, each
/// block exactly once, on several threads when \a threads (as
/// parallel::worthAThread tells for the work's size), else on this one.
/// Stops with Cancelled when \a progress asks, and passes on the first
/// failure of any block.
void forEachBlock(std::size_t count, std::size_t block, bool threads,
                  const std::function<void(std::size_t begin, std::size_t end)> &work,
                  const Progress *progress = nullptr);

/// Sorts \a v by \a less, in parts side by side for a big vector, then
/// merged.
template <class T, class Less> void parallelSort(std::vector<T> &v, Less less)
{
    const std::size_t n = v.size();
    const bool threads = parallel::worthAThread(n);
    const std::size_t parts =
        threads ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8) : 1;
    std::vector<std::size_t> bounds;
    for (std::size_t p = 0; p <= parts; ++p)
        bounds.push_back(n * p / parts);
    auto at = [&](std::size_t i) { return v.begin() + std::ptrdiff_t(i); };
    forEachBlock(parts, 1, threads, [&](std::size_t p, std::size_t) {
        std::sort(at(bounds[p]), at(bounds[p + 1]), less);
    });
    while (bounds.size() > 2) {
        const std::size_t pairs = (bounds.size() - 1) / 2;
        forEachBlock(pairs, 1, threads, [&](std::size_t k, std::size_t) {
            std::inplace_merge(at(bounds[2 * k]), at(bounds[2 * k + 1]), at(bounds[2 * k + 2]),
                               less);
        });
        std::vector<std::size_t> merged;
        for (std::size_t k = 0; k < bounds.size(); k += 2)
            merged.push_back(bounds[k]);
        if (merged.back() != n)
            merged.push_back(n);
        bounds = std::move(merged);
    }
}

/// Throws Cancelled when \a progress asks the export to stop.
inline void checkCancel(const Progress *progress)
{
    if (progress && progress->cancel.load(std::memory_order_relaxed))
        throw Cancelled();
}

/// Sets \a progress to \a permille, when given.
inline void report(Progress *progress, int permille)
{
    if (progress)
        progress->permille.store(permille, std::memory_order_relaxed);
}

} // namespace exchange
