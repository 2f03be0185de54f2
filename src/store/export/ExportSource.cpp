// The entries an export writes, read once from the lines, and the text
// helpers the writers share.

#include "ExportSource.h"

#include "store/Cp1251.h"
#include "store/Dictionary.h"
#include "store/NameList.h"
#include "store/Parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace exchange
{

namespace
{

// The UTF-8 form of each byte of the upper half of Windows-1251: up to three
// bytes, and how many.
struct Utf8Form {
    // Zeros past size are padding: a two-byte form leaves the third byte at 0, and appendEscaped
    // still copies all three.
    char bytes[3];
    std::uint8_t size;
};

const std::array<Utf8Form, 128> &upperHalfUtf8()
{
    // Built on the first call and only read after that. The language runs the initialiser of a
    // local static once even when several threads arrive together, so blocks on different threads
    // may call this freely.
    static const std::array<Utf8Form, 128> table = [] {
        std::array<Utf8Form, 128> t{};
        for (int b = 0x80; b < 0x100; ++b) {
            const char16_t u = cp1251::toUnicode(static_cast<unsigned char>(b));
            Utf8Form &f = t[std::size_t(b - 0x80)];
            // Code points below 0x800 take two bytes, the others three: U+0410 becomes D0 90,
            // U+20AC becomes E2 82 AC. A char16_t never needs a fourth byte.
            if (u < 0x800) {
                f.bytes[0] = char(0xC0 | (u >> 6));
                f.bytes[1] = char(0x80 | (u & 0x3F));
                f.size = 2;
            } else {
                f.bytes[0] = char(0xE0 | (u >> 12));
                f.bytes[1] = char(0x80 | ((u >> 6) & 0x3F));
                f.bytes[2] = char(0x80 | (u & 0x3F));
                f.size = 3;
            }
        }
        return t;
    }();
    return table;
}

// Names a word's lists by: the word and the suffix, in one buffer.
constexpr std::array<QByteArrayView, 3> kWordSuffixes = {dict::kDesc, dict::kSin, dict::kAnt};

} // namespace

ExportSource::ExportSource(const LineList &lines, QString title)
    : lines_(lines), title_(std::move(title)), codec_(lines.encoding())
{
}

// Works in two passes: first the names alone, in their final order, then a batch lookup of the
// lines that hold their lists. The second pass fills entries in place from several threads, so the
// vector must have its full length before it starts.
void ExportSource::collect(Progress *progress)
{
    checkCancel(progress);
    const NameList::Both lists = NameList::wordsAndExpressions(lines_);
    checkCancel(progress);
    report(progress, 100);

    // Dropping what an earlier call found lets collect run again without doubling the entries.
    entries_.clear();
    entries_.reserve(std::size_t(lists.words.count() + lists.expressions.count()));
    for (qsizetype i = 0; i < lists.words.count(); ++i) {
        const QByteArrayView name = lists.words.at(i);
        // The word list shows a namesake line twice; the same entry goes out
        // once. Namesakes spelled alike stand together in the sorted list.
        if (!entries_.empty() && entries_.back().name == name)
            continue;
        Entry e;
        e.name = name;
        entries_.push_back(e);
    }
    // Taken before the expressions are added, so that the entries below this index are the words
    // and the rest are expressions. writeMythes relies on this split.
    words_ = qsizetype(entries_.size());
    for (qsizetype i = 0; i < lists.expressions.count(); ++i) {
        Entry e;
        e.name = lists.expressions.at(i);
        e.kind = Entry::Kind::Expression;
        entries_.push_back(e);
    }

    // Every lookup reads the index only, so the blocks run side by side.
    lines_.ensureIndexed();
    checkCancel(progress);
    forEachBlock(
        entries_.size(), 4096, parallel::worthAThread(entries_.size()),
        [&](std::size_t begin, std::size_t end) {
            QByteArray names;
            std::vector<QByteArrayView> views;
            std::vector<qsizetype> found;
            // For each name asked for, the entry it belongs to and the list slot its line goes to.
            // A word asks for three names, an expression for one, in slot 0; a block of 4096 words
            // therefore looks up 12288 names.
            std::vector<std::pair<std::size_t, int>> owners;
            for (std::size_t k = begin; k < end; ++k) {
                const Entry &e = entries_[k];
                if (e.kind == Entry::Kind::Word) {
                    for (int s = 0; s < 3; ++s) {
                        names += e.name;
                        names += kWordSuffixes[std::size_t(s)];
                        owners.emplace_back(k, s);
                    }
                } else {
                    names += e.name;
                    names += dict::kVir;
                    owners.emplace_back(k, 0);
                }
            }
            // The names are cut from one buffer once it has stopped growing.
            qsizetype at = 0;
            for (const auto &[k, s] : owners) {
                const Entry &e = entries_[k];
                // Must equal the length appended for this owner in the loop above, name and suffix
                // together: one wrong size would shift every view after it.
                const qsizetype size = e.name.size() + (e.kind == Entry::Kind::Word
                                                            ? kWordSuffixes[std::size_t(s)].size()
                                                            : dict::kVir.size());
                views.push_back(QByteArrayView(names.constData() + at, size));
                at += size;
            }
            found.resize(views.size());
            // One call finds the whole block's names; found[j] answers owners[j], and a negative
            // result leaves that list at kNoLine.
            lines_.indexesOfNames(views.data(), views.size(), found.data());
            const QByteArray &file = lines_.fileBytes();
            const QByteArray &changed = lines_.changedBytes();
            for (std::size_t j = 0; j < owners.size(); ++j) {
                if (found[j] < 0)
                    continue;
                // No lock is needed: a block writes only to its own entries, and the vector does
                // not change its length meanwhile.
                Entry &e = entries_[owners[j].first];
                const auto k = std::size_t(owners[j].second);
                e.lists[k] = std::uint32_t(found[j]);
                const QByteArrayView value = lines_.valueAt(found[j]);
                // The line is recorded even so, while the value stays at size 0, which listValue
                // returns as an empty view.
                if (value.isEmpty())
                    continue;
                const char *p = value.data();
                // A value lies either in the file's bytes or in the changed ones, and one number
                // has to tell which. Offsets into the changed bytes are therefore counted on from
                // the end of the file: with a file of 1000 bytes, changed byte 20 is stored as
                // 1020, and listValue takes the 1000 off again.
                const bool inFile = p >= file.constData() && p <= file.constData() + file.size();
                e.values[k].start = inFile ? std::uint32_t(p - file.constData())
                                           : std::uint32_t(file.size() + (p - changed.constData()));
                e.values[k].size = std::uint32_t(value.size());
            }
        },
        progress);
    report(progress, 300);
}

void ExportSource::appendUtf8(std::string &out, QByteArrayView text) const
{
    appendEscaped(out, text, nullptr);
}

void ExportSource::appendEscaped(std::string &out, QByteArrayView text, Escape escape) const
{
    // Room for the longest form of every byte first, written through a
    // pointer and cut back after: appending a character at a time costs a
    // check of the room each.
    const std::size_t old = out.size();
    // An Escape with a replacement longer than kMaxEscape would write past this room. Without
    // escapes three bytes are enough, the longest form in the table.
    out.resize(old + std::size_t(text.size()) * (escape ? kMaxEscape : 3));
    char *d = out.data() + old;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = p + text.size();
    const auto &upper = upperHalfUtf8();
    if (codec_ == TextEncoding::Utf8) {
        for (; p < end; ++p) {
            // The escape table has 128 places, so only ASCII bytes may index it. Bytes from 0x80
            // up are parts of longer UTF-8 characters and pass through unchanged.
            const char *r = *p < 0x80 && escape ? escape[*p] : nullptr;
            if (r) {
                while (*r)
                    *d++ = *r++;
            } else {
                *d++ = char(*p);
            }
        }
    } else {
        for (; p < end; ++p) {
            const unsigned char c = *p;
            if (c >= 0x80) {
                const Utf8Form &f = upper[c - 0x80];
                // Copying three bytes every time saves a branch on the size. For a two-byte form
                // the spare byte is overwritten by the next character or cut off by the resize at
                // the end.
                d[0] = f.bytes[0];
                d[1] = f.bytes[1];
                d[2] = f.bytes[2];
                d += f.size;
            } else if (const char *r = escape ? escape[c] : nullptr) {
                while (*r)
                    *d++ = *r++;
            } else {
                *d++ = char(c);
            }
        }
    }
    out.resize(std::size_t(d - out.data()));
}

QString ExportSource::toUnicode(QByteArrayView text) const
{
    return codec_ == TextEncoding::Utf8 ? QString::fromUtf8(text) : cp1251::toUnicode(text);
}

// The threads take block numbers from one shared counter until none are left, so a slow block does
// not hold up the others. The calling thread works as one of them, and the call returns only when
// all have finished.
void forEachBlock(std::size_t count, std::size_t block, bool manyThreads,
                  const std::function<void(std::size_t, std::size_t)> &work,
                  const Progress *progress)
{
    block = std::max<std::size_t>(block, 1);
    // Rounded up, so the last block may be short: 10000 items in blocks of 4096 make 3 blocks, the
    // last from 8192 to 10000.
    const std::size_t blocks = (count + block - 1) / block;
    unsigned threads = 1;
    // hardware_concurrency may return 0 when it cannot tell; the lower bound turns that into 2.
    if (manyThreads)
        threads = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    // No more threads than blocks. A count of 0 starts no helper, and run() below returns at once
    // without calling work.
    threads = unsigned(std::min<std::size_t>(threads, blocks));

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        try {
            for (;;) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                // Asked between blocks only: a block already begun runs to its end. Cancelled is
                // caught below like any other failure and rethrown to the caller.
                checkCancel(progress);
                // Each number is handed out once, whatever the memory order; the results
                // themselves become visible to the caller through join.
                const std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
                if (b >= blocks)
                    return;
                work(b * block, std::min(count, (b + 1) * block));
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept here
            // instead. The other threads see stop before their next block, and only the first
            // failure is held.
            stop = true;
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    parallel::noteThreads(threads);
    run();
    // The helpers use this call's local variables by reference, so they must all end before the
    // failure is thrown on.
    for (std::thread &t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace exchange
