// DictCheck: one pass over the lines (two halves on two threads for a big
// dictionary) for the findings about lines and items, then the empty words,
// and the one-sided pairs from the pairs that pass gathered.
//
// The file's divisions:
//   - items of a line, the pairs a word's items make and how they are
//     judged, what a thread finds
//   - LineChecker: the findings of a range of lines, the item lookups of
//     many lines made together
//   - check: the passes in two halves, the report, then the one-sided pairs
//   - a finding's item; back links: which to add, how many words change,
//     adding them
//   - what a finding shows, as text
#include "DictCheck.h"

#include "Codec.h"
#include "Cp1251.h"
#include "Cpu.h"
#include "Dictionary.h"
#include "Parallel.h"
#include "StoreError.h"
#include "UninitVector.h"
#include "Utf8.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace dictcheck
{

namespace
{

using Field = DictSnapshot::Field;
using Flag = DictSnapshot::Flag;
constexpr std::uint32_t kNone = DictSnapshot::kNone;
constexpr std::size_t kStride = 1 << 14;

struct Item {
    std::uint32_t at;
    std::uint32_t length;
};

// How many bytes the character at \a p takes: one in the code page; in
// UTF-8 one code point's.
qsizetype charLength(codec::Cp1251, const char *, const char *) noexcept
{
    return 1;
}
qsizetype charLength(codec::Utf8, const char *p, const char *end) noexcept
{
    auto *q = reinterpret_cast<const unsigned char *>(p);
    utf8::next(q, reinterpret_cast<const unsigned char *>(end));
    return reinterpret_cast<const char *>(q) - p;
}

// Appends the items of the value of line \a line, as dict::decodeList splits
// them, with where each starts in the line.
template <class Codec>
void appendItems(const char *line, QByteArrayView value, std::vector<Item> &out)
{
    const auto base = std::uint32_t(value.data() - line);
    qsizetype pos = 0;
    const qsizetype n = value.size();
    // A single character left without ";" is no item.
    while (n - pos > charLength(Codec{}, value.data() + pos, value.data() + n)) {
        const void *semi = std::memchr(value.data() + pos, ';', std::size_t(n - pos));
        if (!semi) {
            out.push_back(Item{base + std::uint32_t(pos), std::uint32_t(n - pos)});
            break;
        }
        const qsizetype at = static_cast<const char *>(semi) - value.data();
        out.push_back(Item{base + std::uint32_t(pos), std::uint32_t(at - pos)});
        pos = at + 1;
    }
}

// Whether appendItems would find an item in \a value.
template <class Codec> bool holdsItems(QByteArrayView value)
{
    return value.size() > charLength(Codec{}, value.data(), value.data() + value.size());
}

template <class Codec>
void appendItemsOf(const LineList &lines, qsizetype line, std::vector<Item> &out)
{
    QByteArrayView name;
    QByteArrayView value;
    if (lines.split(line, name, value))
        appendItems<Codec>(name.data(), value, out);
}

template <class Codec> void itemsOf(const LineList &lines, qsizetype line, std::vector<Item> &out)
{
    out.clear();
    appendItemsOf<Codec>(lines, line, out);
}

List listOf(Field field)
{
    return field == Field::Synonyms   ? List::Synonyms
           : field == Field::Antonyms ? List::Antonyms
                                      : List::None;
}

// A word names another by an item: B is the word line a lookup of the item finds.
struct Pair {
    std::uint32_t a;
    std::uint32_t b;
    List list;
    Finding finding;
};

// What a pair is found to be: fine (answered, or reported by a pair before
// it), or the one finding of its kind for the two words.
constexpr std::uint8_t kFine = 0;
constexpr std::uint8_t kOneSided = 1;
constexpr std::uint8_t kContradiction = 2;

// The pairs as the two words they join, whichever names the other: a pair,
// its answer and the answer in the other list all bear one key, and the
// verdict on each of them depends on those alone.
struct Joined {
    std::uint64_t key;  // the lower word line times the line count, plus the higher
    std::uint32_t pair; // its place among the pairs
    std::uint8_t way;   // bit 0: named by the higher word; bit 1: among antonyms
};

// Sorts \a from by key, keeping pairs of one key in their order, through \a
// scratch: a radix sort, as a comparison sort of millions of pairs (and the
// lookups among them that it served) waited on memory far more than it
// computed.
void sortByKey(UninitVector<Joined> &from, UninitVector<Joined> &scratch, std::uint64_t keys)
{
    constexpr int kDigit = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kDigit;
    scratch.resize(from.size());
    std::vector<std::size_t> count(kBuckets);
    for (int shift = 0; shift < 64 && (keys - 1) >> shift != 0; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0);
        for (const Joined &j : from)
            ++count[(j.key >> shift) & (kBuckets - 1)];
        std::size_t at = 0;
        for (std::size_t &c : count)
            at += std::exchange(c, at);
        for (const Joined &j : from)
            scratch[count[(j.key >> shift) & (kBuckets - 1)]++] = j;
        from.swap(scratch);
    }
}

// The verdict on each of \a pairs, as a walk over them in their order would
// give it: a pair is fine when its answer exists; else the first pair of its
// words and list is reported, unless the answer in the other list was
// reported already, the one finding for the two.
std::vector<std::uint8_t> pairVerdicts(const UninitVector<Pair> &pairs, std::size_t lineCount)
{
    const auto count = std::uint64_t(lineCount);
    UninitVector<Joined> joined(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair &p = pairs[i];
        const bool byHigher = p.a > p.b;
        const std::uint64_t low = byHigher ? p.b : p.a;
        const std::uint64_t high = byHigher ? p.a : p.b;
        joined[i] = Joined{low * count + high, std::uint32_t(i),
                           std::uint8_t((byHigher ? 1 : 0) | (p.list == List::Antonyms ? 2 : 0))};
    }
    UninitVector<Joined> scratch;
    sortByKey(joined, scratch, count * count);
    UninitVector<Joined>().swap(scratch);

    std::vector<std::uint8_t> verdicts(pairs.size(), kFine);
    for (std::size_t from = 0; from < joined.size();) {
        std::size_t to = from + 1;
        while (to < joined.size() && joined[to].key == joined[from].key)
            ++to;
        // The four ways two words can name each other: which were named,
        // and which were reported.
        bool named[4] = {};
        bool reported[4] = {};
        for (std::size_t k = from; k < to; ++k)
            named[joined[k].way] = true;
        for (std::size_t k = from; k < to; ++k) {
            const unsigned way = joined[k].way;
            const unsigned answer = way ^ 1;    // the other word, the same list
            const unsigned otherList = way ^ 3; // the other word, the other list
            if (named[answer] || reported[way] || (named[otherList] && reported[otherList]))
                continue;
            reported[way] = true;
            verdicts[joined[k].pair] = named[otherList] ? kContradiction : kOneSided;
        }
        from = to;
    }
    return verdicts;
}

// A list that one thread fills: in blocks that grow up to sixteen
// megabytes, in the store's large pages, and never move.
template <class T> class Blocks
{
  public:
    void push_back(const T &v)
    {
        if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
            const std::size_t room =
                blocks_.empty() ? 1024 : std::min(2 * blocks_.back().capacity(), kMostInBlock);
            blocks_.emplace_back().reserve(room);
        }
        blocks_.back().push_back(v);
        ++size_;
    }
    std::size_t size() const noexcept { return size_; }
    /// Calls \a f with each, in order, freeing them on the way.
    template <class F> void drain(F &&f)
    {
        for (UninitVector<T> &block : blocks_) {
            for (const T &v : block)
                f(v);
            UninitVector<T>().swap(block);
        }
        blocks_.clear();
        size_ = 0;
    }

  private:
    static constexpr std::size_t kMostInBlock = (std::size_t(16) << 20) / sizeof(T);
    std::vector<UninitVector<T>> blocks_;
    std::size_t size_ = 0;
};

