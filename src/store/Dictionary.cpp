// Dictionary: finding, writing and deleting entries, each checking first that
// it acts only on lines of its own kind, and listing the words and expressions.
#include "Dictionary.h"

#include "Parallel.h"

#include "Cp1251.h"
#include "StoreError.h"

#include <algorithm>
#include <cstring>

namespace dict
{

namespace
{

// A line whose value is exactly one space marks a word; every other line with
// a name holds a list (a meaning, synonyms, antonyms or an explanation).
bool isWordLine(const LineList &lines, qsizetype i)
{
    return lines.valueAt(i) == kWordValue;
}

// Whether \a a and \a b hold the same few bytes. The index asks this of
// every line of a big dictionary while it is built; a call to the C
// library's compare for a byte or three was a good part of that.
bool sameShortBytes(const char *a, const char *b, qsizetype n) noexcept
{
    for (qsizetype k = 0; k < n; ++k) {
        if (a[k] != b[k])
            return false;
    }
    return true;
}

bool isWordValue(QByteArrayView value) noexcept
{
    return value.size() == kWordValue.size() &&
           sameShortBytes(value.data(), kWordValue.data(), kWordValue.size());
}

// An expression's line is named after it with a case-exact "Vir" suffix.
bool isExpressionName(QByteArrayView name)
{
    return name.size() >= kVir.size() &&
           sameShortBytes(name.data() + (name.size() - kVir.size()), kVir.data(), kVir.size());
}

// Whose line \a i is, for a refusal: the word it marks, or the entry whose
// list or explanation it holds, by its suffix; None for a line of neither.
std::pair<Field, QByteArray> ownerOf(const LineList &lines, qsizetype i)
{
    const QByteArrayView name = lines.nameAt(i);
    if (isWordLine(lines, i))
        return {Field::Word, name.toByteArray()};
    struct Owner {
        QByteArrayView suffix;
        Field field;
    };
    static constexpr Owner kOwners[] = {{kDesc, Field::Meaning},
                                        {kSin, Field::Synonyms},
                                        {kAnt, Field::Antonyms},
                                        {kVir, Field::Explanation}};
    for (const Owner &owner : kOwners) {
        // Names compare without regard to case, suffixes included.
        if (name.size() >= owner.suffix.size() &&
            cp1251::equalsFolded(name.last(owner.suffix.size()), owner.suffix)) {
            return {owner.field, name.chopped(owner.suffix.size()).toByteArray()};
        }
    }
    return {Field::None, QByteArray()};
}

// Refuses to write \a field of the entry \a entry, named \a name in the
// file, over line \a i, which belongs to another entry.
[[noreturn]] void refuse(const LineList &lines, qsizetype i, QByteArrayView entry, Field field,
                         QByteArrayView name)
{
    auto [ownerField, owner] = ownerOf(lines, i);
    throw StoreError(failure::NameTaken{field, entry.toByteArray(), name.toByteArray(),
                                        lines.nameAt(i).toByteArray(), ownerField, std::move(owner),
                                        lines.encoding()});
}

} // namespace

QByteArray concat(QByteArrayView a, QByteArrayView b)
{
    QByteArray out;
    out.reserve(a.size() + b.size());
    out.append(a.data(), a.size()).append(b.data(), b.size());
    return out;
}

QByteArray encodeList(const Items &items)
{
    QByteArray out;
    for (const QByteArray &item : items)
        out.append(item).append(';');
    return out;
}

namespace
{

// How many bytes the character at \a p takes in \a encoding.
qsizetype charLength(const char *p, TextEncoding encoding) noexcept
{
    if (encoding != TextEncoding::Utf8)
        return 1;
    const auto b = static_cast<unsigned char>(*p);
    return b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 1;
}

} // namespace

Items decodeList(QByteArrayView value, TextEncoding encoding)
{
    Items items;
    qsizetype pos = 0;
    const qsizetype n = value.size();
    // More than one character left: one alone is dropped, in UTF-8 too.
    while (pos < n && n - pos > charLength(value.data() + pos, encoding)) {
        const void *semi = std::memchr(value.data() + pos, ';', std::size_t(n - pos));
        if (!semi) {
            // Only a file written by other means ends without ";": keep the
            // remainder as the last item rather than lose it.
            items.append(value.sliced(pos).toByteArray());
            break;
        }
        const qsizetype at = static_cast<const char *>(semi) - value.data();
        items.append(value.sliced(pos, at - pos).toByteArray());
        pos = at + 1;
    }
    return items;
}

QByteArray appendToList(QByteArrayView value, const Items &items, TextEncoding encoding)
{
    const QByteArray added = encodeList(items);
    if (value.isEmpty())
        return added;
    if (!value.endsWith(';'))
        return value.toByteArray() + ';' + added;
    const Items had = decodeList(value, encoding);
    if (encodeList(had) != value)
        return encodeList(had + items);
    return value.toByteArray() + added;
}

bool hasWord(const LineList &lines, QByteArrayView w)
{
    return lines.valueOf(w) == kWordValue;
}

std::optional<QByteArrayView> expressionOf(const LineList &lines, qsizetype i)
{
    const QByteArrayView name = lines.nameAt(i);
    if (!isExpressionName(name))
        return std::nullopt;
    return name.chopped(kVir.size());
}

EntryLines entryLines(const LineList &lines, Lists which)
{
    EntryLines out;
    if (int(which) & int(Lists::Words)) {
        // Both lists at once are found in the one pass that builds the index.
        const bool both = which == Lists::Both;
        NameIndex::Picked picked =
            lines.indexNames([](QByteArrayView value) { return isWordValue(value); },
                             both ? isExpressionName : nullptr);
        if (both)
            out.expressions = std::move(picked.byName);
        out.words = std::move(picked.named);
        // Lines without "=" share the empty name: words when its first line is one.
        if (!picked.unnamed.empty() && lines.valueOf(QByteArrayView("")) == kWordValue) {
            NameIndex::Lines merged(out.words.size() + picked.unnamed.size());
            std::merge(out.words.begin(), out.words.end(), picked.unnamed.begin(),
                       picked.unnamed.end(), merged.begin());
            out.words.swap(merged);
            out.wordsWithoutName = true;
        }
    }
    if (which == Lists::Expressions) {
        auto scan = [&](std::size_t from, std::size_t to, NameIndex::Lines &found) {
            for (std::size_t i = from; i < to; ++i) {
                if (expressionOf(lines, qsizetype(i)))
                    found.push_back(std::uint32_t(i));
            }
        };
        const auto n = std::size_t(lines.count());
        if (parallel::worthAThread(n)) {
            parallel::OnOwnCacheLine<NameIndex::Lines> second;
            parallel::both([&] { scan(n / 2, n, second.value); },
                           [&] { scan(0, n / 2, out.expressions); });
            out.expressions.insert(out.expressions.end(), second.value.begin(), second.value.end());
        } else {
            scan(0, n, out.expressions);
        }
    }
    return out;
}

WordEntry findWord(const LineList &lines, QByteArrayView w)
{
    return WordEntry{decodeList(lines.valueOf(concat(w, kDesc)), lines.encoding()),
                     decodeList(lines.valueOf(concat(w, kSin)), lines.encoding()),
                     decodeList(lines.valueOf(concat(w, kAnt)), lines.encoding())};
}

Items findExpression(const LineList &lines, QByteArrayView e)
{
    return decodeList(lines.valueOf(concat(e, kVir)), lines.encoding());
}

std::optional<ExpressionEntry> storedExpression(const LineList &lines, QByteArrayView e)
{
    const qsizetype line = lines.indexOfName(concat(e, kVir));
    if (line < 0)
        return std::nullopt;
    return ExpressionEntry{lines.nameAt(line).chopped(kVir.size()).toByteArray(),
                           decodeList(lines.valueAt(line), lines.encoding())};
}

void writeWord(LineList &lines, QByteArrayView w, const Items &meaning, const Items &synonyms,
               const Items &antonyms)
{
    writeWordValues(lines, w, {encodeList(meaning), encodeList(synonyms), encodeList(antonyms)});
}

void writeWordValues(LineList &lines, QByteArrayView w,
                     const std::array<std::optional<QByteArray>, 3> &values)
{
    const QByteArray word = w.toByteArray();
    std::vector<Field> parts = {Field::Word};
    std::vector<std::pair<QByteArray, QByteArray>> pairs = {{word, kWordValue.toByteArray()}};
    const Field lists[] = {Field::Meaning, Field::Synonyms, Field::Antonyms};
    const QByteArrayView suffixes[] = {kDesc, kSin, kAnt};
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!values[k])
            continue;
        parts.push_back(lists[k]);
        pairs.emplace_back(concat(word, suffixes[k]), *values[k]);
    }
    // Every name is checked before anything changes: no half-written entry.
    lines.setValues(pairs, [&](std::size_t k, qsizetype i) {
        if (i < 0 || isWordLine(lines, i) == (parts[k] == Field::Word))
            return true;
        // An emptied list merely leaves another word's line alone.
        if (pairs[k].second.isEmpty())
            return false;
        refuse(lines, i, w, parts[k], pairs[k].first);
    });
}

