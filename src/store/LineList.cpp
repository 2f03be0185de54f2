// LineList: load and save, the name lookups, which scan until the NameIndex
// pays for itself, and the changes, each noted where edits are recorded.
//
// The file's divisions:
//   - limits: the largest text, the lookups before an index is built
//   - a whole text taken in: setText, loadFromFile, adopt
//   - a changed line's bytes: spanOfCopy
//   - lookups: lineHasName, scanForName, the index (indexNames,
//     ensureIndexed), indexOfName, valueOf, indexesOfNames, markFirstOfNames
//   - values: setValue, setValues
//   - changes: append, remove, insert, replace, removeMany, clear, and the
//     few that note them (replaceAt, removeAt, appendNew, noteWholeChange,
//     namesakeOf)
//   - the bytes of a save: loadedBytesUnlikeSave, text, saveToFile and
//     sameAsFile (LineWriter's), saveLoadedBytes, sameLines

#include "LineList.h"

#include "Codec.h"
#include "Cp1251.h"
#include "LineWriter.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "Utf8.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace
{

// Spans address the loaded file and the changed lines as one range of 32-bit
// offsets; a dictionary is far below this, and a larger file is refused.
constexpr qsizetype kMaxBytes = qsizetype(std::numeric_limits<std::uint32_t>::max()) - 1;
// Lookups before a list without an index builds one: a scratch list that
// writes one word looks up four names and should never pay for it.
constexpr int kLookupsBeforeIndex = 16;

} // namespace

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

void LineList::setEncoding(TextEncoding encoding, bool byteOrderMark)
{
    if (encoding == encoding_ && byteOrderMark == byteOrderMark_)
        return;
    encoding_ = encoding;
    byteOrderMark_ = encoding == TextEncoding::Utf8 && byteOrderMark;
    // Names fold otherwise now.
    invalidateIndex();
}

void LineList::adopt(QByteArray bytes)
{
    // Told once here, for every lookup and sort until the next load.
    const codec::Detected detected = codec::detect(bytes);
    if (detected.byteOrderMark) {
        // At the front Qt only moves where the bytes begin: no copy.
        bytes.remove(0, codec::kByteOrderMark.size());
    }
    // Whatever may fail (the split, the packing) comes before the list
    // changes, and the plain starts are gone before the index is built.
    bool crlfOnly = true;
    SharedArray<LineStarts> starts = [&] {
        linesplit::Starts spans;
        crlfOnly = linesplit::splitInto(bytes, spans);
        return SharedArray<LineStarts>(LineStarts(spans));
    }();
    file_ = std::move(bytes);
    extra_.clear();
    spans_ = std::move(starts);
    crlfOnly_ = crlfOnly;
    gaps_.clear();
    encoding_ = detected.encoding;
    byteOrderMark_ = detected.byteOrderMark;
    invalidateIndex();
    noteWholeChange();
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

bool LineList::lineHasNameUtf8(Span s, QByteArrayView name) const noexcept
{
    // Folding may change a name's length in bytes, so the line's own name
    // is compared whole.
    const char *p = data(s);
    const char *end = linesplit::lineEnd(p, limitOf(s));
    const void *eq = std::memchr(p, '=', std::size_t(end - p));
    return eq && utf8::equalsFolded(QByteArrayView(p, static_cast<const char *>(eq) - p), name);
}

qsizetype LineList::scanForName(QByteArrayView name, qsizetype from) const
{
    const std::size_t n = spans_.size();
    if (encoding_ == TextEncoding::Utf8) {
        for (std::size_t i = std::size_t(from); i < n; ++i) {
            if (lineHasNameUtf8(spans_[i], name))
                return qsizetype(i);
        }
        return -1;
    }
    for (std::size_t i = std::size_t(from); i < n; ++i) {
        if (lineHasName(spans_[i], name))
            return qsizetype(i);
    }
    return -1;
}

template <class Update> void LineList::keepIndex(Update &&update) noexcept
{
    // A big list's index costs a pass over every name to build again: kept
    // right by \a update where it is built, a delete or an undo does not
    // leave the next lookups to scan the lines or build it anew. An update
    // that fails (out of memory) only drops it.
    if (index_.isBuilt()) {
        try {
            update();
        } catch (...) {
            index_.invalidate();
        }
    }
    if (!index_.isBuilt())
        invalidateIndex();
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
            if (found[k] < 0 &&
                (encoding_ == TextEncoding::Utf8 ? lineHasNameUtf8(spans_[i], names[k])
                                                 : lineHasName(spans_[i], names[k]))) {
                found[k] = qsizetype(i);
                --missing;
            }
        }
    }
    return found;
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
            distinct = !codec::equalsFolded(encoding_, pairs[a].first, pairs[b].first);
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