// An item that names no word, as the line pass keeps it: the entry and the
// list are the line's owner and field.
struct Missing {
    std::uint32_t line;
    std::uint32_t itemAt;
    std::uint32_t itemLength;
};

// What one thread finds. Its arrays grow in the store's large pages: on a
// big dictionary with many findings, growing them page by page cost more
// page faults than the findings cost to find. The items that name no word
// are most of the findings of a big dictionary, hundreds of megabytes: they
// are kept at half a finding's size, in blocks, as every megabyte a check
// takes fresh from the system is zeroed first.
struct Half {
    std::array<UnwrittenVector<Finding>, kKinds> found;
    Blocks<Missing> missing;
    UninitVector<Pair> pairs;
};

bool isOrphanName(QByteArrayView name)
{
    for (QByteArrayView suffix : {dict::kDesc, dict::kSin, dict::kAnt}) {
        if (name.size() >= suffix.size() && cp1251::equalsFolded(name.last(suffix.size()), suffix))
            return true;
    }
    return false;
}

// Lines whose antonym lines are fetched together, so that their waits on
// memory overlap.
constexpr std::size_t kBlock = 256;
// The most item lookups, and lines, whose lookups go together.
constexpr std::size_t kBatch = std::size_t(1) << 21;
constexpr std::size_t kBatchLines = std::size_t(1) << 20;

