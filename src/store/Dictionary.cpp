#include "Dictionary.h"

#include <algorithm>
#include <cstring>

namespace dict
{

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

Items decodeList(QByteArrayView value)
{
    Items items;
    qsizetype pos = 0;
    const qsizetype n = value.size();
    while (n - pos > 1) {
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

bool isWord(const LineList &lines, qsizetype i)
{
    return lines.valueOf(lines.nameAt(i)) == kWordValue;
}

bool hasWord(const LineList &lines, QByteArrayView w)
{
    return lines.valueOf(w) == kWordValue;
}

std::optional<QByteArrayView> expressionOf(const LineList &lines, qsizetype i)
{
    const QByteArrayView name = lines.nameAt(i);
    if (name.size() < kVir.size() || !name.endsWith(kVir))
        return std::nullopt;
    return name.chopped(kVir.size());
}

std::vector<std::uint32_t> wordLines(const LineList &lines)
{
    std::vector<std::uint32_t> unnamed; // lines without "=" share the empty name
    std::vector<std::uint32_t> words = lines.buildIndexSelecting(kWordValue, &unnamed, kVir);
    if (!unnamed.empty() && lines.valueOf(QByteArrayView("")) == kWordValue) {
        std::vector<std::uint32_t> merged(words.size() + unnamed.size());
        std::merge(words.begin(), words.end(), unnamed.begin(), unnamed.end(), merged.begin());
        words.swap(merged);
    }
    return words;
}

std::vector<std::uint32_t> expressionLines(const LineList &lines)
{
    return lines.linesWithNameSuffix(kVir);
}

WordEntry findWord(const LineList &lines, QByteArrayView w)
{
    return WordEntry{decodeList(lines.valueOf(concat(w, kDesc))),
                     decodeList(lines.valueOf(concat(w, kSin))),
                     decodeList(lines.valueOf(concat(w, kAnt)))};
}

Items findExpression(const LineList &lines, QByteArrayView e)
{
    return decodeList(lines.valueOf(concat(e, kVir)));
}

void writeWord(LineList &lines, QByteArrayView w, const Items &meaning, const Items &synonyms,
               const Items &antonyms)
{
    const QByteArray word = w.toByteArray();
    lines.setValues({{word, kWordValue.toByteArray()},
                     {concat(word, kDesc), encodeList(meaning)},
                     {concat(word, kSin), encodeList(synonyms)},
                     {concat(word, kAnt), encodeList(antonyms)}});
}

void writeExpression(LineList &lines, QByteArrayView e, const Items &explanation)
{
    lines.setValue(concat(e, kVir), encodeList(explanation));
}

void deleteWord(LineList &lines, QByteArrayView w)
{
    // The four names differ in length, so removing one never changes which
    // line is first for another: find them all, then remove in one go.
    std::vector<qsizetype> found;
    for (QByteArrayView suffix : {QByteArrayView(), kDesc, kSin, kAnt}) {
        const qsizetype i = lines.indexOfName(concat(w, suffix));
        if (i >= 0)
            found.push_back(i);
    }
    if (!found.empty())
        lines.removeMany(std::move(found));
}

void deleteExpression(LineList &lines, QByteArrayView e)
{
    const qsizetype i = lines.indexOfName(concat(e, kVir));
    if (i >= 0)
        lines.remove(i);
}

} // namespace dict