void LineList::appendUnnamed(const std::vector<QByteArray> &lines)
{
    if (lines.empty())
        return;
    qsizetype bytes = 0;
    for (const QByteArray &line : lines)
        bytes += line.size() + 1;
    extra_.reserve(extra_.size() + bytes);
    if (recording_)
        recording_->reserve(recording_->size() + lines.size());
    // The line noted above each appended one is the one appended before it:
    // the same bytes, shared rather than copied.
    std::optional<QByteArray> above = recording_ ? lineAbove(count()) : std::nullopt;
    for (const QByteArray &line : lines) {
        const Span span = spanOfCopy(line);
        spans_.own().push_back(span);
        index_.add(*this, count() - 1);
        if (recording_) {
            recording_->push_back(Edit{count() - 1, std::nullopt, line, -1, above, std::nullopt});
            above = line;
        }
    }
    changed_ = true;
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
    const std::optional<QByteArray> above = recording_ ? lineAbove(i) : std::nullopt;
    const std::optional<QByteArray> below = recording_ ? lineAt(i) : std::nullopt;
    const Span span = spanOfCopy(line);
    spans_.own().insert(std::size_t(i), span);
    keepIndex([&] { index_.insert(*this, i); });
    changed_ = true;
    if (recording_)
        recording_->push_back(Edit{i, std::nullopt, copy, namesake, above, below});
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
        was.has_value() == now.has_value() && (!was || codec::equalsFolded(encoding_, *was, *now));
    replaceAt(i, line);
    if (!sameName)
        invalidateIndex();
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
    encoding_ = TextEncoding::Windows1251;
    byteOrderMark_ = false;
    invalidateIndex();
    noteWholeChange();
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
        recording_->push_back(
            Edit{i, std::move(before), std::move(after), -1, std::nullopt, std::nullopt});
}

void LineList::removeAt(qsizetype i)
{
    std::optional<QByteArray> before;
    std::optional<QByteArray> above;
    std::optional<QByteArray> below;
    if (recording_) {
        before = line(i).toByteArray();
        above = lineAbove(i);
        below = lineAt(i + 1);
    }
    LineStarts &starts = spans_.own();
    if (starts[std::size_t(i)] < std::uint32_t(file_.size()))
        gaps_.push_back(starts[std::size_t(i)]);
    // The index learns of the removal while the line still stands; should
    // the removal itself fail, an index that no longer fits is dropped.
    qsizetype namesake = -1;
    keepIndex([&] { namesake = index_.remove(*this, i); });
    try {
        starts.erase(std::size_t(i));
    } catch (...) {
        invalidateIndex();
        throw;
    }
    changed_ = true;
    if (recording_)
        recording_->push_back(Edit{i, before, std::nullopt,
                                   index_.isBuilt() ? namesake : namesakeOf(*before), above,
                                   below});
}

void LineList::appendNew(QByteArrayView line, qsizetype namesake)
{
    const QByteArray copy = recording_ ? line.toByteArray() : QByteArray();
    const std::optional<QByteArray> above = recording_ ? lineAbove(count()) : std::nullopt;
    const Span span = spanOfCopy(line);
    spans_.own().push_back(span);
    index_.add(*this, count() - 1);
    changed_ = true;
    if (recording_)
        recording_->push_back(Edit{count() - 1, std::nullopt, copy, namesake, above, std::nullopt});
}

void LineList::revert(const std::vector<Edit> &edits)
{
    std::vector<Edit> *const recording = std::exchange(recording_, nullptr);
    try {
        for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
            if (e->before && e->after)
                replace(e->at, *e->before);
            else if (e->after)
                remove(e->at);
            else if (e->before)
                insert(e->at, *e->before);
        }
    } catch (...) {
        recording_ = recording;
        throw;
    }
    recording_ = recording;
}

std::optional<QByteArray> LineList::lineAbove(qsizetype i) const
{
    return i > 0 ? std::optional(line(i - 1).toByteArray()) : std::nullopt;
}

std::optional<QByteArray> LineList::lineAt(qsizetype i) const
{
    return i < count() ? std::optional(line(i).toByteArray()) : std::nullopt;
}

void LineList::noteWholeChange()
{
    changed_ = false;
    if (recording_)
        recording_->push_back(Edit{-1, std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt});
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
            return loadedBytes();
        expected = end + 2;
    }
    return expected == file_.size() ? QByteArray() : loadedBytes();
}

QByteArray LineList::loadedBytes() const
{
    // The mark was taken off the first line at load.
    return byteOrderMark_ ? codec::kByteOrderMark.toByteArray() + file_ : file_;
}

QByteArray LineList::text() const
{
    return LineWriter::text(*this);
}

void LineList::saveToFile(const QString &path) const
{
    LineWriter::saveToFile(*this, path);
}

bool LineList::sameAsFile(const QString &path) const
{
    return LineWriter::sameAsFile(*this, path);
}

void LineList::saveLoadedBytes(const QString &path) const
{
    FileReplace file(path);
    if (byteOrderMark_)
        file.write(codec::kByteOrderMark.data(), codec::kByteOrderMark.size());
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