// A list line of synonyms or antonyms whose items wait for their lookups.
struct Pending {
    std::uint32_t line;
    std::uint32_t word;
    List list;
    std::uint32_t items; // its first item in the block's items
    std::uint32_t itemCount;
    // Synonyms: the word, then in resolve() its antonym line; else kNone.
    std::uint32_t antonyms;
    const char *text; // the line's bytes
    qsizetype length;
};

template <class Codec> class LineChecker
{
  public:
    LineChecker(const DictSnapshot &snap, const UninitVector<std::uint32_t> &antonymsOf,
                std::uint8_t *filled, Half &half)
        : snap_(snap), lines_(snap.lines()), antonymsOf_(antonymsOf), filled_(filled), half_(half)
    {
    }

    void check(std::size_t from, std::size_t to, Progress *progress, bool reports)
    {
        for (std::size_t i = from; i < to;) {
            // The lookups of many lines go together: a batch that large is
            // made in the order of the index's table, which it reads in one
            // pass, where each lookup of a small one waited on memory.
            const std::size_t end = std::min(to, i + kBatchLines);
            for (; i < end && asked_.size() < kBatch; ++i) {
                if ((i - from) % kStride == 0 && progress) {
                    if (progress->cancel.load(std::memory_order_relaxed))
                        throw DictSnapshot::Cancelled{};
                    if (reports)
                        progress->permille.store(
                            500 + int(500 * (i - from) / std::max<std::size_t>(1, to - from)),
                            std::memory_order_relaxed);
                }
                look(i);
            }
            resolve();
        }
    }

  private:
    void add(Kind kind, const Finding &f) { half_.found[std::size_t(kind)].push_back(f); }

    // The findings that need no lookup, and the lookups that the others
    // need, noted for resolve().
    void look(std::size_t i)
    {
        const auto line = std::uint32_t(i);
        const std::uint8_t flags = snap_.flags(qsizetype(i));
        Finding here;
        here.line = line;
        if (flags & Flag::NoEquals) {
            add(Kind::NoEquals, here);
            return;
        }
        // One pass over the line for its name and value.
        QByteArrayView name;
        QByteArrayView value;
        lines_.split(qsizetype(i), name, value);
        if (flags & Flag::ExpressionEntry)
            lookAtExplanation(line, value);
        if (name.isEmpty()) {
            add(Kind::EmptyName, here);
            return;
        }
        if (!(flags & Flag::FirstOfName)) {
            here.other = snap_.first(qsizetype(i));
            if (flags & Flag::WordEntry)
                here.entry = snap_.first(qsizetype(i));
            else if (flags & Flag::ExpressionEntry)
                here.entry = line;
            add(Kind::DuplicateName, here);
            return;
        }
        const Field field = snap_.field(qsizetype(i));
        if (field == Field::None) {
            if (value != dict::kWordValue && isOrphanName(name))
                add(Kind::OrphanList, here);
            return;
        }
        if (field == Field::Explanation)
            return;
        const std::uint32_t w = snap_.owner(qsizetype(i));
        const auto first = std::uint32_t(items_.size());
        appendItems<Codec>(name.data(), value, items_);
        const auto count = std::uint32_t(items_.size() - first);
        if (count > 0)
            std::atomic_ref<std::uint8_t>(filled_[w]).store(1, std::memory_order_relaxed);
        const List list = listOf(field);
        if (list == List::None) {
            items_.resize(first);
            return;
        }
        const char *text = name.data();
        for (std::uint32_t k = first; k < first + count; ++k)
            asked_.push_back(QByteArrayView(text + items_[k].at, items_[k].length));
        // Whose antonyms the synonyms are compared with is read in resolve().
        const bool withAntonyms = list == List::Synonyms && count > 0;
        pending_.push_back(Pending{line, w, list, first, count, withAntonyms ? w : kNone, text,
                                   value.data() + value.size() - text});
    }

    // An expression whose explanation is empty: its own value, or that of
    // the first line of its name.
    void lookAtExplanation(std::uint32_t line, QByteArrayView value)
    {
        const std::uint32_t first = snap_.first(line);
        QByteArrayView explanation = value;
        if (first != line) {
            QByteArrayView name;
            lines_.split(first, name, explanation);
        }
        if (!holdsItems<Codec>(explanation) || explanation == dict::kWordValue) {
            Finding f;
            f.entry = f.line = line;
            add(Kind::EmptyExpression, f);
        }
    }

    void resolve()
    {
        found_.resize(asked_.size());
        lines_.indexesOfNames(asked_.data(), asked_.size(), found_.data());
        // The lines in blocks, the antonym lines of each found two blocks
        // ahead and fetched one block ahead: the word's entry and the
        // antonym line lie anywhere.
        const std::size_t blocks = (pending_.size() + kBlock - 1) / kBlock;
        const auto pendingIn = [&](std::size_t block) {
            return std::pair(pending_.begin() + qsizetype(block * kBlock),
                             pending_.begin() +
                                 qsizetype(std::min(pending_.size(), (block + 1) * kBlock)));
        };
        const auto findAntonyms = [&](std::size_t block) {
            for (auto [p, end] = pendingIn(block); p != end; ++p) {
                if (p->antonyms != kNone) {
                    p->antonyms = antonymsOf_[p->antonyms];
                    if (p->antonyms != kNone)
                        lines_.prefetchSpan(p->antonyms);
                }
            }
        };
        const auto fetchAntonyms = [&](std::size_t block) {
            for (auto [p, end] = pendingIn(block); p != end; ++p) {
                if (p->antonyms != kNone)
                    lines_.prefetchLine(p->antonyms);
            }
        };
        for (std::size_t block = 0; block < std::min<std::size_t>(2, blocks); ++block)
            findAntonyms(block);
        if (blocks > 0)
            fetchAntonyms(0);
        std::size_t ask = 0;
        for (std::size_t block = 0; block < blocks; ++block) {
            if (block + 2 < blocks)
                findAntonyms(block + 2);
            if (block + 1 < blocks)
                fetchAntonyms(block + 1);
            for (auto [p, end] = pendingIn(block); p != end; ++p)
                resolveLine(*p, ask);
        }
        pending_.clear();
        items_.clear();
        asked_.clear();
    }

    // The findings of one list line once its items were looked up, from
    // the \a ask'th answer on.
    void resolveLine(const Pending &p, std::size_t &ask)
    {
        const QByteArrayView text(p.text, p.length);
        bool self = false;
        for (std::uint32_t k = p.items; k < p.items + p.itemCount; ++k) {
            const Item &item = items_[k];
            Finding f;
            f.entry = p.word;
            f.line = p.line;
            f.itemAt = item.at;
            f.itemLength = item.length;
            f.list = p.list;
            qsizetype b = found_[ask++];
            if constexpr (Codec::kEncoding == TextEncoding::Utf8) {
                // A synonym with stress marks names the word spelled
                // without them when none is spelled with them.
                if (b < 0 || !(snap_.flags(b) & Flag::WordEntry))
                    b = unmarkedWord(text.sliced(item.at, item.length), b);
            }
            // A line a lookup finds is the first of its name: a word
            // line exactly when its role says it is listed as a word.
            if (b < 0 || !(snap_.flags(b) & Flag::WordEntry)) {
                half_.missing.push_back(Missing{p.line, item.at, item.length});
            } else if (std::uint32_t(b) == p.word) {
                if (!self)
                    add(Kind::ListsItself, f);
                self = true;
            } else {
                half_.pairs.push_back(Pair{p.word, std::uint32_t(b), p.list, f});
            }
        }
        // An item both a synonym and an antonym: the antonyms are the
        // line a lookup of the word's antonym name finds, when it is
        // theirs.
        if (p.antonyms == kNone)
            return;
        const qsizetype ant = p.antonyms;
        itemsOf<Codec>(lines_, ant, others_);
        const QByteArrayView antText = lines_.line(ant);
        for (std::uint32_t k = p.items; k < p.items + p.itemCount; ++k) {
            const QByteArrayView a = text.sliced(items_[k].at, items_[k].length);
            bool seen = false;
            for (std::uint32_t e = p.items; e < k && !seen; ++e)
                seen = Codec::equalsFolded(a, text.sliced(items_[e].at, items_[e].length));
            if (seen)
                continue;
            for (const Item &o : others_) {
                if (Codec::equalsFolded(a, antText.sliced(o.at, o.length))) {
                    Finding f;
                    f.entry = p.word;
                    f.line = p.line;
                    f.itemAt = items_[k].at;
                    f.itemLength = items_[k].length;
                    f.list = List::Synonyms;
                    add(Kind::SynonymAndAntonym, f);
                    break;
                }
            }
        }
    }

    // The word line of \a item less its stress marks, or \a found.
    qsizetype unmarkedWord(QByteArrayView item, qsizetype found) const
    {
        const QByteArray bare = utf8::withoutStressMarks(item);
        if (bare.isEmpty())
            return found;
        const qsizetype b = lines_.indexOfName(bare);
        return b >= 0 && (snap_.flags(b) & Flag::WordEntry) ? b : found;
    }

    const DictSnapshot &snap_;
    const LineList &lines_;
    const UninitVector<std::uint32_t> &antonymsOf_;
    // Both halves may mark one word, whose lists lie in both.
    std::uint8_t *filled_;
    Half &half_;
    std::vector<Pending> pending_;
    std::vector<Item> items_;
    std::vector<Item> others_;
    std::vector<QByteArrayView> asked_;
    std::vector<qsizetype> found_;
};

