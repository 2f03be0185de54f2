#include "LineList.h"

#include "Cp1251.h"
#include "Parallel.h"
#include "SafeFile.h"
#include "StoreError.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define LEXOMIR_PREFETCH(p) __builtin_prefetch(p)
#else
#define LEXOMIR_PREFETCH(p) ((void)0)
#endif

namespace
{

constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();
// What an insert answers when its half of the table has no room left.
constexpr std::uint32_t kTableFull = kEmptySlot;
// Spans address the loaded file and the changed lines as one range of 32-bit
// offsets; a dictionary is far below this, and a larger file is refused.
constexpr qsizetype kMaxBytes = qsizetype(std::numeric_limits<std::uint32_t>::max()) - 1;
// Lookups before a list without an index builds one: a scratch list that
// writes one word looks up four names and should never pay for it.
constexpr int kLookupsBeforeIndex = 16;

// Hashes the case-folded name eight bytes at a time. The low 16 bits are
// left clear (a parallel build keeps a flag there) and bit 16 set, so a hash
// is never 0, which marks a line without a name.
inline std::uint64_t foldedHash(QByteArrayView name) noexcept
{
    const auto &f = cp1251::foldTable();
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const std::size_t n = std::size_t(name.size());
    std::uint64_t h = 0x243F6A8885A308D3ULL ^ (std::uint64_t(n) * kMul);
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t w = 0;
        for (int j = 0; j < 8; ++j)
            w |= std::uint64_t(f[p[k + j]]) << (8 * j);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    if (k < n) {
        std::uint64_t w = 0;
        for (int j = 0; k + std::size_t(j) < n; ++j)
            w |= std::uint64_t(f[p[k + j]]) << (8 * j);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    return (h & ~std::uint64_t(0xFFFF)) | 0x10000;
}

} // namespace

QByteArrayView LineList::line(qsizetype i) const noexcept
{
    const Span &s = spans_[std::size_t(i)];
    return QByteArrayView(data(s), s.length);
}

bool LineList::hasName(qsizetype i) const noexcept
{
    const Span &s = spans_[std::size_t(i)];
    return nameLength(s) < s.length;
}

QByteArrayView LineList::nameAt(qsizetype i) const noexcept
{
    const Span &s = spans_[std::size_t(i)];
    const std::uint32_t k = nameLength(s);
    return k < s.length ? QByteArrayView(data(s), k) : QByteArrayView();
}

QByteArrayView LineList::valueAt(qsizetype i) const noexcept
{
    const Span &s = spans_[std::size_t(i)];
    const std::uint32_t k = nameLength(s);
    return k < s.length ? QByteArrayView(data(s) + k + 1, s.length - k - 1) : QByteArrayView();
}

void LineList::splitRange(const char *p, qsizetype from, qsizetype to, Spans &spans)
{
    const qsizetype n = to;
    // Reserving only claims addresses; pages are touched as lines arrive.
    spans.reserve(spans.size() + std::size_t((to - from) / 16 + 16));
    // Every CR and every LF ends a line, except an LF right after a CR that
    // ended one: that pair is a single CR LF terminator.
    qsizetype lineStart = from;
    qsizetype lastCr = from - 2;
    auto terminator = [&](qsizetype t) {
        if (p[t] == '\n' && lastCr == t - 1) {
            lineStart = t + 1;
            return;
        }
        if (p[t] == '\r')
            lastCr = t;
        spans.push_back(Span{std::uint32_t(lineStart), std::uint32_t(t - lineStart)});
        lineStart = t + 1;
    };
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        auto mask =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        while (mask) {
            terminator(i + std::countr_zero(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n' || p[i] == '\r')
            terminator(i);
    }
    if (lineStart < n)
        spans.push_back(Span{std::uint32_t(lineStart), std::uint32_t(n - lineStart)});
}

void LineList::splitInto(const QByteArray &bytes, Spans &spans)
{
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    spans.clear();
    // A large text splits in two halves at once, the second starting after
    // the first LF past the middle: an LF always ends a line, so both halves
    // begin lines, and no CR LF pair straddles the cut.
    constexpr qsizetype kBytesWorthAThread = qsizetype(16) << 20;
    const void *lf =
        n >= kBytesWorthAThread ? std::memchr(p + n / 2, '\n', std::size_t(n - n / 2)) : nullptr;
    if (!lf) {
        splitRange(p, 0, n, spans);
        return;
    }
    const qsizetype cut = static_cast<const char *>(lf) - p + 1;
    parallel::OnOwnCacheLine<Spans> second;
    spans.reserve(std::size_t(n / 16 + 16));
    parallel::both([&] { splitRange(p, cut, n, second.value); },
                   [&] { splitRange(p, 0, cut, spans); });
    spans.insert(spans.end(), second.value.begin(), second.value.end());
}

void LineList::setText(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        throw StoreError(QStringLiteral("The text is too large"));
    Spans spans;
    splitInto(bytes, spans);
    file_ = bytes;
    extra_.clear();
    spans_ = std::move(spans);
    invalidateIndex();
    decltype(slots_)().swap(slots_);
}

void LineList::loadFromFile(const QString &path)
{
    QByteArray bytes = readWholeFile(path, kMaxBytes);
    Spans spans;
    splitInto(bytes, spans);
    // Only now that the whole file is read does the list change.
    file_ = std::move(bytes);
    extra_.clear();
    spans_ = std::move(spans);
    invalidateIndex();
    decltype(slots_)().swap(slots_);
}

QByteArray LineList::text() const
{
    qsizetype total = 0;
    for (const Span &s : spans_)
        total += s.length + 2;
    QByteArray out;
    out.reserve(total);
    for (const Span &s : spans_) {
        out.append(data(s), s.length);
        out.append("\r\n", 2);
    }
    return out;
}

void LineList::saveToFile(const QString &path) const
{
    // The new contents go to a temporary file beside the old one, which is
    // renamed over it only once everything is written and synced: a failure
    // at any step leaves the old file as it was.
    FileReplace file(path);
    auto write = [&](const char *bytes, qsizetype size) { file.write(bytes, size); };
    // Lines that still stand in the loaded file, one after the other and
    // each ended by CR LF there, go out as one run straight from the file's
    // buffer; others (changed lines, other line ends) through a small chunk.
    const char *const base = file_.constData();
    const auto fileSize = std::uint32_t(file_.size());
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    std::vector<char> chunk;
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    chunk.reserve(kChunk);
    auto flushRun = [&] {
        write(base + runStart, runEnd - runStart);
        runStart = runEnd = 0;
    };
    auto flushChunk = [&] {
        write(chunk.data(), qsizetype(chunk.size()));
        chunk.clear();
    };
    for (const Span &s : spans_) {
        const qsizetype end = qsizetype(s.offset) + s.length;
        const bool inFile = s.offset < fileSize;
        const bool crlf =
            inFile && end + 2 <= file_.size() && base[end] == '\r' && base[end + 1] == '\n';
        if (crlf) {
            if (runEnd == runStart || qsizetype(s.offset) != runEnd) {
                flushRun();
                flushChunk();
                runStart = s.offset;
            }
            runEnd = end + 2;
            continue;
        }
        flushRun();
        if (chunk.size() + s.length + 2 > kChunk)
            flushChunk();
        if (s.length + 2 > kChunk) {
            write(data(s), s.length);
            write("\r\n", 2);
        } else {
            const char *p = data(s);
            chunk.insert(chunk.end(), p, p + s.length);
            chunk.push_back('\r');
            chunk.push_back('\n');
        }
    }
    flushRun();
    flushChunk();
    file.commit();
}

LineList::Span LineList::spanOfCopy(QByteArrayView line)
{
    suffixValid_ = false;
    const qsizetype offset = file_.size() + extra_.size();
    if (offset + line.size() > kMaxBytes)
        throw StoreError(QStringLiteral("The dictionary is too large"));
    const char *begin = extra_.constData();
    if (line.data() >= begin && line.data() < begin + extra_.size()) {
        // The line lives in extra_ itself, which the append may move.
        const QByteArray copy = line.toByteArray();
        extra_.append(copy);
    } else {
        extra_.append(line.data(), line.size());
    }
    return Span{std::uint32_t(offset), std::uint32_t(line.size())};
}

bool LineList::lineHasName(const Span &s, QByteArrayView name) const noexcept
{
    // A line bears the name when "=" stands right after it and nowhere in it;
    // testing that position first rejects almost every line at once.
    const auto len = std::uint32_t(name.size());
    if (s.length <= len)
        return false;
    const char *p = data(s);
    if (p[len] != '=')
        return false;
    const auto &f = cp1251::foldTable();
    for (std::uint32_t k = 0; k < len; ++k) {
        if (f[static_cast<unsigned char>(p[k])] != f[static_cast<unsigned char>(name[k])])
            return false;
    }
    return std::memchr(p, '=', len) == nullptr;
}

qsizetype LineList::scanForName(QByteArrayView name, qsizetype from) const
{
    const std::size_t n = spans_.size();
    for (std::size_t i = std::size_t(from); i < n; ++i) {
        if (lineHasName(spans_[i], name))
            return qsizetype(i);
    }
    return -1;
}

void LineList::invalidateIndex() const noexcept
{
    suffixValid_ = false;
    indexValid_ = false;
    lookupsWithoutIndex_ = 0;
}

std::uint32_t LineList::insertOrFind(std::uint32_t line, const Probe &probe) const
{
    for (std::size_t k = probe.start;; k = (k + 1) & probe.mask) {
        std::uint32_t &slot = slots_[probe.base + k];
        if (slot == kEmptySlot) {
            // A half always keeps one slot empty, so that every probe ends.
            std::size_t &used = halfUsed_[probe.base != 0 ? 1 : 0].count;
            if (used + 2 > probe.mask + 1)
                return kTableFull;
            ++used;
            slot = probe.tag | line;
            return line;
        }
        if ((slot & ~probe.lineMask) == probe.tag &&
            cp1251::equalsFolded(nameAt(slot & probe.lineMask), nameAt(line)))
            return slot & probe.lineMask;
    }
}

void LineList::allocateIndex(bool roomForAll) const
{
    // Up to four fifths full: the hash bits kept in each slot make a probe
    // past another name cheap, and a smaller table misses the cache less.
    // Names that crowd into one half of the table (it takes a crafted file)
    // get a table where each half could hold them all.
    std::size_t capacity = 16;
    while (roomForAll ? capacity < 2 * (spans_.size() + 2) : capacity * 4 < spans_.size() * 5)
        capacity <<= 1;
    slots_.assign(capacity, kEmptySlot);
    halfUsed_[0].count = halfUsed_[1].count = 0;
    lineBits_ = std::max(1, int(std::bit_width(std::uint64_t(spans_.size()) + 1)));
}

void LineList::indexInsert(qsizetype lineIndex) const
{
    const QByteArrayView name = nameAt(lineIndex);
    if (insertOrFind(std::uint32_t(lineIndex), probeFor(foldedHash(name))) == kTableFull)
        invalidateIndex();
}

template <class OnLine> bool LineList::fillIndex(int part, int parts, OnLine &&onLine) const
{
    // The table is far larger than the caches: hash a batch of names first and
    // prefetch their slots, so that the misses overlap instead of queueing.
    constexpr std::size_t kBatch = 16;
    Probe probes[kBatch];
    std::uint32_t nameLen[kBatch];
    const std::size_t total = spans_.size();
    for (std::size_t base = 0; base < total; base += kBatch) {
        const std::size_t batch = std::min(kBatch, total - base);
        for (std::size_t j = 0; j < batch; ++j) {
            const Span &s = spans_[base + j];
            nameLen[j] = nameLength(s);
            probes[j] = probeFor(foldedHash(QByteArrayView(data(s), nameLen[j])));
            LEXOMIR_PREFETCH(&slots_[probes[j].base + probes[j].start]);
        }
        for (std::size_t j = 0; j < batch; ++j) {
            const std::size_t i = base + j;
            const Span &s = spans_[i];
            if (nameLen[j] == s.length) {
                if (part == 0)
                    onLine(i, -1);
                continue;
            }
            if (parts > 1 && int(probes[j].base != 0) != part)
                continue;
            const std::uint32_t first = insertOrFind(std::uint32_t(i), probes[j]);
            if (first == kTableFull)
                return false;
            onLine(i, qsizetype(first));
        }
    }
    return true;
}

void LineList::buildIndex(const std::function<void(qsizetype, qsizetype)> &visit) const
{
    allocateIndex(false);
    if (!fillIndex(0, 1, [](std::size_t, qsizetype) {})) {
        allocateIndex(true);
        fillIndex(0, 1, [](std::size_t, qsizetype) {});
    }
    indexValid_ = true;
    lookupsWithoutIndex_ = 0;
    if (visit) {
        for (qsizetype i = 0; i < count(); ++i)
            visit(i, hasName(i) ? indexOfName(nameAt(i)) : -1);
    }
}

bool LineList::fillIndexInParallel(QByteArrayView value, std::vector<std::uint32_t> &selected,
                                   std::vector<std::uint32_t> *unnamed, QByteArrayView suffix) const
{
    const std::size_t total = spans_.size();
    // First both threads read one half of the lines each: they hash the
    // names, note in bit 0 of the hash whether the line's own value is the
    // one asked for, and note the lines with the suffix asked for. Then each
    // thread owns one half of the table and inserts the names that hash
    // there, all lines in order, so that "first" stays first.
    UninitVector<std::uint64_t> hashes(total);
    parallel::OnOwnCacheLine<std::vector<std::uint32_t>> suffixed[2];
    auto readRange = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t> &withSuffix) {
        for (std::size_t i = from; i < to; ++i) {
            const Span &s = spans_[i];
            const std::uint32_t len = nameLength(s);
            if (len == s.length) {
                hashes[i] = 0;
                continue;
            }
            const char *p = data(s);
            const bool match = QByteArrayView(p + len + 1, s.length - len - 1) == value;
            hashes[i] = foldedHash(QByteArrayView(p, len)) | (match ? 1 : 0);
            if (!suffix.isEmpty() && nameEndsWith(s, len, suffix))
                withSuffix.push_back(std::uint32_t(i));
        }
    };
    auto insertPart = [&](int part, std::vector<std::uint32_t> &out,
                          std::vector<std::uint32_t> *noName) {
        constexpr std::size_t kAhead = 48;
        for (std::size_t i = 0; i < total; ++i) {
            if (i + kAhead < total && hashes[i + kAhead] != 0) {
                const Probe ahead = probeFor(hashes[i + kAhead]);
                LEXOMIR_PREFETCH(&slots_[ahead.base + ahead.start]);
            }
            const std::uint64_t h = hashes[i];
            if (h == 0) {
                if (noName)
                    noName->push_back(std::uint32_t(i));
                continue;
            }
            const Probe probe = probeFor(h);
            if (int(probe.base != 0) != part)
                continue;
            const std::uint32_t first = insertOrFind(std::uint32_t(i), probe);
            if (first == kTableFull)
                return false;
            if (hashes[first] & 1)
                out.push_back(std::uint32_t(i));
        }
        return true;
    };
    parallel::both([&] { readRange(total / 2, total, suffixed[1].value); },
                   [&] { readRange(0, total / 2, suffixed[0].value); });
    parallel::OnOwnCacheLine<std::vector<std::uint32_t>> otherHalf;
    std::vector<std::uint32_t> &other = otherHalf.value;
    selected.reserve(total / 2);
    other.reserve(total / 2);
    bool filled = false;
    bool otherFilled = false;
    parallel::both([&] { otherFilled = insertPart(1, other, nullptr); },
                   [&] { filled = insertPart(0, selected, unnamed); });
    if (!filled || !otherFilled)
        return false;
    std::vector<std::uint32_t> merged(selected.size() + other.size());
    std::merge(selected.begin(), selected.end(), other.begin(), other.end(), merged.begin());
    selected.swap(merged);
    decltype(hashes)().swap(hashes);

    if (!suffix.isEmpty()) {
        suffixLines_ = std::move(suffixed[0].value);
        suffixLines_.insert(suffixLines_.end(), suffixed[1].value.begin(), suffixed[1].value.end());
        suffixOf_ = suffix.toByteArray();
        suffixValid_ = true;
    }
    return true;
}

std::vector<std::uint32_t> LineList::buildIndexSelecting(QByteArrayView value,
                                                         std::vector<std::uint32_t> *unnamed,
                                                         QByteArrayView suffix) const
{
    allocateIndex(false);
    auto collect = [&](int part, int parts, std::vector<std::uint32_t> &out,
                       std::vector<std::uint32_t> *noName) {
        return fillIndex(part, parts, [&](std::size_t line, qsizetype first) {
            if (first < 0) {
                if (noName)
                    noName->push_back(std::uint32_t(line));
            } else if (valueAt(first) == value) {
                out.push_back(std::uint32_t(line));
            }
        });
    };
    std::vector<std::uint32_t> selected;
    bool filled = false;
    if (spans_.size() >= parallel::kWorthAThread) {
        filled = fillIndexInParallel(value, selected, unnamed, suffix);
        if (!filled) {
            selected.clear();
            if (unnamed)
                unnamed->clear();
        }
    }
    if (!filled) {
        if (spans_.size() < parallel::kWorthAThread)
            filled = collect(0, 1, selected, unnamed);
        if (!filled) {
            allocateIndex(true);
            selected.clear();
            if (unnamed)
                unnamed->clear();
            collect(0, 1, selected, unnamed);
        }
    }
    indexValid_ = true;
    lookupsWithoutIndex_ = 0;
    return selected;
}

std::vector<std::uint32_t> LineList::linesWithNameSuffix(QByteArrayView suffix) const
{
    if (suffixValid_ && suffixOf_ == suffix)
        return suffixLines_;
    auto scan = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t> &out) {
        for (std::size_t i = from; i < to; ++i) {
            const Span &s = spans_[i];
            const std::uint32_t len = nameLength(s);
            if (len < s.length && nameEndsWith(s, len, suffix))
                out.push_back(std::uint32_t(i));
        }
    };
    std::vector<std::uint32_t> out;
    const std::size_t n = spans_.size();
    if (n < parallel::kWorthAThread) {
        scan(0, n, out);
        return out;
    }
    // Reading every line of a big dictionary is worth the second core.
    parallel::OnOwnCacheLine<std::vector<std::uint32_t>> second;
    parallel::both([&] { scan(n / 2, n, second.value); }, [&] { scan(0, n / 2, out); });
    out.insert(out.end(), second.value.begin(), second.value.end());
    return out;
}

qsizetype LineList::indexOfName(QByteArrayView name) const
{
    if (!indexValid_ && ++lookupsWithoutIndex_ > kLookupsBeforeIndex)
        buildIndex();
    if (!indexValid_)
        return scanForName(name, 0);
    const Probe probe = probeFor(foldedHash(name));
    for (std::size_t k = probe.start;; k = (k + 1) & probe.mask) {
        const std::uint32_t slot = slots_[probe.base + k];
        if (slot == kEmptySlot)
            return -1;
        if ((slot & ~probe.lineMask) == probe.tag &&
            cp1251::equalsFolded(nameAt(slot & probe.lineMask), name))
            return slot & probe.lineMask;
    }
}

QByteArrayView LineList::valueOf(QByteArrayView name) const
{
    const qsizetype i = indexOfName(name);
    return i < 0 ? QByteArrayView() : valueAt(i);
}

std::vector<qsizetype> LineList::indexesOfNames(const std::vector<QByteArray> &names) const
{
    std::vector<qsizetype> found(names.size(), -1);
    if (indexValid_ || names.size() < 2) {
        for (std::size_t k = 0; k < names.size(); ++k)
            found[k] = indexOfName(names[k]);
        return found;
    }
    std::size_t missing = names.size();
    for (std::size_t i = 0; i < spans_.size() && missing; ++i) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (found[k] < 0 && lineHasName(spans_[i], names[k])) {
                found[k] = qsizetype(i);
                --missing;
            }
        }
    }
    return found;
}

