// LineList: splitting text into lines (on two threads for a big file), the
// spans that address the loaded file and the changed lines, load and save,
// and the name lookups, which scan until the NameIndex pays for itself.

#include "LineList.h"

#include "Cp1251.h"
#include "Cpu.h"
#include "FileSystem.h"
#include "Parallel.h"
#include "SafeFile.h"
#include "StoreError.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace
{

// Spans address the loaded file and the changed lines as one range of 32-bit
// offsets; a dictionary is far below this, and a larger file is refused.
constexpr qsizetype kMaxBytes = qsizetype(std::numeric_limits<std::uint32_t>::max()) - 1;
// Lookups before a list without an index builds one: a scratch list that
// writes one word looks up four names and should never pay for it.
constexpr int kLookupsBeforeIndex = 16;

} // namespace

namespace
{

bool endsLine(char c) noexcept
{
    return c == '\r' || c == '\n';
}

// The first byte in [p, limit) that ends a line, or with \a orEquals also the
// first "=", or limit. Sixteen bytes at a time while as many remain.
template <bool orEquals> const char *firstStop(const char *p, const char *limit) noexcept
{
    const char *q = p;
#if defined(LEXOMIR_BYTES16)
    const cpu::Bytes16 lf = cpu::splat16('\n');
    const cpu::Bytes16 cr = cpu::splat16('\r');
    const cpu::Bytes16 eq = cpu::splat16('=');
    for (; limit - q >= 16; q += 16) {
        const cpu::Bytes16 v = cpu::load16(q);
        cpu::Bytes16 hits = cpu::eitherOf16(v, lf, cr);
        if constexpr (orEquals)
            hits = cpu::or16(hits, cpu::equal16(v, eq));
        if (const unsigned mask = cpu::bits16(hits))
            return q + std::countr_zero(mask);
    }
#endif
    while (q < limit && !endsLine(*q) && !(orEquals && *q == '='))
        ++q;
    return q;
}

const char *lineEnd(const char *p, const char *limit) noexcept
{
    return firstStop<false>(p, limit);
}

} // namespace

std::uint32_t LineList::lengthOf(Span s) const noexcept
{
    const char *p = data(s);
    return std::uint32_t(lineEnd(p, limitOf(s)) - p);
}

std::uint32_t LineList::nameLength(Span s) const noexcept
{
    const char *p = data(s);
    const char *limit = limitOf(s);
    const char *q = firstStop<true>(p, limit);
    if (q < limit && *q == '=')
        return std::uint32_t(q - p);
    return std::uint32_t(lineEnd(q, limit) - p);
}

const char *LineList::knownEnd(qsizetype i, Span s) const noexcept
{
    // Until a change opens a gap, a line of the file ends where the next
    // line of the file begins, less the CR LF that every line ends in when
    // crlfOnly_ holds.
    if (!crlfOnly_ || !gaps_.empty() || i + 1 >= qsizetype((*spans_).size()))
        return nullptr;
    const auto base = std::uint32_t(file_.size());
    const Span next = spans_[std::size_t(i) + 1];
    if (s >= base || next >= base)
        return nullptr;
    return file_.constData() + next - 2;
}

QByteArrayView LineList::line(qsizetype i) const noexcept
{
    const Span s = spans_[std::size_t(i)];
    if (const char *end = knownEnd(i, s))
        return QByteArrayView(data(s), end - data(s));
    return QByteArrayView(data(s), lengthOf(s));
}

bool LineList::split(qsizetype i, QByteArrayView &name, QByteArrayView &value) const noexcept
{
    const Span s = spans_[std::size_t(i)];
    const char *p = data(s);
    const char *limit = limitOf(s);
    const char *q = firstStop<true>(p, limit);
    if (q == limit || *q != '=') {
        name = value = QByteArrayView();
        return false;
    }
    name = QByteArrayView(p, q - p);
    // The value is most of a line's bytes: not read when its end is known.
    const char *end = knownEnd(i, s);
    value = QByteArrayView(q + 1, (end ? end : lineEnd(q + 1, limit)) - (q + 1));
    return true;
}

bool LineList::hasName(qsizetype i) const noexcept
{
    QByteArrayView name;
    QByteArrayView value;
    return split(i, name, value);
}

