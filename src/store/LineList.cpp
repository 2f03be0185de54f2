#include "LineList.h"

#include "Cp1251.h"
#include "StoreError.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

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
// Spans address the loaded file and the changed lines as one range of 32-bit
// offsets; a dictionary is far below this, and a larger file is refused.
constexpr qsizetype kMaxBytes = qsizetype(std::numeric_limits<std::uint32_t>::max()) - 1;
// Lookups before a list without an index builds one: a scratch list that
// writes one word looks up four names and should never pay for it.
constexpr int kLookupsBeforeIndex = 16;

std::uint64_t foldedHash(QByteArrayView name) noexcept
{
    const auto &f = cp1251::foldTable();
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : name) {
        h ^= f[static_cast<unsigned char>(c)];
        h *= 0x100000001b3ULL;
    }
    return h ^ (h >> 29);
}

QString cannotOpen(const QString &path)
{
    return QStringLiteral("Cannot open file %1").arg(path);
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

void LineList::splitInto(const QByteArray &bytes, Spans &spans)
{
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    spans.clear();
    spans.reserve(std::size_t(n / 30 + 16));
    // Every CR and every LF ends a line, except an LF right after a CR that
    // ended one: that pair is a single CR LF terminator.
    qsizetype lineStart = 0;
    qsizetype lastCr = -2;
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
    qsizetype i = 0;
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
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw StoreError(cannotOpen(path));
    if (file.size() > kMaxBytes)
        throw StoreError(cannotOpen(path));
    QByteArray bytes;
    const qsizetype expected = file.size();
    if (expected > 0) {
        bytes.resize(expected);
        bigmem::advise(bytes.data(), std::size_t(expected));
        qsizetype got = 0;
        while (got < expected) {
            const qint64 r = file.read(bytes.data() + got, expected - got);
            if (r <= 0)
                break;
            got += r;
        }
        bytes.truncate(got);
    }
    // Whatever the size said, read to the end (a file that grew meanwhile,
    // or one whose size the system cannot tell).
    bytes.append(file.readAll());
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxBytes)
        throw StoreError(cannotOpen(path));
    file.close();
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
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly))
        throw StoreError(QStringLiteral("Cannot create file %1").arg(path));
    const auto writeError = [] { return StoreError(QStringLiteral("Stream write error")); };
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray chunk;
    chunk.reserve(kChunk + 4096);
    auto flushChunk = [&] {
        if (file.write(chunk) != chunk.size())
            throw writeError();
        chunk.resize(0);
    };
    for (const Span &s : spans_) {
        if (chunk.size() + qsizetype(s.length) + 2 > kChunk && !chunk.isEmpty())
            flushChunk();
        if (qsizetype(s.length) > kChunk) {
            if (file.write(data(s), s.length) != qsizetype(s.length))
                throw writeError();
        } else {
            chunk.append(data(s), s.length);
        }
        chunk.append("\r\n", 2);
    }
    if (!chunk.isEmpty())
        flushChunk();
    if (!file.commit())
        throw writeError();
}

LineList::Span LineList::store(QByteArrayView line)
{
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

qsizetype LineList::scanForName(QByteArrayView name, qsizetype from) const
{
    // A line bears the name when "=" stands right after it and nowhere in it;
    // testing that position first rejects almost every line at once.
    const auto len = std::uint32_t(name.size());
    const auto &f = cp1251::foldTable();
    const std::size_t n = spans_.size();
    for (std::size_t i = std::size_t(from); i < n; ++i) {
        const Span &s = spans_[i];
        if (s.length <= len)
            continue;
        const char *p = data(s);
        if (p[len] != '=')
            continue;
        std::uint32_t k = 0;
        while (k < len &&
               f[static_cast<unsigned char>(p[k])] == f[static_cast<unsigned char>(name[k])])
            ++k;
        if (k == len && std::memchr(p, '=', len) == nullptr)
            return qsizetype(i);
    }
    return -1;
}

void LineList::invalidateIndex() const noexcept
{
    indexValid_ = false;
    lookupsWithoutIndex_ = 0;
}

void LineList::indexInsert(qsizetype lineIndex) const
{
    const QByteArrayView name = nameAt(lineIndex);
    const std::uint64_t h = foldedHash(name);
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t lineMask = lineBits_ >= 32 ? kEmptySlot : ((1u << lineBits_) - 1);
    const std::uint32_t tag = std::uint32_t(h >> 32) & ~lineMask;
    for (std::size_t slot = std::size_t(h) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == kEmptySlot) {
            slots_[slot] = tag | std::uint32_t(lineIndex);
            return;
        }
        if ((held & ~lineMask) == tag && cp1251::equalsFolded(nameAt(held & lineMask), name))
            return;
    }
}