void LineList::setValue(QByteArrayView name, QByteArrayView value)
{
    const qsizetype i = indexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            remove(i);
        return;
    }
    QByteArray text;
    text.reserve(name.size() + 1 + value.size());
    text.append(name.data(), name.size()).append('=').append(value.data(), value.size());
    if (i >= 0) {
        // Same name up to case, so the index still points at this line.
        spans_[std::size_t(i)] = spanOfCopy(text);
    } else {
        append(text);
    }
}

void LineList::setValues(const std::vector<std::pair<QByteArray, QByteArray>> &pairs,
                         const std::function<bool(std::size_t, qsizetype)> &check)
{
    std::vector<QByteArray> names;
    names.reserve(pairs.size());
    for (const auto &pair : pairs)
        names.push_back(pair.first);
    std::vector<qsizetype> found = indexesOfNames(names);
    std::vector<bool> wanted(pairs.size(), true);
    if (check) {
        // Every pair is looked at before anything changes, so a check that
        // throws leaves the list as it was.
        for (std::size_t k = 0; k < pairs.size(); ++k)
            wanted[k] = check(k, found[k]);
    }

    // The lines found stay right only when no two names are the same name:
    // then no change made for one name moves another's first line, but for a
    // removal that shifts the lines below it.
    bool distinct = true;
    for (std::size_t a = 0; a < pairs.size() && distinct; ++a) {
        for (std::size_t b = a + 1; b < pairs.size() && distinct; ++b)
            distinct = !cp1251::equalsFolded(pairs[a].first, pairs[b].first);
    }
    if (!distinct) {
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            if (wanted[k])
                setValue(pairs[k].first, pairs[k].second);
        }
        return;
    }
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (!wanted[k])
            continue;
        const auto &[name, value] = pairs[k];
        const qsizetype i = found[k];
        if (value.isEmpty()) {
            if (i < 0)
                continue;
            remove(i);
            for (qsizetype &later : found) {
                if (later > i)
                    --later;
            }
            continue;
        }
        const QByteArray text = name + '=' + value;
        if (i >= 0)
            spans_[std::size_t(i)] = spanOfCopy(text);
        else
            append(text);
    }
}

void LineList::append(QByteArrayView line)
{
    spans_.push_back(spanOfCopy(line));
    if (!indexValid_)
        return;
    if (spans_.size() * 5 > slots_.size() * 4 ||
        (lineBits_ < 32 && spans_.size() + 1 >= (std::size_t(1) << lineBits_)))
        invalidateIndex();
    else if (hasName(count() - 1))
        indexInsert(count() - 1);
}

void LineList::remove(qsizetype i)
{
    if (i < 0 || i >= count())
        throw StoreError(QStringLiteral("List index out of bounds (%1)").arg(i));
    spans_.erase(spans_.begin() + i);
    invalidateIndex();
}

void LineList::removeMany(std::vector<qsizetype> indexes)
{
    for (qsizetype i : indexes) {
        if (i < 0 || i >= count())
            throw StoreError(QStringLiteral("List index out of bounds (%1)").arg(i));
    }
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (qsizetype i : indexes)
        spans_.erase(spans_.begin() + i);
    invalidateIndex();
}

void LineList::clear()
{
    file_.clear();
    extra_.clear();
    spans_.clear();
    invalidateIndex();
    decltype(slots_)().swap(slots_);
}
