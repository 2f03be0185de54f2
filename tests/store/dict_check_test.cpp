// The dictionary check: every kind of finding on a fixture that shows it,
// the same findings as a plain reference model on random dictionaries (on one
// thread and on two), and the back links: added in one change that leaves
// every other line of the file byte for byte.

#include "RandomDictionary.h"
#include "ReferenceModels.h"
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

using Named = NamedFinding;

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

bool listsAsName(const dict::Items &items, QByteArrayView name)
{
    return std::any_of(items.begin(), items.end(),
                       [&](const QByteArray &item) { return cp1251::equalsFolded(item, name); });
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
}

// A lists B in one list and B lists A back in one list: the four ways, and
// B listing nothing. Two that disagree are one contradiction, never a pair
// for the back links to complete (which would make each word both).
TEST(DictCheck, APairThatDisagreesInKindIsAContradictionAndGetsNoBackLinks)
{
    struct Case {
        const char *name;
        const char *aList; // "Sin" or "Ant"
        const char *bList; // "" when B lists nothing
        std::vector<Named> expected;
        std::size_t links;
    };
    const Case cases[] = {
        {"synonyms both ways", "Sin", "Sin", {}, 0},
        {"antonyms both ways", "Ant", "Ant", {}, 0},
        {"a synonym answered by an antonym",
         "Sin",
         "Ant",
         {finding(Kind::Contradiction, "в", 1, "г", List::Synonyms, 2)},
         0},
        {"an antonym answered by a synonym",
         "Ant",
         "Sin",
         {finding(Kind::Contradiction, "в", 1, "г", List::Antonyms, 2)},
         0},
        {"not answered",
         "Ant",
         "",
         {finding(Kind::OneSided, "в", 1, "г", List::Antonyms, 2),
          finding(Kind::EmptyWord, "г", 2)},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = cp("в= \r\nв") + c.aList + cp("=г;\r\nг= \r\n");
        if (*c.bList)
            text += cp("г") + c.bList + cp("=в;\r\n");
        DictSnapshot snapshot(listOf(text));
        const dictcheck::Report report = dictcheck::check(snapshot);
        EXPECT_EQ(named(snapshot, report), c.expected);
        const auto links = dictcheck::backLinks(snapshot, report);
        EXPECT_EQ(links.size(), c.links);
        LineList lines = listOf(text);
        dictcheck::addBackLinks(lines, links);
        DictSnapshot after(lines);
        EXPECT_TRUE(dictcheck::check(after).of(Kind::SynonymAndAntonym).empty())
            << visible(lines.text());
    }
}

TEST(DictCheck, AWordListingAnotherInBothListsGetsNoBackLink)
{
    // Which list «г» should name «в» in is the user's to say.
    const QByteArray text = cp("в= \r\nвSin=г;\r\nвAnt=г;\r\nг= \r\nд= \r\nдSin=г;\r\n");
    DictSnapshot snapshot(listOf(text));
    const auto links = dictcheck::backLinks(snapshot, dictcheck::check(snapshot));
    EXPECT_EQ(links, (std::vector<dictcheck::BackLink>{{cp("г"), cp("д"), List::Synonyms}}));
}

TEST(DictCheck, FindingsReadAsTextWithLettersBeyondAscii)
{
    const QByteArray text = cp("Ёлка= \r\n"             // 0
                               "ЁлкаSin=Ёжик;Ўрал;\r\n" // 1: Ёжик one-sided, Ўрал missing
                               "Ёжик= \r\n"             // 2: empty word
                               "Ёлочка горитVir=;\r\n"  // 3: empty explanation
                               "ЁЛОЧКА ГОРИТVir=огни;\r\n"          // 4: its name twice
                               "№ строки без знака равенства\r\n"); // 5
    DictSnapshot snapshot(listOf(text));
    const dictcheck::Report report = dictcheck::check(snapshot);
    struct Row {
        Kind kind;
        const char *entry;
        const char *item;
        bool aboutExpression;
    };
    const Row rows[] = {
        {Kind::MissingWord, "Ёлка", "Ўрал", false},
        {Kind::OneSided, "Ёлка", "Ёжик", false},
        {Kind::EmptyWord, "Ёжик", "", false},
        {Kind::EmptyExpression, "Ёлочка горит", "", true},
        {Kind::DuplicateName, "ЁЛОЧКА ГОРИТ", "", true},
        {Kind::NoEquals, "", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.kind));
        ASSERT_FALSE(report.of(row.kind).empty());
        const Finding &f = report.of(row.kind).front();
        EXPECT_EQ(dictcheck::isAboutExpression(row.kind, f), row.aboutExpression);
        EXPECT_EQ(dictcheck::entryText(snapshot, row.kind, f), QString::fromUtf8(row.entry));
        EXPECT_EQ(dictcheck::itemText(snapshot, f), QString::fromUtf8(row.item));
    }
    // The names and lines a finding quotes: the suffix stays on a line's
    // name, and a text is cut at a number of characters.
    const Finding &oneSided = report.of(Kind::OneSided).front();
    EXPECT_EQ(dictcheck::nameText(snapshot, oneSided.other), QStringLiteral("Ёжик"));
    EXPECT_EQ(dictcheck::lineText(snapshot, oneSided.line), QStringLiteral("ЁлкаSin=Ёжик;Ўрал;"));
    EXPECT_EQ(dictcheck::nameText(snapshot, 3), QStringLiteral("Ёлочка горитVir"));
    EXPECT_EQ(dictcheck::nameText(snapshot, 3, 6), QStringLiteral("Ёлочка"));
    EXPECT_EQ(dictcheck::itemText(snapshot, report.of(Kind::MissingWord).front(), 2),
              QStringLiteral("Ўр"));
    EXPECT_EQ(dictcheck::lineText(snapshot, 5, 9), QStringLiteral("№ строки "));
    EXPECT_EQ(dictcheck::lineText(snapshot, 5, 100),
              QStringLiteral("№ строки без знака равенства"));
}