void checkLines(const DictSnapshot &snap, const UninitVector<std::uint32_t> &antonymsOf,
                std::uint8_t *filled, std::size_t from, std::size_t to, Half &half,
                Progress *progress, bool reports)
{
    codec::dispatch(snap.lines().encoding(), [&](auto codec) {
        LineChecker<decltype(codec)>(snap, antonymsOf, filled, half)
            .check(from, to, progress, reports);
    });
}

} // namespace

Report check(const DictSnapshot &snapshot, Progress *progress)
{
    snapshot.prepareRoles(progress ? &progress->cancel : nullptr);
    if (progress)
        progress->permille.store(500, std::memory_order_relaxed);
    const auto n = std::size_t(snapshot.count());

    // Every pass over the lines runs in two halves on a big dictionary.
    Half first;
    parallel::OnOwnCacheLine<Half> second;
    const bool twoThreads = parallel::worthAThread(n);
    const auto inHalves = [&](auto &&work) {
        if (twoThreads)
            parallel::both([&] { work(n / 2, n, second.value); }, [&] { work(0, n / 2, first); });
        else
            work(0, n, first);
    };

    // Each word's antonym line, the line a lookup of its name with the
    // suffix finds when that line holds the word's antonyms: the one line
    // whose role says so, as only the first line of a name has a role. So
    // no two lines write one word's place, and the halves may write anywhere.
    UninitVector<std::uint32_t> antonymsOf(n);
    UninitVector<std::uint8_t> filled(n); // whether a word has a non-empty list
    inHalves([&](std::size_t from, std::size_t to, Half &) {
        std::fill(antonymsOf.begin() + qsizetype(from), antonymsOf.begin() + qsizetype(to), kNone);
        std::fill(filled.begin() + qsizetype(from), filled.begin() + qsizetype(to), 0);
    });
    inHalves([&](std::size_t from, std::size_t to, Half &) {
        for (std::size_t i = from; i < to; ++i) {
            if (snapshot.field(qsizetype(i)) == Field::Antonyms)
                antonymsOf[snapshot.owner(qsizetype(i))] = std::uint32_t(i);
        }
    });
    inHalves([&](std::size_t from, std::size_t to, Half &half) {
        checkLines(snapshot, antonymsOf, filled.data(), from, to, half, progress, from == 0);
    });
    // Empty words: words whose lists are all empty, known once every line
    // was seen.
    inHalves([&](std::size_t from, std::size_t to, Half &half) {
        auto &empty = half.found[std::size_t(Kind::EmptyWord)];
        for (std::size_t i = from; i < to; ++i) {
            const std::uint8_t flags = snapshot.flags(qsizetype(i));
            if ((flags & Flag::WordEntry) && (flags & Flag::FirstOfName) && !filled[i]) {
                Finding f;
                f.entry = f.line = std::uint32_t(i);
                empty.push_back(f);
            }
        }
    });
    UninitVector<std::uint32_t>().swap(antonymsOf);
    UninitVector<std::uint8_t>().swap(filled);

    // The report's lists: the first half's taken over, the second's added,
    // which often fit in the room the first half's grew; the items that name
    // no word allocated once at their size.
    Report report;
    auto &missing = report.found[std::size_t(Kind::MissingWord)];
    missing.resize(first.missing.size() + second.value.missing.size());
    const auto expand = [&](Half &half, std::size_t at) {
        half.missing.drain([&](const Missing &m) {
            Finding &f = missing[at++];
            f = Finding{};
            f.entry = snapshot.owner(m.line);
            f.line = m.line;
            f.itemAt = m.itemAt;
            f.itemLength = m.itemLength;
            f.list = listOf(snapshot.field(m.line));
        });
    };
    const std::size_t secondAt = first.missing.size();
    if (twoThreads)
        parallel::both([&] { expand(second.value, secondAt); }, [&] { expand(first, 0); });
    else
        expand(first, 0);
    for (std::size_t k = 0; k < std::size_t(kKinds); ++k) {
        if (k == std::size_t(Kind::MissingWord))
            continue;
        auto &into = report.found[k];
        into.swap(first.found[k]);
        const auto &b = second.value.found[k];
        into.insert(into.end(), b.begin(), b.end());
        UnwrittenVector<Finding>().swap(second.value.found[k]);
    }
    first.pairs.insert(first.pairs.end(), second.value.pairs.begin(), second.value.pairs.end());
    UninitVector<Pair>().swap(second.value.pairs);

    // One-sided pairs: A lists B but B does not list A, in the same list.
    // When B lists A in its other list instead, the two disagree: that is a
    // contradiction, reported once for the two of them, and no back link
    // could mend it.
    const std::vector<std::uint8_t> verdicts = pairVerdicts(first.pairs, n);
    auto &oneSided = report.found[std::size_t(Kind::OneSided)];
    auto &contradictions = report.found[std::size_t(Kind::Contradiction)];
    for (std::size_t i = 0; i < first.pairs.size(); ++i) {
        if (verdicts[i] == kFine)
            continue;
        Finding f = first.pairs[i].finding;
        f.other = first.pairs[i].b;
        (verdicts[i] == kContradiction ? contradictions : oneSided).push_back(f);
    }
    if (progress)
        progress->permille.store(1000, std::memory_order_relaxed);
    return report;
}

