/*
 * Works out, slowly and plainly, the answers that faster code is expected to give. NaiveList keeps
 * its own vector of lines and is edited through setValue, while the free functions only read a
 * LineList and return line numbers or tuples. The scans use nothing but per-line accessors and
 * code page folding. The search and the check start from dict::entryLines and resolve names
 * through indexOfName, so their answers are only as right as those lookups. A name stands for its
 * first line, in any case of letters, and most of the rules below follow from that.
 */
#pragma once

// The simple reference models that the store's fast paths are compared
// with: the obvious, slow way of each answer, a scan from the top or a walk
// over the entries with the dictionary's own lookups.

#include "store/Cp1251.h"
#include "store/DictCheck.h"
#include "store/DictSnapshot.h"
#include "store/Dictionary.h"
#include "store/FullTextSearch.h"
#include "store/LineList.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace storetest
{

/// The obvious implementation the index must agree with.
class NaiveList
{
  public:
    std::vector<QByteArray> lines;

    // Folds byte by byte, so the result is as long as the input. The cast to unsigned char matters
    // because letters above 0x7F are negative where char is signed.
    static QByteArray folded(QByteArrayView s)
    {
        QByteArray out(s.size(), '\0');
        for (qsizetype i = 0; i < s.size(); ++i)
            out[i] = char(cp1251::fold(static_cast<unsigned char>(s[i])));
        return out;
    }
    // The name ends at the first "=". A line without one never matches, while "=a" matches the
    // empty name. With "x=1" before "X=2", both "x" and "X" give 0.
    qsizetype indexOfName(QByteArrayView name) const
    {
        const QByteArray key = folded(name);
        for (size_t i = 0; i < lines.size(); ++i) {
            const qsizetype eq = lines[i].indexOf('=');
            if (eq >= 0 && folded(lines[i].left(eq)) == key)
                return qsizetype(i);
        }
        return -1;
    }
    // Everything after the first "=" is the value, so "a=b=c" gives "b=c". A missing name and an
    // empty value both come back empty; only indexOfName tells them apart.
    QByteArray valueOf(QByteArrayView name) const
    {
        const qsizetype i = indexOfName(name);
        return i < 0 ? QByteArray() : lines[size_t(i)].mid(lines[size_t(i)].indexOf('=') + 1);
    }
    // Touches only the first line of the name. An empty value erases that line, so a later
    // namesake then becomes the first; with no such line it does nothing.
    void setValue(const QByteArray &name, const QByteArray &value)
    {
        const qsizetype i = indexOfName(name);
        if (value.isEmpty()) {
            if (i >= 0)
                lines.erase(lines.begin() + i);
        } else if (i >= 0) {
            // The line takes the name as the caller spells it: setting "X" to "2" over "x=1"
            // leaves "X=2" in the same place.
            lines[size_t(i)] = name + '=' + value;
        } else {
            lines.push_back(name + '=' + value);
        }
    }
};

/// The first line named \a name (in any case), found by a scan.
inline qsizetype scanForName(const LineList &list, QByteArrayView name)
{
    for (qsizetype i = 0; i < list.count(); ++i) {
        // hasName is asked first, so a line without "=" is passed over whatever nameAt gives for
        // it, even when the empty name is sought.
        if (list.hasName(i) && cp1251::equalsFolded(list.nameAt(i), name))
            return i;
    }
    return -1;
}

/// The word lines of \a list by the rule itself: a line whose name's first
/// line (in any case) has the value of one space.
inline NameIndex::Lines naiveWords(const LineList &list)
{
    NameIndex::Lines out;
    for (qsizetype i = 0; i < list.count(); ++i) {
        // The inner loop stops at the first namesake, whose value decides for all of them. With
        // "x= " then "X=a;" both lines are word lines; with "X=a;" then "x= " neither is.
        qsizetype first = -1;
        for (qsizetype j = 0; j < list.count() && first < 0; ++j) {
            if (list.hasName(j) && cp1251::equalsFolded(list.nameAt(j), list.nameAt(i)))
                first = j;
        }
        if (first >= 0 && list.valueAt(first) == " ")
            out.push_back(std::uint32_t(i));
    }
    return out;
}

/// The expression lines of \a list: a name ending in a case-exact "Vir".
inline NameIndex::Lines naiveExpressions(const LineList &list)
{
    NameIndex::Lines out;
    for (qsizetype i = 0; i < list.count(); ++i) {
        // Repeated names are all taken, not just the first, and a line named just "Vir" counts
        // too.
        if (list.hasName(i) && list.nameAt(i).endsWith("Vir"))
            out.push_back(std::uint32_t(i));
    }
    return out;
}

/// The search in every field by the dictionary's own lookups, field by
/// field: (entry, line, field) of every hit of \a needle (in the code page),
/// in the order the search gives them.
inline std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> naiveSearch(const LineList &lines,
                                                                              QByteArrayView needle)
{
    // The sum is tested before slicing, so a needle longer than the text makes no pass and gives
    // false. An empty needle still gets one pass, at 0, even on an empty text.
    auto contains = [&](QByteArrayView text) {
        for (qsizetype at = 0; at + needle.size() <= text.size(); ++at) {
            if (cp1251::equalsFolded(text.sliced(at, needle.size()), needle))
                return true;
        }
        return false;
    };
    // Items are searched one at a time, so a match cannot run from the end of one item into the
    // next.
    auto anyItem = [&](qsizetype line) {
        const dict::Items items = dict::decodeList(lines.valueAt(line));
        return std::any_of(items.begin(), items.end(), contains);
    };
    std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> out;
    const dict::EntryLines entries = dict::entryLines(lines);
    for (std::uint32_t w : entries.words) {
        if (contains(lines.nameAt(w)))
            out.emplace_back(w, w, int(fulltext::Field::Word));
        // Any word line can be a hit by its name, but only the first line of a name goes on to the
        // lists. Otherwise "x= " and "X= " would both report the hits in the same xDesc line.
        if (!lines.hasName(w) || lines.indexOfName(lines.nameAt(w)) != w)
            continue;
        const QByteArrayView suffixes[] = {dict::kDesc, dict::kSin, dict::kAnt};
        // Adding k to Field::Meaning relies on the fields for meaning, synonyms and antonyms being
        // numbered in a row, in the order of the suffixes. A list line whose value is the word
        // value is a word in its own right and is not searched as a list.
        for (int k = 0; k < 3; ++k) {
            const qsizetype l = lines.indexOfName(dict::concat(lines.nameAt(w), suffixes[k]));
            if (l >= 0 && lines.valueAt(l) != dict::kWordValue && anyItem(l))
                out.emplace_back(w, std::uint32_t(l), int(fulltext::Field::Meaning) + k);
        }
    }
    // Explanation lines already looked at. The lookup ignores case, so "xVir" and "XVir" both lead
    // to the earlier of the two lines, and its hit goes to the first expression alone.
    std::vector<qsizetype> shown;
    for (std::uint32_t e : entries.expressions) {
        const QByteArrayView name = lines.nameAt(e);
        if (contains(name.chopped(3)))
            out.emplace_back(e, e, int(fulltext::Field::Expression));
        const qsizetype l = lines.indexOfName(name);
        // The first expression that shows an explanation owns it.
        if (std::find(shown.begin(), shown.end(), l) != shown.end())
            continue;
        shown.push_back(l);
        if (lines.valueAt(l) != dict::kWordValue && anyItem(l))
            out.emplace_back(e, std::uint32_t(l), int(fulltext::Field::Explanation));
    }
    // Orders by the line of the hit, not of its entry: a list lying before its word comes before
    // it here too. As long as entryLines names no line twice, no two hits share both line and
    // field, so an unstable sort leaves nothing open.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
    });
    return out;
}