TEST(DictCheck, AgreesWithAReferenceModelOnRandomDictionaries)
{
    std::set<int> kindsSeen;
    for (const SmallDictionary &d : smallDictionaries(60, 250, 70)) {
        const LineList &lines = d.lines;
        const QByteArray text = lines.text();
        const std::vector<Named> expected = naiveCheck(lines);
        for (const Named &n : expected)
            kindsSeen.insert(std::get<0>(n));
        for (const std::size_t threshold :
             {std::numeric_limits<std::size_t>::max(), std::size_t(1)}) {
            parallel::ScopedThreshold threads(threshold);
            DictSnapshot snapshot(lines);
            ASSERT_EQ(named(snapshot, dictcheck::check(snapshot)), expected)
                << d.what << " threshold " << threshold << "\n"
                << visible(text);
            EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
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

#define ACUTE "\xCC\x81"

// A UTF-8 dictionary: «за́мок» listed by «твердыня» names the word «замок»,
// as no word is spelt «за́мок»; «замо́к» names the word spelt so; «Ё» and
// «ё» are one letter; a lone two-byte letter after the last ";" is no item.
const QByteArray kStressedCheck = "замок= \r\n"                           // 0
                                  "замокDesc=крепость;\r\n"               // 1
                                  "твердыня= \r\n"                        // 2
                                  "твердыняSin=за" ACUTE "мок;Оплот;\r\n" // 3
                                  "Ёлка= \r\n"                            // 4
                                  "ЁлкаSin=ЕЛЬ;\r\n"                      // 5
                                  "ель= \r\n"                             // 6
                                  "ельSin=ёлка;ж\r\n"                     // 7
                                  "замо" ACUTE "к= \r\n"                  // 8
                                  "засов= \r\n"                           // 9
                                  "засовSin=замо" ACUTE "к;\r\n";         // 10

TEST(DictCheckUtf8, AStressedSynonymNamesTheWordSpeltWithoutMarksAndGetsItsBackLink)
{
    LineList lines = listOf(kStressedCheck);
    ASSERT_EQ(lines.encoding(), TextEncoding::Utf8);
    const auto syn = int(List::Synonyms);
    {
        DictSnapshot snapshot(lines);
        const dictcheck::Report report = dictcheck::check(snapshot);
        const std::vector<Named> expected = {
            Named{int(Kind::MissingWord), "твердыня", 3, "Оплот", syn, DictSnapshot::kNone},
            Named{int(Kind::OneSided), "твердыня", 3, "за" ACUTE "мок", syn, 0},
            Named{int(Kind::OneSided), "засов", 10, "замо" ACUTE "к", syn, 8},
            Named{int(Kind::EmptyWord), "замо" ACUTE "к", 8, "", int(List::None),
                  DictSnapshot::kNone},
        };
        EXPECT_EQ(named(snapshot, report), expected);
        EXPECT_EQ(dictcheck::itemText(snapshot, report.of(Kind::OneSided)[0], -1),
                  QStringLiteral("за\u0301мок"));
        EXPECT_EQ(dictcheck::entryText(snapshot, Kind::OneSided, report.of(Kind::OneSided)[0]),
                  QStringLiteral("твердыня"));
        const std::vector<dictcheck::BackLink> links = dictcheck::backLinks(snapshot, report);
        ASSERT_EQ(links.size(), 2u);
        EXPECT_EQ(dictcheck::wordsChanged(links, TextEncoding::Utf8), 2);
        dictcheck::addBackLinks(lines, links);
    }
    EXPECT_EQ(lines.text(), kStressedCheck + "замокSin=твердыня;\r\n"
                                             "замо" ACUTE "кSin=засов;\r\n");
    DictSnapshot after(lines);
    EXPECT_TRUE(dictcheck::check(after).of(Kind::OneSided).empty());
}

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

// A list line that does not end in ";" keeps every byte: the back link goes
// after its tail, which gets a ";" of its own.
TEST(DictCheck, BackLinksKeepEveryByteOfTheListLine)
{
    struct Case {
        const char *name;
        QByteArray list; // «поле»'s antonym line
        QByteArray after;
    } cases[] = {
        {"a one-letter tail", cp("полеAnt=луг;x"), cp("полеAnt=луг;x;лес;")},
        {"a longer tail", cp("полеAnt=луг;yz"), cp("полеAnt=луг;yz;лес;")},
        {"ended, in the name's own spelling", cp("ПОЛЕant=луг;"), cp("ПОЛЕant=луг;лес;")},
        {"a lone ; reads as nothing and stays so", cp("полеAnt=;"), cp("полеAnt=лес;")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = cp("поле= \r\n") + c.list + cp("\r\nлес= \r\nлесAnt=поле;\r\n");
        DictSnapshot snapshot(listOf(text));
        const auto links = dictcheck::backLinks(snapshot, dictcheck::check(snapshot));
        ASSERT_EQ(links.size(), 1u);
        LineList lines = listOf(text);
        dictcheck::addBackLinks(lines, links);
        EXPECT_EQ(visible(lines.text()),
                  visible(cp("поле= \r\n") + c.after + cp("\r\nлес= \r\nлесAnt=поле;\r\n")));
    }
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
        cp("дом= \r\nдомSin=хата;\r\nхата= \r\nхатаAnt=дом;\r\n"), // answered as antonym
        cp("дом= \r\nдомSin=хата;\r\nдомAnt=хата;\r\nхата= \r\n"), // listed as both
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
        // Each link made its pair two-sided, in the one list: none names the
        // other word in both. (A line's tail that read as no item for want
        // of a ";" reads as one now, and may make a new pair.)
        auto listsIn = [&](const QByteArray &w, List list, const QByteArray &name) {
            return listsAsName(dict::decodeList(lines.valueOf(dict::concat(
                                   w, list == List::Synonyms ? dict::kSin : dict::kAnt))),
                               name);
        };
        for (const auto &link : links) {
            const List other = link.list == List::Synonyms ? List::Antonyms : List::Synonyms;
            EXPECT_TRUE(listsIn(link.word, link.list, link.listedBy)) << "seed " << seed;
            EXPECT_FALSE(listsIn(link.word, other, link.listedBy)) << "seed " << seed;
            EXPECT_FALSE(listsIn(link.listedBy, other, link.word)) << "seed " << seed;
        }
    }
}

} // namespace