void LineList::buildIndex(const std::function<void(qsizetype, qsizetype)> &visit) const
{
    // Up to four fifths full: the hash bits kept in each slot make a probe
    // past another name cheap, and a smaller table misses the cache less.
    std::size_t capacity = 16;
    while (capacity * 4 < spans_.size() * 5)
        capacity <<= 1;
    slots_.assign(capacity, kEmptySlot);
    lineBits_ = std::max(1, int(std::bit_width(std::uint64_t(spans_.size()) + 1)));
    const std::size_t mask = capacity - 1;
    const std::uint32_t lineMask = lineBits_ >= 32 ? kEmptySlot : ((1u << lineBits_) - 1);
    // The table is far larger than the caches: hash a batch of names first and
    // prefetch their slots, so that the misses overlap instead of queueing.
    constexpr std::size_t kBatch = 16;
    std::size_t home[kBatch];
    std::uint32_t tags[kBatch];
    std::uint32_t nameLen[kBatch];
    const std::size_t total = spans_.size();
    for (std::size_t base = 0; base < total; base += kBatch) {
        const std::size_t batch = std::min(kBatch, total - base);
        for (std::size_t j = 0; j < batch; ++j) {
            const Span &s = spans_[base + j];
            nameLen[j] = nameLength(s);
            const std::uint64_t h = foldedHash(QByteArrayView(data(s), nameLen[j]));
            home[j] = std::size_t(h) & mask;
            tags[j] = std::uint32_t(h >> 32) & ~lineMask;
            LEXOMIR_PREFETCH(&slots_[home[j]]);
        }
        for (std::size_t j = 0; j < batch; ++j) {
            const std::size_t i = base + j;
            const Span &s = spans_[i];
            if (nameLen[j] == s.length) {
                if (visit)
                    visit(qsizetype(i), -1);
                continue;
            }
            const QByteArrayView name(data(s), nameLen[j]);
            qsizetype first = qsizetype(i);
            for (std::size_t slot = home[j];; slot = (slot + 1) & mask) {
                const std::uint32_t held = slots_[slot];
                if (held == kEmptySlot) {
                    slots_[slot] = tags[j] | std::uint32_t(i);
                    break;
                }
                if ((held & ~lineMask) == tags[j] &&
                    cp1251::equalsFolded(nameAt(held & lineMask), name)) {
                    first = held & lineMask;
                    break;
                }
            }
            if (visit)
                visit(qsizetype(i), first);
        }
    }
    indexValid_ = true;
    lookupsWithoutIndex_ = 0;
}

qsizetype LineList::indexOfName(QByteArrayView name) const
{
    if (!indexValid_ && ++lookupsWithoutIndex_ > kLookupsBeforeIndex)
        buildIndex();
    if (!indexValid_)
        return scanForName(name, 0);
    const std::uint64_t h = foldedHash(name);
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t lineMask = lineBits_ >= 32 ? kEmptySlot : ((1u << lineBits_) - 1);
    const std::uint32_t tag = std::uint32_t(h >> 32) & ~lineMask;
    for (std::size_t slot = std::size_t(h) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == kEmptySlot)
            return -1;
        if ((held & ~lineMask) == tag && cp1251::equalsFolded(nameAt(held & lineMask), name))
            return held & lineMask;
    }
}

QByteArrayView LineList::valueOf(QByteArrayView name) const
{
    const qsizetype i = indexOfName(name);
    return i < 0 ? QByteArrayView() : valueAt(i);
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
        spans_[std::size_t(i)] = store(text);
    } else {
        append(text);
    }
}

void LineList::append(QByteArrayView line)
{
    spans_.push_back(store(line));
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