QByteArrayView itemOf(const DictSnapshot &snapshot, const Finding &finding)
{
    if (finding.itemLength == 0 || finding.line == kNone)
        return {};
    return snapshot.lines().line(finding.line).sliced(finding.itemAt, finding.itemLength);
}

namespace
{

QByteArrayView suffixOf(List list)
{
    return list == List::Synonyms ? dict::kSin : dict::kAnt;
}

List otherList(List list)
{
    return list == List::Synonyms ? List::Antonyms : List::Synonyms;
}

// Whether \a items name the word \a name: an item is the name of the word a
// lookup of it finds, so the two compare as names do; in UTF-8 an item with
// stress marks that no word is spelled as names the word spelled without.
bool listsName(const LineList &lines, const dict::Items &items, QByteArrayView name)
{
    const TextEncoding encoding = lines.encoding();
    return std::any_of(items.begin(), items.end(), [&](const QByteArray &item) {
        if (codec::equalsFolded(encoding, item, name))
            return true;
        if (encoding != TextEncoding::Utf8)
            return false;
        const QByteArray bare = utf8::withoutStressMarks(item);
        return !bare.isEmpty() && utf8::equalsFolded(bare, name) && !dict::hasWord(lines, item);
    });
}

// Whether word \a w's \a list names \a name.
bool listsIn(const LineList &lines, QByteArrayView w, List list, QByteArrayView name)
{
    return listsName(
        lines, dict::decodeList(lines.valueOf(dict::concat(w, suffixOf(list))), lines.encoding()),
        name);
}

// The key a name is filed under among the back links' targets: folded as
// the lines' encoding folds it.
QByteArray foldedKey(TextEncoding encoding, QByteArrayView name)
{
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(name).toCaseFolded().toUtf8();
    QByteArray key = name.toByteArray();
    for (char &c : key)
        c = char(cp1251::fold(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

std::vector<BackLink> backLinks(const DictSnapshot &snapshot, const Report &report)
{
    std::vector<BackLink> links;
    const LineList &lines = snapshot.lines();
    for (const Finding &f : report.of(Kind::OneSided)) {
        const QByteArrayView a = lines.nameAt(f.entry);
        if (a.isEmpty() || a.contains(';'))
            continue;
        const QByteArrayView b = lines.nameAt(f.other);
        // A lists B as both: a back link in either list would carry the
        // contradiction over to B.
        if (listsIn(lines, a, otherList(f.list), b))
            continue;
        links.push_back(BackLink{b.toByteArray(), a.toByteArray(), f.list});
    }
    return links;
}

int wordsChanged(const std::vector<BackLink> &links, TextEncoding encoding)
{
    std::vector<QByteArray> words;
    for (const BackLink &link : links)
        words.push_back(foldedKey(encoding, link.word));
    std::sort(words.begin(), words.end());
    return int(std::unique(words.begin(), words.end()) - words.begin());
}

namespace
{

[[noreturn]] void changedSinceCheck(QByteArrayView word)
{
    throw StoreError(failure::ChangedSinceCheck{word.toByteArray()});
}

} // namespace

void addBackLinks(LineList &lines, const std::vector<BackLink> &links)
{
    // Every link is checked against the lines as they are now before
    // anything changes; the additions are gathered by the word they go to.
    struct Target {
        QByteArray name; // the list line's name, as the word spells it
        qsizetype line;  // the list line now, or -1
        dict::Items had; // its items now
        dict::Items added;
    };
    std::vector<Target> targets;
    QHash<QByteArray, std::size_t> byName; // folded list name -> target
    const TextEncoding encoding = lines.encoding();
    targets.reserve(links.size());
    for (const BackLink &link : links) {
        if (!dict::hasWord(lines, link.word) || !dict::hasWord(lines, link.listedBy))
            changedSinceCheck(!dict::hasWord(lines, link.word) ? link.word : link.listedBy);
        if (!listsIn(lines, link.listedBy, link.list, link.word))
            changedSinceCheck(link.listedBy);
        // Either side naming the other in the other list makes the pair a
        // contradiction, which a back link would only write down twice.
        if (listsIn(lines, link.listedBy, otherList(link.list), link.word))
            changedSinceCheck(link.listedBy);
        if (listsIn(lines, link.word, otherList(link.list), link.listedBy))
            changedSinceCheck(link.word);
        const QByteArray listName = dict::concat(link.word, suffixOf(link.list));
        const QByteArray key = foldedKey(encoding, listName);
        auto known = byName.constFind(key);
        Target *target = known == byName.cend() ? nullptr : &targets[*known];
        if (!target) {
            const qsizetype line = lines.indexOfName(listName);
            if (line >= 0 && lines.valueAt(line) == dict::kWordValue) {
                throw StoreError(failure::BackLinkTaken{lines.nameAt(line).toByteArray()});
            }
            byName.insert(key, targets.size());
            targets.push_back(
                Target{listName,
                       line,
                       line < 0 ? dict::Items() : dict::decodeList(lines.valueAt(line), encoding),
                       {}});
            target = &targets.back();
            if (listsName(lines, target->had, link.listedBy))
                changedSinceCheck(link.word);
        }
        if (!listsName(lines, target->added, link.listedBy))
            target->added.append(link.listedBy);
    }
    // The line keeps what it holds, even bytes that read as no item, and
    // the back links follow; only a line that cannot keep them and still
    // read right is written anew, in the word's spelling.
    std::vector<std::pair<QByteArray, QByteArray>> writes;
    writes.reserve(targets.size());
    for (const Target &target : targets) {
        if (target.line < 0) {
            writes.emplace_back(target.name, dict::encodeList(target.added));
            continue;
        }
        const QByteArrayView value = lines.valueAt(target.line);
        QByteArray grown = dict::appendToList(value, target.added, encoding);
        writes.emplace_back(grown.startsWith(value) ? lines.nameAt(target.line).toByteArray()
                                                    : target.name,
                            std::move(grown));
    }
    // A tail that read as no item for want of a ";" reads as one once items
    // follow it: it must not make a word both a synonym and an antonym.
    const auto itemsAfter = [&](QByteArrayView w, List list) {
        const QByteArray listName = dict::concat(w, suffixOf(list));
        const auto at = byName.constFind(foldedKey(encoding, listName));
        return dict::decodeList(at == byName.cend() ? lines.valueOf(listName)
                                                    : QByteArrayView(writes[*at].second),
                                encoding);
    };
    for (const BackLink &link : links) {
        for (const auto &[w, name] :
             {std::pair{link.word, link.listedBy}, std::pair{link.listedBy, link.word}}) {
            if (listsName(lines, itemsAfter(w, List::Synonyms), name) &&
                listsName(lines, itemsAfter(w, List::Antonyms), name)) {
                throw StoreError(failure::BackLinkContradicts{w, name});
            }
        }
    }
    for (const auto &[name, value] : writes)
        lines.setValue(name, value);
}

namespace
{

QString textOf(const DictSnapshot &snapshot, QByteArrayView bytes, qsizetype longest)
{
    if (snapshot.lines().encoding() != TextEncoding::Utf8)
        return cp1251::toUnicode(longest >= 0 && bytes.size() > longest ? bytes.first(longest)
                                                                        : bytes);
    // No more bytes decoded than \a longest characters can take, and no
    // character cut in two.
    const QByteArrayView head =
        longest >= 0 && bytes.size() > 4 * longest ? bytes.first(4 * longest) : bytes;
    QString text = QString::fromUtf8(head);
    if (longest >= 0 && text.size() > longest)
        text.truncate(longest);
    return text;
}

} // namespace

bool isAboutExpression(Kind kind, const Finding &finding)
{
    return kind == Kind::EmptyExpression ||
           (kind == Kind::DuplicateName && finding.entry == finding.line);
}

QString entryText(const DictSnapshot &snapshot, Kind kind, const Finding &finding)
{
    if (finding.entry == kNone)
        return {};
    const QByteArrayView name = snapshot.lines().nameAt(finding.entry);
    return codec::toUnicode(snapshot.lines().encoding(), isAboutExpression(kind, finding)
                                                             ? name.chopped(dict::kVir.size())
                                                             : name);
}

QString itemText(const DictSnapshot &snapshot, const Finding &finding, qsizetype longest)
{
    return textOf(snapshot, itemOf(snapshot, finding), longest);
}

QString nameText(const DictSnapshot &snapshot, std::uint32_t line, qsizetype longest)
{
    return textOf(snapshot, snapshot.lines().nameAt(line), longest);
}

QString lineText(const DictSnapshot &snapshot, std::uint32_t line, qsizetype longest)
{
    return textOf(snapshot, snapshot.lines().line(line), longest);
}

} // namespace dictcheck