/// One finding of the check as a reader names it: kind, entry, line, item,
/// list, other.
using NamedFinding = std::tuple<int, QByteArray, std::uint32_t, QByteArray, int, std::uint32_t>;

/// The dictionary check by the dictionary's own lookups, entry by entry:
/// every finding, grouped by kind, in line order within a kind.
inline std::vector<NamedFinding> naiveCheck(const LineList &lines)
{
    using dictcheck::Kind;
    using dictcheck::List;
    std::vector<NamedFinding> out;
    const auto none = DictSnapshot::kNone;
    // True for the line that a lookup of its name finds. Words are compared by line number further
    // down, so each must be represented by this one line.
    auto first = [&](qsizetype i) { return lines.indexOfName(lines.nameAt(i)) == i; };
    const dict::EntryLines entries = dict::entryLines(lines);
    std::vector<std::uint32_t> words;
    for (std::uint32_t w : entries.words) {
        if (lines.hasName(w) && first(w))
            words.push_back(w);
    }
    struct ListOf {
        // Stays -1, with no items, when the word has no such list. The casts to an unsigned line
        // are used only where there are items, hence a real line.
        qsizetype line = -1;
        dict::Items items;
    };
    auto listOfWord = [&](std::uint32_t w, List list) {
        const qsizetype l = lines.indexOfName(
            dict::concat(lines.nameAt(w), list == List::Synonyms ? dict::kSin : dict::kAnt));
        if (l < 0 || lines.valueAt(l) == dict::kWordValue)
            return ListOf{};
        return ListOf{l, dict::decodeList(lines.valueAt(l))};
    };
    // Turns an item into the line number of its word, or -1 when the name is absent or its first
    // line is no word. Items differing only in case give the same number, so they count as the
    // same word.
    auto wordOf = [&](QByteArrayView item) {
        const qsizetype b = lines.indexOfName(item);
        return b >= 0 && lines.valueAt(b) == dict::kWordValue ? b : -1;
    };
    std::vector<NamedFinding> missing, oneSided, contradictions, both, self, emptyWords;
    for (std::uint32_t w : words) {
        const QByteArray a = lines.nameAt(w).toByteArray();
        for (List list : {List::Synonyms, List::Antonyms}) {
            const ListOf mine = listOfWord(w, list);
            bool selfSeen = false;
            // Other words already handled in this list. A second item for the same word, perhaps
            // in another case, adds no finding, so the first spelling is the one reported. Items
            // that name no word are not merged this way.
            std::set<qsizetype> pairs;
            for (const QByteArray &item : mine.items) {
                const qsizetype b = wordOf(item);
                const auto line = std::uint32_t(mine.line);
                if (b < 0) {
                    missing.emplace_back(int(Kind::MissingWord), a, line, item, int(list), none);
                } else if (b == w) {
                    if (!selfSeen)
                        self.emplace_back(int(Kind::ListsItself), a, line, item, int(list), none);
                    selfSeen = true;
                } else if (pairs.insert(b).second) {
                    const ListOf theirs = listOfWord(std::uint32_t(b), list);
                    // The link is mutual when some item of B's list of the same kind leads back to
                    // this word, however it is spelled there.
                    const bool back =
                        std::any_of(theirs.items.begin(), theirs.items.end(),
                                    [&](const QByteArray &x) { return wordOf(x) == w; });
                    if (back)
                        continue;
                    // B answers in its other list: a contradiction, told once
                    // for the two, on the line of whichever side is one-sided
                    // and comes first.
                    const List other = list == List::Synonyms ? List::Antonyms : List::Synonyms;
                    const ListOf answer = listOfWord(std::uint32_t(b), other);
                    const bool answered =
                        std::any_of(answer.items.begin(), answer.items.end(),
                                    [&](const QByteArray &x) { return wordOf(x) == w; });
                    if (!answered) {
                        oneSided.emplace_back(int(Kind::OneSided), a, line, item, int(list),
                                              std::uint32_t(b));
                        continue;
                    }
                    const ListOf mineOther = listOfWord(w, other);
                    const bool answerOneSided =
                        !std::any_of(mineOther.items.begin(), mineOther.items.end(),
                                     [&](const QByteArray &x) { return wordOf(x) == b; });
                    if (!answerOneSided || line < std::uint32_t(answer.line))
                        contradictions.emplace_back(int(Kind::Contradiction), a, line, item,
                                                    int(list), std::uint32_t(b));
                }
            }
        }
        const ListOf sin = listOfWord(w, List::Synonyms);
        const ListOf ant = listOfWord(w, List::Antonyms);
        std::vector<QByteArray> seen;
        for (const QByteArray &item : sin.items) {
            // Compares the text of the items, not the words they lead to, so an item in both lists
            // is found even when the dictionary has no such word. The finding goes on the
            // synonyms' line, once per name.
            auto same = [&](const QByteArray &x) { return cp1251::equalsFolded(x, item); };
            if (std::any_of(seen.begin(), seen.end(), same))
                continue;
            seen.push_back(item);
            if (std::any_of(ant.items.begin(), ant.items.end(), same))
                both.emplace_back(int(Kind::SynonymAndAntonym), a, std::uint32_t(sin.line), item,
                                  int(List::Synonyms), none);
        }
        const dict::WordEntry entry = dict::findWord(lines, a);
        if (entry.meaning.isEmpty() && entry.synonyms.isEmpty() && entry.antonyms.isEmpty())
            emptyWords.emplace_back(int(Kind::EmptyWord), a, w, QByteArray(), 0, none);
    }
    std::vector<NamedFinding> orphans, noEquals, duplicates, emptyNames, emptyExpressions;
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const auto line = std::uint32_t(i);
        const QByteArrayView name = lines.nameAt(i);
        // The branches exclude each other and their order matters: a second line with an empty
        // name is an empty name, not a duplicate, and a duplicate list line is never also an
        // orphan.
        if (!lines.hasName(i)) {
            noEquals.emplace_back(int(Kind::NoEquals), "-", line, QByteArray(), 0, none);
        } else if (name.isEmpty()) {
            emptyNames.emplace_back(int(Kind::EmptyName), "-", line, QByteArray(), 0, none);
        } else if (!first(i)) {
            const auto f = std::uint32_t(lines.indexOfName(name));
            // The entry is the word as its first line spells it, or else the expression as this
            // line spells it; "-" means the line belongs to neither.
            QByteArray entry = "-";
            if (lines.valueAt(f) == dict::kWordValue)
                entry = lines.nameAt(f).toByteArray();
            else if (dict::expressionOf(lines, i))
                entry = name.toByteArray();
            duplicates.emplace_back(int(Kind::DuplicateName), entry, line, QByteArray(), 0, f);
        } else if (lines.valueAt(i) != dict::kWordValue) {
            for (QByteArrayView suffix : {dict::kDesc, dict::kSin, dict::kAnt}) {
                // The size is tested first because last() needs that many bytes. No name can end
                // in two of these suffixes, so the first match settles it, orphan or not.
                if (name.size() >= suffix.size() &&
                    cp1251::equalsFolded(name.last(suffix.size()), suffix)) {
                    if (!dict::hasWord(lines, name.chopped(suffix.size())))
                        orphans.emplace_back(int(Kind::OrphanList), "-", line, QByteArray(), 0,
                                             none);
                    break;
                }
            }
        }
    }
    for (std::uint32_t e : entries.expressions) {
        // The explanation is read from the first line of the name. If that one decodes to no
        // items, a later namesake is reported as well, even when its own line has some.
        if (dict::decodeList(lines.valueOf(lines.nameAt(e))).isEmpty())
            emptyExpressions.emplace_back(int(Kind::EmptyExpression), lines.nameAt(e).toByteArray(),
                                          e, QByteArray(), 0, none);
    }
    // This order of the groups is the order of the result. Words are visited by their own lines
    // while findings sit on list lines, which may lie anywhere, hence the sort; it must be stable
    // to keep findings on one line in the order of their items.
    for (auto *group : {&missing, &oneSided, &contradictions, &both, &self, &orphans, &noEquals,
                        &duplicates, &emptyNames, &emptyWords, &emptyExpressions}) {
        std::stable_sort(group->begin(), group->end(),
                         [](const NamedFinding &x, const NamedFinding &y) {
                             return std::get<2>(x) < std::get<2>(y);
                         });
        out.insert(out.end(), group->begin(), group->end());
    }
    return out;
}

} // namespace storetest