QByteArrayView LineList::nameAt(qsizetype i) const noexcept
{
    const Span s = spans_[std::size_t(i)];
    const char *p = data(s);
    const char *limit = limitOf(s);
    const char *q = firstStop<true>(p, limit);
    return q < limit && *q == '=' ? QByteArrayView(p, q - p) : QByteArrayView();
}

QByteArrayView LineList::valueAt(qsizetype i) const noexcept
{
    QByteArrayView name;
    QByteArrayView value;
    split(i, name, value);
    return value;
}

qsizetype LineList::splitRange(const char *p, qsizetype from, qsizetype to, Spans &spans)
{
    const qsizetype n = to;
    qsizetype terminatorBytes = 0;
    // Reserving only claims addresses; pages are touched as lines arrive.
    spans.reserve(spans.size() + std::size_t((to - from) / 16 + 16));
    // Every CR and every LF ends a line, except an LF right after a CR that
    // ended one: that pair is a single CR LF terminator.
    qsizetype lineStart = from;
    qsizetype lastCr = from - 2;
    auto terminator = [&](qsizetype t) {
        ++terminatorBytes;
        if (p[t] == '\n' && lastCr == t - 1) {
            lineStart = t + 1;
            return;
        }
        if (p[t] == '\r')
            lastCr = t;
        spans.push_back(Span(lineStart));
        lineStart = t + 1;
    };
    qsizetype i = from;
#if defined(LEXOMIR_BYTES16)
    const cpu::Bytes16 lf = cpu::splat16('\n');
    const cpu::Bytes16 cr = cpu::splat16('\r');
    for (; i + 16 <= n; i += 16) {
        unsigned mask = cpu::bits16(cpu::eitherOf16(cpu::load16(p + i), lf, cr));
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
        spans.push_back(Span(lineStart));
    return terminatorBytes;
}

bool LineList::splitInto(const QByteArray &bytes, Spans &spans)
{
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    spans.clear();
    // A large text splits in two halves at once, the second starting after
    // the first LF past the middle: an LF always ends a line, so both halves
    // begin lines, and no CR LF pair straddles the cut.
    const void *lf = parallel::worthAThreadForBytes(std::size_t(n))
                         ? std::memchr(p + n / 2, '\n', std::size_t(n - n / 2))
                         : nullptr;
    // A line holds one terminator byte, two for CR LF, none when it is the
    // last and unterminated: twice as many bytes as lines means CR LF after
    // every line, which is what a save writes.
    if (!lf) {
        const qsizetype bytesOfEnds = splitRange(p, 0, n, spans);
        return bytesOfEnds == 2 * qsizetype(spans.size());
    }
    const qsizetype cut = static_cast<const char *>(lf) - p + 1;
    parallel::OnOwnCacheLine<Spans> second;
    spans.reserve(std::size_t(n / 16 + 16));
    qsizetype secondEnds = 0;
    qsizetype firstEnds = 0;
    parallel::both([&] { secondEnds = splitRange(p, cut, n, second.value); },
                   [&] { firstEnds = splitRange(p, 0, cut, spans); });
    spans.insert(spans.end(), second.value.begin(), second.value.end());
    return firstEnds + secondEnds == 2 * qsizetype(spans.size());
}

void LineList::setText(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        throw StoreError(failure::TextTooLarge{});
    adopt(bytes);
}

void LineList::loadFromFile(const QString &path)
{
    // Only once the whole file is read does the list change.
    adopt(readWholeFile(path, kMaxBytes));
}

void LineList::adopt(QByteArray bytes)
{
    // Whatever may fail (the split, the packing) comes before the list
    // changes, and the plain starts are gone before the index is built.
    bool crlfOnly = true;
    SharedArray<LineStarts> starts = [&] {
        Spans spans;
        crlfOnly = splitInto(bytes, spans);
        return SharedArray<LineStarts>(LineStarts(spans));
    }();
    file_ = std::move(bytes);
    extra_.clear();
    spans_ = std::move(starts);
    crlfOnly_ = crlfOnly;
    gaps_.clear();
    invalidateIndex();
    noteWholeChange();
}

template <class Put> bool LineList::writeOut(Put &&put) const
{
    const char *const base = file_.constData();
    const auto fileSize = std::uint32_t(file_.size());
    // Changed lines, and lines whose ends a save changes, go out through a
    // small chunk; runs of the loaded file straight from its buffer.
    std::vector<char> chunk;
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    chunk.reserve(kChunk);
    auto flushChunk = [&] {
        if (chunk.empty())
            return true;
        const bool more = put(chunk.data(), qsizetype(chunk.size()));
        chunk.clear();
        return more;
    };
    auto putLine = [&](Span s, std::uint32_t length) {
        if (chunk.size() + length + 2 > kChunk && !flushChunk())
            return false;
        const char *p = data(s);
        if (length + 2 > kChunk)
            return put(p, qsizetype(length)) && put("\r\n", 2);
        chunk.insert(chunk.end(), p, p + length);
        chunk.push_back('\r');
        chunk.push_back('\n');
        return true;
    };
    auto putRun = [&](qsizetype from, qsizetype to) {
        return flushChunk() && put(base + from, to - from);
    };
    const std::size_t n = spans_.size();

    if (crlfOnly_) {
        // A run is lines of the file that follow one another there: each
        // stands past the one before it, and no line taken out lies between.
        std::vector<Span> gaps = gaps_;
        std::sort(gaps.begin(), gaps.end());
        gaps.push_back(std::numeric_limits<Span>::max());
        for (std::size_t i = 0; i < n;) {
            const Span s = spans_[i];
            if (s >= fileSize) {
                if (!putLine(s, lengthOf(s)))
                    return false;
                ++i;
                continue;
            }
            const Span limit = *std::upper_bound(gaps.begin(), gaps.end(), s);
            Span last = s;
            std::size_t j = i + 1;
            for (; j < n; ++j) {
                const Span next = spans_[j];
                if (next <= last || next >= limit || next >= fileSize)
                    break;
                last = next;
            }
            if (!putRun(s, qsizetype(last) + lengthOf(last) + 2))
                return false;
            i = j;
        }
        return flushChunk();
    }

    // Other line ends: each line is measured, and those still followed by
    // their own CR LF in the file go out in runs all the same.
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    auto flushRun = [&] {
        const bool more = runEnd == runStart || putRun(runStart, runEnd);
        runStart = runEnd = 0;
        return more;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Span s = spans_[i];
        const std::uint32_t length = lengthOf(s);
        const qsizetype end = qsizetype(s) + length;
        const bool inFile = s < fileSize;
        const bool crlf =
            inFile && end + 2 <= file_.size() && base[end] == '\r' && base[end + 1] == '\n';
        if (crlf) {
            if (runEnd == runStart || qsizetype(s) != runEnd) {
                if (!flushRun())
                    return false;
                runStart = s;
            }
            runEnd = end + 2;
            continue;
        }
        if (!flushRun() || !putLine(s, length))
            return false;
    }
    return flushRun() && flushChunk();
}

QByteArray LineList::text() const
{
    QByteArray out;
    writeOut([&](const char *bytes, qsizetype size) {
        out.append(bytes, size);
        return true;
    });
    return out;
}

void LineList::saveToFile(const QString &path) const
{
    // The new contents go to a temporary file beside the old one, which is
    // renamed over it only once everything is written and synced: a failure
    // at any step leaves the old file as it was.
    FileReplace file(path);
    writeOut([&](const char *bytes, qsizetype size) {
        // A run may be the whole file: handed to the system a megabyte at a
        // time, as dd would, it went in measured twice as fast as in one
        // call of a gigabyte.
        constexpr qsizetype kPiece = qsizetype(1) << 20;
        for (qsizetype at = 0; at < size; at += kPiece)
            file.write(bytes + at, std::min(kPiece, size - at));
        return true;
    });
    file.commit();
}

bool LineList::sameAsFile(const QString &path) const
{
    QFile file;
    if (path.isEmpty() || filesys::openRegularForReading(path, file) != 0)
        return false;
    // A piece at a time: no second copy of a big file in memory, and the
    // first difference ends the reading.
    std::vector<char> buffer(std::size_t(1) << 20);
    qsizetype have = 0;
    qsizetype at = 0;
    const bool same = writeOut([&](const char *p, qsizetype n) {
        while (n > 0) {
            if (at == have) {
                have = qsizetype(file.read(buffer.data(), qint64(buffer.size())));
                at = 0;
                if (have <= 0)
                    return false;
            }
            const qsizetype k = std::min(n, have - at);
            if (std::memcmp(p, buffer.data() + at, std::size_t(k)) != 0)
                return false;
            p += k;
            n -= k;
            at += k;
        }
        return true;
    });
    char more = 0;
    return same && at == have && file.read(&more, 1) == 0;
}

LineList::Span LineList::spanOfCopy(QByteArrayView line)
{
    const qsizetype offset = file_.size() + extra_.size();
    if (offset + line.size() + 1 > kMaxBytes)
        throw StoreError(failure::DictionaryTooLarge{});
    const char *begin = extra_.constData();
    if (line.data() >= begin && line.data() < begin + extra_.size()) {
        // The line lives in extra_ itself, which the append may move.
        const QByteArray copy = line.toByteArray();
        extra_.append(copy);
    } else {
        extra_.append(line.data(), line.size());
    }
    // The LF ends the line, as a terminator ends each line of the file.
    extra_.append('\n');
    return Span(offset);
}

bool LineList::lineHasName(Span s, QByteArrayView name) const noexcept
{
    // A line bears the name when "=" stands right after it and nowhere in it,
    // nor a line end before it; testing that position first rejects almost
    // every line at once.
    const auto len = std::size_t(name.size());
    const char *p = data(s);
    if (std::size_t(limitOf(s) - p) <= len || p[len] != '=')
        return false;
    const auto &f = cp1251::foldTable();
    for (std::size_t k = 0; k < len; ++k) {
        if (f[static_cast<unsigned char>(p[k])] != f[static_cast<unsigned char>(name[k])])
            return false;
    }
    return !std::memchr(p, '=', len) && !std::memchr(p, '\r', len) && !std::memchr(p, '\n', len);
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
    index_.invalidate();
    lookupsWithoutIndex_ = 0;
}

NameIndex::Picked LineList::indexNames(NameIndex::Pick pick, NameIndex::Pick pickByName) const
{
    lookupsWithoutIndex_ = 0;
    return index_.build(*this, pick, pickByName);
}

void LineList::ensureIndexed() const
{
    if (!index_.isBuilt())
        indexNames(nullptr);
}

qsizetype LineList::indexOfName(QByteArrayView name) const
{
    if (!index_.isBuilt() && ++lookupsWithoutIndex_ > kLookupsBeforeIndex)
        indexNames(nullptr);
    return index_.isBuilt() ? index_.find(*this, name) : scanForName(name, 0);
}

QByteArrayView LineList::valueOf(QByteArrayView name) const
{
    const qsizetype i = indexOfName(name);
    return i < 0 ? QByteArrayView() : valueAt(i);
}

std::vector<qsizetype> LineList::indexesOfNames(const std::vector<QByteArray> &names) const
{
    std::vector<qsizetype> found(names.size(), -1);
    if (index_.isBuilt() || names.size() < 2) {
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

void LineList::prefetchSpan(qsizetype i) const noexcept
{
    (*spans_).prefetch(std::size_t(i));
}

void LineList::prefetchLine(qsizetype i) const noexcept
{
    cpu::prefetch(data(spans_[std::size_t(i)]));
}

void LineList::indexesOfNames(const QByteArrayView *names, std::size_t count, qsizetype *out) const
{
    ensureIndexed();
    index_.findMany(*this, names, count, out);
}

void LineList::markFirstOfNames(std::uint64_t *bits) const
{
    ensureIndexed();
    index_.markFirstLines(bits, (std::size_t(count()) + 63) / 64);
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
        replaceAt(i, text);
    } else {
        appendNew(text, -1);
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
            replaceAt(i, text);
        else
            appendNew(text, -1);
    }
}

void LineList::append(QByteArrayView line)
{
    appendNew(line, recording_ ? namesakeOf(line) : -1);
}

void LineList::remove(qsizetype i)
{
    if (i < 0 || i >= count())
        throw StoreError(failure::OutOfBounds{i});
    removeAt(i);
}

void LineList::insert(qsizetype i, QByteArrayView line)
{
    if (i < 0 || i > count())
        throw StoreError(failure::OutOfBounds{i});
    const qsizetype namesake = recording_ ? namesakeOf(line) : -1;
    if (i == count()) {
        appendNew(line, namesake);
        return;
    }
    const QByteArray copy = recording_ ? line.toByteArray() : QByteArray();
    const Span span = spanOfCopy(line);
    spans_.own().insert(std::size_t(i), span);
    invalidateIndex();
    changed_ = true;
    if (recording_)
        recording_->push_back(Edit{i, std::nullopt, copy, namesake});
}

void LineList::replace(qsizetype i, QByteArrayView line)
{
    if (i < 0 || i >= count())
        throw StoreError(failure::OutOfBounds{i});
    const auto nameOf = [](QByteArrayView text) -> std::optional<QByteArrayView> {
        const qsizetype eq = text.indexOf('=');
        return eq < 0 ? std::nullopt : std::optional(text.first(eq));
    };
    const std::optional<QByteArrayView> was = nameOf(this->line(i));
    const std::optional<QByteArrayView> now = nameOf(line);
    const bool sameName =
        was.has_value() == now.has_value() && (!was || cp1251::equalsFolded(*was, *now));
    replaceAt(i, line);
    if (!sameName)
        invalidateIndex();
}

void LineList::replaceAt(qsizetype i, QByteArrayView line)
{
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
    if (recording_) {
        before = this->line(i).toByteArray();
        after = line.toByteArray();
    }
    const Span span = spanOfCopy(line);
    LineStarts &starts = spans_.own();
    if (starts[std::size_t(i)] < std::uint32_t(file_.size()))
        gaps_.push_back(starts[std::size_t(i)]);
    starts.set(std::size_t(i), span);
    changed_ = true;
    if (recording_)
        recording_->push_back(Edit{i, std::move(before), std::move(after), -1});
}

void LineList::removeAt(qsizetype i)
{
    std::optional<QByteArray> before;
    if (recording_)
        before = line(i).toByteArray();
    LineStarts &starts = spans_.own();
    if (starts[std::size_t(i)] < std::uint32_t(file_.size()))
        gaps_.push_back(starts[std::size_t(i)]);
    starts.erase(std::size_t(i));
    invalidateIndex();
    changed_ = true;
    if (recording_)
        recording_->push_back(Edit{i, before, std::nullopt, namesakeOf(*before)});
}

void LineList::appendNew(QByteArrayView line, qsizetype namesake)
{
    const QByteArray copy = recording_ ? line.toByteArray() : QByteArray();
    const Span span = spanOfCopy(line);
    spans_.own().push_back(span);
    index_.add(*this, count() - 1);
    changed_ = true;
    if (recording_)
        recording_->push_back(Edit{count() - 1, std::nullopt, copy, namesake});
}

void LineList::noteWholeChange()
{
    changed_ = false;
    if (recording_)
        recording_->push_back(Edit{-1, std::nullopt, std::nullopt, -1});
}

qsizetype LineList::namesakeOf(QByteArrayView line) const
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return -1;
    const QByteArrayView name = line.first(eq);
    // Noting a change must not build an index that the next removal drops.
    return index_.isBuilt() ? index_.find(*this, name) : scanForName(name, 0);
}

QByteArray LineList::loadedBytesUnlikeSave() const
{
    if (changed_ || crlfOnly_)
        return {};
    // Unchanged lines all stand in the loaded bytes; a save writes them back
    // as they are exactly when each is followed there by its own CR LF.
    const char *const base = file_.constData();
    qsizetype expected = 0;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const Span s = spans_[i];
        const qsizetype end = qsizetype(s) + lengthOf(s);
        if (qsizetype(s) != expected || end + 2 > file_.size() || base[end] != '\r' ||
            base[end + 1] != '\n')
            return file_;
        expected = end + 2;
    }
    return expected == file_.size() ? QByteArray() : file_;
}

void LineList::saveLoadedBytes(const QString &path) const
{
    FileReplace file(path);
    file.write(file_.constData(), file_.size());
    file.commit();
}

bool LineList::sameLines(const LineList &other) const
{
    if (count() != other.count())
        return false;
    for (qsizetype i = 0; i < count(); ++i) {
        if (line(i) != other.line(i))
            return false;
    }
    return true;
}

void LineList::removeMany(std::vector<qsizetype> indexes)
{
    for (qsizetype i : indexes) {
        if (i < 0 || i >= count())
            throw StoreError(failure::OutOfBounds{i});
    }
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (qsizetype i : indexes)
        removeAt(i);
}

void LineList::clear()
{
    file_.clear();
    extra_.clear();
    spans_.clear();
    crlfOnly_ = true;
    gaps_.clear();
    invalidateIndex();
    noteWholeChange();
}
