// The dictionary check: every kind of finding on a fixture that shows it,
// the same findings as a plain reference model on random dictionaries (on one
// thread and on two), and the back links: added in one change that leaves
// every other line of the file byte for byte.

#include "RandomDictionary.h"
#include "StoreTestSupport.h"
#include "store/Cp1251.h"
#include "store/DictCheck.h"
#include "store/DictSnapshot.h"
#include "store/Dictionary.h"
#include "store/Parallel.h"
#include "store/StoreError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

using namespace storetest;
using dictcheck::Finding;
using dictcheck::Kind;
using dictcheck::List;

namespace
{

// One finding as a reader names it: kind, entry, line, item, list, other.
using Named = std::tuple<int, QByteArray, std::uint32_t, QByteArray, int, std::uint32_t>;

std::vector<Named> named(const DictSnapshot &snapshot, const dictcheck::Report &report)
{
    std::vector<Named> out;
    for (int k = 0; k < dictcheck::kKinds; ++k) {
        for (const Finding &f : report.found[std::size_t(k)]) {
            const QByteArray entry = f.entry == DictSnapshot::kNone
                                         ? QByteArray("-")
                                         : snapshot.lines().nameAt(f.entry).toByteArray();
            out.emplace_back(k, entry, f.line, dictcheck::itemOf(snapshot, f).toByteArray(),
                             int(f.list), f.other);
        }
    }
    return out;
}

std::vector<Named> checked(const QByteArray &text)
{
    DictSnapshot snapshot(listOf(text));
    return named(snapshot, dictcheck::check(snapshot));
}

Named finding(Kind kind, const char *entry, std::uint32_t line, const char *item = "",
              List list = List::None, std::uint32_t other = DictSnapshot::kNone)
{
    return Named{int(kind), cp(entry), line, cp(item), int(list), other};
}

TEST(DictCheck, FindsEachKindOnAFixtureThatShowsIt)
{
    const QByteArray text =
        cp("дом= \r\n"                  // 0
           "домSin=хата;жильё;дом;\r\n" // 1: хата one-sided, жильё missing, self
           "домAnt=улица;жильё;\r\n"    // 2: жильё both
           "хата= \r\n"                 // 3: empty word
           "улица= \r\n"                // 4
           "улицаAnt=ДОМ;\r\n"          // 5
           "котDesc=зверь;\r\n"         // 6: no word
           "просто строка\r\n"          // 7: no "="
           "=значение;\r\n"             // 8: empty name
           "ДОМ=x;\r\n"                 // 9: a name twice
           "пустоVir=;\r\n"             // 10: empty explanation
           "делоVir=занятие;\r\n");     // 11
    const std::vector<Named> expected = {
        finding(Kind::MissingWord, "дом", 1, "жильё", List::Synonyms),
        finding(Kind::MissingWord, "дом", 2, "жильё", List::Antonyms),
        finding(Kind::OneSided, "дом", 1, "хата", List::Synonyms, 3),
        finding(Kind::SynonymAndAntonym, "дом", 1, "жильё", List::Synonyms),
        finding(Kind::ListsItself, "дом", 1, "дом", List::Synonyms),
        finding(Kind::OrphanList, "-", 6),
        finding(Kind::NoEquals, "-", 7),
        Named{int(Kind::DuplicateName), cp("дом"), 9, QByteArray(), int(List::None), 0},
        finding(Kind::EmptyName, "-", 8),
        finding(Kind::EmptyWord, "хата", 3),
        finding(Kind::EmptyExpression, "пустоVir", 10),
    };
    EXPECT_EQ(checked(text), expected);
}

TEST(DictCheck, TwoSidedPairsAndLinksInOtherCaseAreFine)
{
    EXPECT_TRUE(checked(cp("дом= \r\nдомSin=Хата;\r\nХата= \r\nхатаSin=ДОМ;\r\n")).empty());
    EXPECT_TRUE(checked(cp("день= \r\nденьAnt=ночь;\r\nночь= \r\nночьAnt=день;\r\n")).empty());
    // A synonym pair is no antonym pair: each list is checked on its own.
    EXPECT_EQ(checked(cp("а= \r\nаSin=б;\r\nб= \r\nбAnt=а;\r\n")),
              (std::vector<Named>{finding(Kind::OneSided, "а", 1, "б", List::Synonyms, 2),
                                  finding(Kind::OneSided, "б", 3, "а", List::Antonyms, 0)}));
}

// The reference: the dictionary's own lookups, entry by entry.
std::vector<Named> reference(const LineList &lines)
{
    std::vector<Named> out;
    const auto none = DictSnapshot::kNone;
    auto first = [&](qsizetype i) { return lines.indexOfName(lines.nameAt(i)) == i; };
    const dict::EntryLines entries = dict::entryLines(lines);
    std::vector<std::uint32_t> words;
    for (std::uint32_t w : entries.words) {
        if (lines.hasName(w) && first(w))
            words.push_back(w);
    }
    struct ListOf {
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
    auto wordOf = [&](QByteArrayView item) {
        const qsizetype b = lines.indexOfName(item);
        return b >= 0 && lines.valueAt(b) == dict::kWordValue ? b : -1;
    };
    std::vector<Named> missing, oneSided, both, self, emptyWords;
    for (std::uint32_t w : words) {
        const QByteArray a = lines.nameAt(w).toByteArray();
        for (List list : {List::Synonyms, List::Antonyms}) {
            const ListOf mine = listOfWord(w, list);
            bool selfSeen = false;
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
                    const bool back =
                        std::any_of(theirs.items.begin(), theirs.items.end(),
                                    [&](const QByteArray &x) { return wordOf(x) == w; });
                    if (!back)
                        oneSided.emplace_back(int(Kind::OneSided), a, line, item, int(list),
                                              std::uint32_t(b));
                }
            }
        }
        const ListOf sin = listOfWord(w, List::Synonyms);
        const ListOf ant = listOfWord(w, List::Antonyms);
        std::vector<QByteArray> seen;
        for (const QByteArray &item : sin.items) {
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
    std::vector<Named> orphans, noEquals, duplicates, emptyNames, emptyExpressions;
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const auto line = std::uint32_t(i);
        const QByteArrayView name = lines.nameAt(i);
        if (!lines.hasName(i)) {
            noEquals.emplace_back(int(Kind::NoEquals), "-", line, QByteArray(), 0, none);
        } else if (name.isEmpty()) {
            emptyNames.emplace_back(int(Kind::EmptyName), "-", line, QByteArray(), 0, none);
        } else if (!first(i)) {
            const auto f = std::uint32_t(lines.indexOfName(name));
            QByteArray entry = "-";
            if (lines.valueAt(f) == dict::kWordValue)
                entry = lines.nameAt(f).toByteArray();
            else if (dict::expressionOf(lines, i))
                entry = name.toByteArray();
            duplicates.emplace_back(int(Kind::DuplicateName), entry, line, QByteArray(), 0, f);
        } else if (lines.valueAt(i) != dict::kWordValue) {
            for (QByteArrayView suffix : {dict::kDesc, dict::kSin, dict::kAnt}) {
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
        if (dict::decodeList(lines.valueOf(lines.nameAt(e))).isEmpty())
            emptyExpressions.emplace_back(int(Kind::EmptyExpression), lines.nameAt(e).toByteArray(),
                                          e, QByteArray(), 0, none);
    }
    for (auto *group : {&missing, &oneSided, &both, &self, &orphans, &noEquals, &duplicates,
                        &emptyNames, &emptyWords, &emptyExpressions}) {
        std::stable_sort(group->begin(), group->end(), [](const Named &x, const Named &y) {
            return std::get<2>(x) < std::get<2>(y);
        });
        out.insert(out.end(), group->begin(), group->end());
    }
    return out;
}

TEST(DictCheck, AgreesWithAReferenceModelOnRandomDictionaries)
{
    std::set<int> kindsSeen;
    // Lines in random order, and in the usual layout with the odd ones mixed
    // in; each as loaded and after a session of edits.
    for (int variant = 0; variant < 4; ++variant) {
        for (unsigned seed = 1; seed <= 60; ++seed) {
            const QByteArray loaded =
                variant % 2 == 0 ? randomDictionary(seed, 250) : orderedDictionary(seed, 70);
            LineList lines = listOf(loaded);
            if (variant >= 2)
                editAtRandom(lines, seed);
            const QByteArray text = lines.text();
            const std::vector<Named> expected = reference(lines);
            for (const Named &n : expected)
                kindsSeen.insert(std::get<0>(n));
            for (const std::size_t threshold :
                 {std::numeric_limits<std::size_t>::max(), std::size_t(1)}) {
                parallel::ScopedThreshold threads(threshold);
                DictSnapshot snapshot(lines);
                ASSERT_EQ(named(snapshot, dictcheck::check(snapshot)), expected)
                    << "variant " << variant << " seed " << seed << " threshold " << threshold
                    << "\n"
                    << visible(text);
            }
        }
    }
    // The dictionaries hold every kind of finding, so every kind was compared.
    EXPECT_EQ(kindsSeen.size(), std::size_t(dictcheck::kKinds));
}

TEST(DictCheck, ACancelledCheckStops)
{
    DictSnapshot snapshot(listOf(randomDictionary(7, 200)));
    dictcheck::Progress progress;
    progress.cancel = true;
    EXPECT_THROW(dictcheck::check(snapshot, &progress), DictSnapshot::Cancelled);
    progress.cancel = false;
    EXPECT_NO_THROW(dictcheck::check(snapshot, &progress));
    EXPECT_EQ(progress.permille.load(), 1000);
}

// --------------------------------------------------------------------------
// Back links

TEST(DictCheck, BackLinksRewriteOnlyTheListLinesTheyChange)
{
    const QByteArray text = cp("дом= \r\n"
                               "домSin=хата;изба;\r\n"
                               "изба= \r\n"
                               "ИЗБАSIN=хоромы;;\r\n"
                               "день= \r\n"
                               "деньAnt=ночь;\r\n"
                               "хата= \r\n"
                               "ночь= \r\n"
                               "прочее без знака\r\n"
                               "деньDesc=время суток\r\n");
    DictSnapshot snapshot(listOf(text));
    const dictcheck::Report report = dictcheck::check(snapshot);
    const std::vector<dictcheck::BackLink> links = dictcheck::backLinks(snapshot, report);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(dictcheck::wordsChanged(links), 3);
    LineList lines = listOf(text);
    dictcheck::addBackLinks(lines, links);
    // The lists gain the word at their end, an item the old value dropped
    // stays dropped, a list's name takes the word's spelling, a missing list
    // line is appended; nothing else moves.
    EXPECT_EQ(lines.text(), cp("дом= \r\n"
                               "домSin=хата;изба;\r\n"
                               "изба= \r\n"
                               "избаSin=хоромы;дом;\r\n"
                               "день= \r\n"
                               "деньAnt=ночь;\r\n"
                               "хата= \r\n"
                               "ночь= \r\n"
                               "прочее без знака\r\n"
                               "деньDesc=время суток\r\n"
                               "хатаSin=дом;\r\n"
                               "ночьAnt=день;\r\n"));
    DictSnapshot after(lines);
    EXPECT_TRUE(dictcheck::check(after).of(Kind::OneSided).empty());
}

TEST(DictCheck, BackLinksAreRefusedWhenTheFileChangedSinceTheCheck)
{
    const QByteArray text = cp("дом= \r\nдомSin=хата;\r\nхата= \r\n");
    DictSnapshot snapshot(listOf(text));
    const auto links = dictcheck::backLinks(snapshot, dictcheck::check(snapshot));
    ASSERT_EQ(links.size(), 1u);
    const QByteArray changed[] = {
        cp("дом= \r\nдомSin=изба;\r\nхата= \r\n"),                 // no longer listed
        cp("дом= \r\nдомSin=хата;\r\n"),                           // the word went
        cp("дом= \r\nдомSin=хата;\r\nхата= \r\nхатаSin=Дом;\r\n"), // someone added it
        cp("дом= \r\nдомSin=хата;\r\nхата= \r\nхатаSin= \r\n"),    // a word holds the name
    };
    for (const QByteArray &now : changed) {
        LineList lines = listOf(now);
        EXPECT_THROW(dictcheck::addBackLinks(lines, links), StoreError) << visible(now);
        EXPECT_EQ(lines.text(), now);
    }
}

TEST(DictCheck, BackLinksOnRandomDictionariesEmptyTheGroupAndKeepEveryOtherLine)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const QByteArray text = randomDictionary(seed, 250);
        const LineList before = listOf(text);
        DictSnapshot snapshot(before);
        const dictcheck::Report report = dictcheck::check(snapshot);
        const auto links = dictcheck::backLinks(snapshot, report);
        LineList lines = before;
        try {
            dictcheck::addBackLinks(lines, links);
        } catch (const StoreError &) {
            // A list name held by a word line: refused whole.
            EXPECT_EQ(lines.text(), text);
            continue;
        }
        // Every line stands as it was but the list lines of the words that
        // gained a back link; appended lines are such list lines too.
        std::set<QByteArray> rewritten;
        for (const auto &link : links) {
            QByteArray name =
                dict::concat(link.word, link.list == List::Synonyms ? dict::kSin : dict::kAnt);
            for (char &c : name)
                c = char(cp1251::fold(static_cast<unsigned char>(c)));
            rewritten.insert(name);
        }
        auto isRewritten = [&](qsizetype i) {
            QByteArray name = lines.nameAt(i).toByteArray();
            for (char &c : name)
                c = char(cp1251::fold(static_cast<unsigned char>(c)));
            return lines.hasName(i) && rewritten.count(name) > 0;
        };
        ASSERT_GE(lines.count(), before.count());
        for (qsizetype i = 0; i < lines.count(); ++i) {
            if (i >= before.count() || lines.line(i) != before.line(i)) {
                EXPECT_TRUE(isRewritten(i)) << "seed " << seed << " line " << i;
            }
        }
        DictSnapshot after(lines);
        const dictcheck::Report again = dictcheck::check(after);
        // Left: only pairs whose word no list can hold.
        for (const Finding &f : again.of(Kind::OneSided)) {
            const QByteArrayView a = after.lines().nameAt(f.entry);
            EXPECT_TRUE(a.isEmpty() || a.contains(';')) << "seed " << seed;
        }
    }
}

} // namespace