void writeExpression(LineList &lines, QByteArrayView e, const Items &explanation)
{
    const QByteArray name = concat(e, kVir);
    const QByteArray value = encodeList(explanation);
    const qsizetype i = lines.indexOfName(name);
    if (i >= 0 && isWordLine(lines, i)) {
        // Removing the explanation never removes the word «E»"Vir".
        if (value.isEmpty())
            return;
        refuse(lines, i, e, Field::Explanation, name);
    }
    lines.setValue(name, value);
}

void deleteWord(LineList &lines, QByteArrayView w)
{
    // The four names differ in length, so removing one never changes which
    // line is first for another: find them all, then remove in one go.
    const std::vector<qsizetype> found =
        lines.indexesOfNames({w.toByteArray(), concat(w, kDesc), concat(w, kSin), concat(w, kAnt)});
    std::vector<qsizetype> doomed;
    for (std::size_t k = 0; k < found.size(); ++k) {
        // Only the lines of the word's own kind: its word line, and list
        // lines that are not some other word («assist» + "Ant" is «assistant»).
        if (found[k] >= 0 && isWordLine(lines, found[k]) == (k == 0))
            doomed.push_back(found[k]);
    }
    if (!doomed.empty())
        lines.removeMany(std::move(doomed));
}

void deleteExpression(LineList &lines, QByteArrayView e)
{
    const qsizetype i = lines.indexOfName(concat(e, kVir));
    if (i >= 0 && !isWordLine(lines, i))
        lines.remove(i);
}

} // namespace dict
