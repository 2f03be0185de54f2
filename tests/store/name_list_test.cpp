#include "StoreTestSupport.h"
#include "store/Cp1251.h"
#include "store/Dictionary.h"
#include "store/LineList.h"
#include "store/NameList.h"
#include "store/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using storetest::cp;

namespace
{

using Names = std::vector<QByteArray>;

template <typename Utf8List> Names cpNames(const Utf8List &utf8)
{
    return storetest::cpEach<Names>(utf8);
}

Names cpNames(std::initializer_list<const char *> utf8)
{
    return storetest::cpEach<Names>(utf8);
}

/// A dictionary holding each of \a words as a word line, in the given order.
LineList wordFile(const Names &words)
{
    QByteArray text;
    for (const QByteArray &w : words)
        text += w + "= \r\n";
    LineList list;
    list.setText(text);
    return list;
}

NameList sortedWords(const Names &words)
{
    return NameList::words(wordFile(words));
}

Names entries(const NameList &names)
{
    Names out;
    for (qsizetype i = 0; i < names.count(); ++i)
        out.push_back(names.at(i).toByteArray());
    return out;
}

} // namespace

// --- sorting ---------------------------------------------------------------

TEST(NameListWords, SortsWithoutRegardToCase)
{
    struct Case {
        const char *name;
        std::initializer_list<const char *> stored;
        std::initializer_list<const char *> shown;
    };
    const Case cases[] = {
        {"Cyrillic", {"в", "а", "Б"}, {"а", "Б", "в"}},
        {"Latin", {"c", "B", "a"}, {"a", "B", "c"}},
        {"Latin before Cyrillic",
         {"яблоко", "Zebra", "банан", "apple"},
         {"apple", "Zebra", "банан", "яблоко"}},
        {"ё right after е, before ж",
         {"жук", "ёж", "Ель", "я", "ежевика", "е", "Ёлка", "ж", "ещё", "еж"},
         {"е", "еж", "ежевика", "Ель", "ещё", "ёж", "Ёлка", "ж", "жук", "я"}},
        {"a prefix before its longer words", {"котёл", "кот", "ко"}, {"ко", "кот", "котёл"}},
        {"capitals first among equal names, duplicates kept",
         {"кот", "Кот", "кот", "КОТ"},
         {"КОТ", "Кот", "кот", "кот"}},
        {"case ignored inside the word", {"аБв", "Абб", "абг"}, {"Абб", "аБв", "абг"}},
        {"the whole alphabet",
         {"я", "Ю", "э", "Ь", "ы", "Ъ", "щ", "Ш", "ч", "Ц", "х", "Ф", "у", "Т", "с", "Р", "п",
          "О", "н", "М", "л", "К", "й", "И", "з", "Ж", "ё", "Е", "д", "Г", "в", "Б", "а"},
         {"а", "Б", "в", "Г", "д", "Е", "ё", "Ж", "з", "И", "й", "К", "л", "М", "н", "О", "п",
          "Р", "с", "Т", "у", "Ф", "х", "Ц", "ч", "Ш", "щ", "Ъ", "ы", "Ь", "э", "Ю", "я"}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entries(sortedWords(cpNames(c.stored))), cpNames(c.shown));
    }
}

TEST(NameListWords, TakesOnlyTheGivenLinesAndOwnsItsBytes)
{
    LineList list;
    list.setText(cp("в= \r\nвDesc=x;\r\nа= \r\nоборотVir=y;\r\nБ= \r\n"));
    NameList words = NameList::words(list);
    NameList expressions = NameList::expressions(list);
    list.setText("zzz=1\r\n");
    list.clear();
    EXPECT_EQ(entries(words), cpNames({"а", "Б", "в"}));
    EXPECT_EQ(entries(expressions), cpNames({"оборот"}));
}

TEST(NameListExpressions, KeepFileOrderLessTheSuffix)
{
    LineList list;
    list.setText("bVir=1;\r\nw= \r\naVir=2;\r\nVir=3;\r\nxVir= \r\n");
    EXPECT_EQ(entries(NameList::expressions(list)), (Names{"b", "a", "", "x"}));
    // Found together with the words, in the pass that builds the index, a
    // line that is both (a word named with the suffix) is in both lists.
    const NameList::Both both = NameList::wordsAndExpressions(list);
    EXPECT_EQ(entries(both.expressions), (Names{"b", "a", "", "x"}));
    EXPECT_EQ(entries(both.words), (Names{"w", "xVir"}));
    list.setText("w= \r\nxvir=1;\r\n");
    EXPECT_EQ(NameList::expressions(list).count(), 0);
}

TEST(NameListWords, EmptyNamesHaveTheirPlace)
{
    // The empty word, and a line without "=" under it, are listed as the empty word.
    const LineList list = [] {
        LineList l;
        l.setText("b= \r\n= \r\nno equals\r\na= \r\n");
        return l;
    }();
    const NameList words = NameList::words(list);
    EXPECT_EQ(entries(words), (Names{"", "", "a", "b"}));
    EXPECT_EQ(words.findPrefix(""), -1);
    EXPECT_EQ(words.findPrefix("a"), 2);
}

TEST(NameListWords, SortedLaterOrHeadFirstGiveWhatASortAtOnceGives)
{
    // Names alike in their first seven letters but for case and «ё», which
    // the head's choice sees, differing only further on, which it does not,
    // and namesakes, which must keep their file order.
    std::mt19937 random(7);
    const Names letters = cpNames({"а", "А", "е", "ё", "Ё", "ж"});
    Names words;
    for (int i = 0; i < 600; ++i) {
        QByteArray w;
        for (int k = 0; k < 9; ++k)
            w += letters[random() % (k < 7 ? 5 : letters.size())];
        words.push_back(w);
        if (i % 50 == 0)
            words.push_back(w);
    }
    const LineList list = wordFile(words);
    const Names sorted = entries(NameList::words(list));

    NameList later = NameList::words(list, NameList::Order::InFileOrder);
    for (const std::size_t threshold : {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
        parallel::ScopedThreshold threads(threshold);
        for (const qsizetype rows : {1, 37, 256, 600, 5000}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, two threads from " << threshold);
            const Names head = entries(later.sortedHead(rows));
            ASSERT_GE(qsizetype(head.size()), std::min<qsizetype>(rows, qsizetype(sorted.size())));
            EXPECT_TRUE(std::equal(head.begin(), head.end(), sorted.begin()));
        }
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
    }
    EXPECT_EQ(entries(later), words);
    later.sortInPlace();
    EXPECT_EQ(entries(later), sorted);
}

TEST(ParallelSort, SplitAroundASampleGivesWhatOneSortGives)
{
    // Entries told apart by their place when their values tie, as the name
    // lists' entries are: the order is total, so one answer is right.
    using Entry = std::pair<int, int>;
    std::mt19937 random(5);
    const struct {
        const char *shape;
        int count;
        int values; // 0: rising values, -1: falling, else random below this
    } cases[] = {{"empty", 0, 1},
                 {"one", 1, 1},
                 {"two", 2, -1},
                 {"fewer than the sample", 300, 1000},
                 {"all alike", 5000, 1},
                 {"few values", 5000, 3},
                 {"rising", 5000, 0},
                 {"falling", 5000, -1},
                 {"random", 20000, 1 << 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        std::vector<Entry> entries;
        for (int i = 0; i < c.count; ++i)
            entries.emplace_back(c.values == 0    ? i
                                 : c.values == -1 ? c.count - i
                                                  : int(random() % unsigned(c.values)),
                                 i);
        std::vector<Entry> expected = entries;
        std::sort(expected.begin(), expected.end());
        parallel::sortOnBoth(entries.begin(), entries.end(), std::less<Entry>());
        EXPECT_EQ(entries, expected);
    }
}

TEST(NameListWords, FirstRowsOfAFileInFallingOrder)
{
    // Every name comes before all seen so far: each one is among the first
    // rows when it comes, and most are left behind by later ones, many times
    // over the rows asked for. Namesakes at the end keep their file order.
    Names words;
    for (int i = 9999; i >= 0; --i)
        words.push_back(QByteArray("w") + QByteArray::number(i).rightJustified(5, '0'));
    words.push_back("W00000");
    words.push_back("w00000");
    const LineList list = wordFile(words);
    const Names sorted = entries(NameList::words(list));
    const NameList later = NameList::words(list, NameList::Order::InFileOrder);
    for (const std::size_t threshold : {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
        parallel::ScopedThreshold threads(threshold);
        for (const qsizetype rows : {1, 3, 256}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, two threads from " << threshold);
            const Names head = entries(later.sortedHead(rows));
            ASSERT_GE(qsizetype(head.size()), rows);
            EXPECT_TRUE(std::equal(head.begin(), head.end(), sorted.begin()));
        }
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
    }
    EXPECT_EQ(sorted.front(), "W00000");
    EXPECT_EQ(sorted[1], "w00000");
    EXPECT_EQ(sorted[2], "w00000");
}

TEST(NameListWords, EveryByteSortsByItsWeightThenCapitalsFirstThenFileOrder)
{
    // Short names over every byte a name can hold, the highest weights
    // included, so that the packed sort keys are tried at their edges:
    // against a plain stable sort by the code page's weights.
    std::mt19937 random(1251);
    Names words;
    for (int i = 0; i < 4000; ++i) {
        QByteArray w;
        const int length = int(random() % 7);
        for (int k = 0; k < length; ++k) {
            char c;
            do
                c = char(random() % 256);
            while (c == '=' || c == '\r' || c == '\n' || (k == 0 && c == 0));
            w += c;
        }
        words.push_back(w);
        if (i % 97 == 0)
            words.push_back(w.toUpper());
    }
    const auto &weight = cp1251::collationTable();
    Names expected = words;
    std::stable_sort(
        expected.begin(), expected.end(), [&](const QByteArray &a, const QByteArray &b) {
            const auto wa = [&](char c) { return weight[static_cast<unsigned char>(c)]; };
            const bool less =
                std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                             [&](char x, char y) { return wa(x) < wa(y); });
            const bool greater =
                std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                             [&](char x, char y) { return wa(x) < wa(y); });
            if (less || greater)
                return less;
            return std::memcmp(a.constData(), b.constData(), std::size_t(a.size())) < 0;
        });
    for (const std::size_t threshold : {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
        parallel::ScopedThreshold threads(threshold);
        EXPECT_EQ(entries(sortedWords(words)), expected) << "two threads from " << threshold;
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
    }
}

TEST(NameListWords, NamesakesKeepFileOrderWhereverTheirBytesLie)
{
    // Namesakes sort in file order: so too after the first of them was
    // rewritten, its bytes now behind the other's, and beside a line without
    // "=", which has no bytes of its own in the list.
    struct Case {
        const char *name;
        bool rewriteFirst;
        bool lineWithoutName;
    };
    const Case cases[] = {{"as loaded", false, false},
                          {"first namesake rewritten", true, false},
                          {"a line without a name", false, true}};
    for (const Case &c : cases) {
        QByteArray text = "= \r\n";
        for (int i = 0; i < 300; ++i)
            text += "w" + QByteArray::number(i * 7919 % 300) + "= \r\n";
        text += "cat= \r\nCat= \r\ncat= \r\n";
        if (c.lineWithoutName)
            text += "no name\r\n";
        LineList list;
        list.setText(text);
        const qsizetype first = 301;
        if (c.rewriteFirst)
            list.replace(first, "cat= ");
        for (const std::size_t threshold :
             {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", two threads from " << threshold);
            parallel::ScopedThreshold threads(threshold);
            const NameList words = NameList::words(list);
            qsizetype at = 0;
            while (at < words.count() && words.at(at) != "Cat")
                ++at;
            ASSERT_LT(at + 2, words.count());
            EXPECT_EQ(words.at(at + 1).data(), list.line(first).data());
            EXPECT_EQ(words.at(at + 2).data(), list.line(first + 2).data());
            EXPECT_EQ(words.at(c.lineWithoutName ? 1 : 0), "");
            EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
        }
    }
}

TEST(NameListWords, DefaultIsEmpty)
{
    const NameList none;
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.findPrefix("a"), -1);
    EXPECT_EQ(none.findPrefix(""), -1);
}

// --- the word field's prefix search ----------------------------------------

struct PrefixCase {
    const char *name;
    std::vector<const char *> stored; // kept by the test generator: no initializer_list
    const char *prefix;
    const char *expected; // the entry found, nullptr for none
};

static void PrintTo(const PrefixCase &c, std::ostream *os)
{
    *os << c.name;
}

class NameListPrefix : public testing::TestWithParam<PrefixCase>
{
};

TEST_P(NameListPrefix, FindsTheEntryTheWordFieldSelects)
{
    const PrefixCase &c = GetParam();
    const NameList names = sortedWords(cpNames(c.stored));
    const qsizetype found = names.findPrefix(cp(c.prefix));
    if (!c.expected) {
        EXPECT_EQ(found, -1);
        return;
    }
    ASSERT_GE(found, 0);
    ASSERT_LT(found, names.count());
    EXPECT_EQ(names.at(found).toByteArray(), cp(c.expected));
    // The first such entry in display order, not merely an equal one further down.
    for (qsizetype i = 0; i < found; ++i)
        EXPECT_NE(names.at(i).toByteArray(), cp(c.expected)) << "an equal entry above " << found;
}

#define KOT                                                                                        \
    {                                                                                              \
        "Кот", "кот", "котёл"                                                                 \
    }
INSTANTIATE_TEST_SUITE_P(
    Prefixes, NameListPrefix,
    testing::Values(PrefixCase{"SmallKot", KOT, "кот", "кот"},
                    PrefixCase{"CapitalKot", KOT, "Кот", "Кот"},
                    PrefixCase{"KotYo", KOT, "котё", "котёл"},
                    PrefixCase{"SmallK", KOT, "к", "кот"}, PrefixCase{"CapitalK", KOT, "К", "Кот"},
                    PrefixCase{"WholeLongest", KOT, "котёл", "котёл"},
                    PrefixCase{"LongerThanAny", KOT, "котёлок", nullptr},
                    PrefixCase{"AllCapitalsFallsBack", KOT, "КОТ", "Кот"},
                    PrefixCase{"MixedCaseFallsBack", KOT, "котЁ", "котёл"},
                    PrefixCase{"MoscowLowercase", {"Москва", "Минск"}, "москва", "Москва"},
                    PrefixCase{"MoscowPrefix", {"Москва", "Минск"}, "мос", "Москва"},
                    PrefixCase{"ExactBeatsEarlierFolded", {"Москва", "мост"}, "мос", "мост"},
                    PrefixCase{"FoldedWhenOnlyLaterDiffers", {"Москва", "мост"}, "моск", "Москва"},
                    PrefixCase{"YeDoesNotFindYo", {"ёж", "ёлка"}, "е", nullptr},
                    PrefixCase{"CapitalYeDoesNotFindYo", {"ёж", "ёлка"}, "Е", nullptr},
                    PrefixCase{"YoDoesNotFindYe", {"ель", "еж"}, "ё", nullptr},
                    PrefixCase{"YeAmongYo", {"ёж", "ель"}, "е", "ель"},
                    PrefixCase{"YoAmongYe", {"ёж", "ель"}, "ё", "ёж"},
                    PrefixCase{"CapitalYoFallsBack", {"ёж", "ель"}, "Ё", "ёж"},
                    PrefixCase{"ShortUFallsBack", {"ўрок"}, "Ўр", "ўрок"},
                    PrefixCase{"UkrainianFallsBack", {"Їжак"}, "їж", "Їжак"},
                    PrefixCase{"NoEntryBeginsWithIt", KOT, "собака", nullptr},
                    PrefixCase{"EmptyPrefix", KOT, "", nullptr},
                    PrefixCase{"LatinExact", {"Apple", "apricot", "banana"}, "ap", "apricot"},
                    PrefixCase{"LatinCapital", {"Apple", "apricot", "banana"}, "Ap", "Apple"},
                    PrefixCase{"LatinFallback", {"Apple", "apricot", "banana"}, "APR", "apricot"},
                    PrefixCase{"LatinNone", {"Apple", "apricot", "banana"}, "c", nullptr},
                    PrefixCase{"DuplicatesFirstOne", {"кот", "кот", "Кот"}, "ко", "кот"},
                    PrefixCase{"SpaceMatters", {"кот", "кот бегемот"}, "кот ", "кот бегемот"},
                    PrefixCase{"PastTheEnd", {"а", "б"}, "я", nullptr},
                    PrefixCase{"BeforeTheStart", {"б", "в"}, "а", nullptr}),
    [](const testing::TestParamInfo<PrefixCase> &info) { return std::string(info.param.name); });
#undef KOT

// --- against a walk over the list ------------------------------------------

namespace
{

/// Sort key of one byte of the test alphabet: case folded, «ё» between «е» and «ж».
int weight(unsigned char b)
{
    const unsigned char f = cp1251::fold(b);
    if (f == 0xB8) // ё
        return 0xE5 * 2 + 1;
    return f * 2;
}

bool foldedLess(const QByteArray &a, const QByteArray &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return weight(static_cast<unsigned char>(x)) < weight(static_cast<unsigned char>(y));
    });
}

bool beginsFolded(const QByteArray &entry, const QByteArray &prefix)
{
    if (entry.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (cp1251::fold(static_cast<unsigned char>(entry[i])) !=
            cp1251::fold(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

/// The rule of the word field, as a walk from the first entry.
qsizetype walk(const Names &shown, const QByteArray &prefix)
{
    if (prefix.isEmpty())
        return -1;
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].startsWith(prefix))
            return qsizetype(i);
    for (size_t i = 0; i < shown.size(); ++i)
        if (beginsFolded(shown[i], prefix))
            return qsizetype(i);
    return -1;
}

} // namespace

TEST(NameListPrefix, AgreesWithAWalkOverManyNames)
{
    // Few letters, both cases, е/ё and Latin: long shared prefixes and many
    // names that differ only in case.
    static const char letters[] = "aAbB\xE5\xC5\xB8\xA8\xE6\xC6"; // a A b B е Е ё Ё ж Ж
    std::mt19937 rng(1251);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto randomText = [&](int maxLen) {
        QByteArray s;
        const int len = 1 + below(maxLen);
        for (int i = 0; i < len; ++i)
            s += letters[below(sizeof letters - 1)];
        return s;
    };

    Names stored;
    for (int i = 0; i < 4000; ++i)
        stored.push_back(randomText(6));
    const NameList names = sortedWords(stored);
    const Names shown = entries(names);

    // Same names, in an order that ignores case.
    ASSERT_EQ(shown.size(), stored.size());
    Names a = stored, b = shown;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b) << "names lost or changed";
    for (size_t i = 1; i < shown.size(); ++i)
        ASSERT_FALSE(foldedLess(shown[i], shown[i - 1]))
            << storetest::visible(shown[i - 1]) << " shown before " << storetest::visible(shown[i]);

    int exact = 0, folded = 0, none = 0;
    for (int k = 0; k < 3000; ++k) {
        QByteArray prefix;
        if (below(2) == 0) {
            // A prefix of a stored name, its letters' case flipped now and then.
            const QByteArray &name = stored[size_t(below(int(stored.size())))];
            prefix = name.left(1 + below(int(name.size())));
            for (char &c : prefix)
                if (below(4) == 0) {
                    const auto u = static_cast<unsigned char>(c);
                    const auto f = cp1251::fold(u);
                    // flip: a capital's small letter, or back to some capital of it
                    if (f != u) {
                        c = char(f);
                    } else {
                        for (char cand : QByteArray(letters))
                            if (cp1251::fold(static_cast<unsigned char>(cand)) == u &&
                                static_cast<unsigned char>(cand) != u)
                                c = cand;
                    }
                }
        } else {
            prefix = randomText(7);
        }
        const qsizetype expected = walk(shown, prefix);
        ASSERT_EQ(names.findPrefix(prefix), expected) << "prefix " << storetest::visible(prefix);
        if (expected < 0)
            ++none;
        else if (shown[size_t(expected)].startsWith(prefix))
            ++exact;
        else
            ++folded;
    }
    // The generated prefixes exercise all three outcomes.
    EXPECT_GT(exact, 100);
    EXPECT_GT(folded, 100);
    EXPECT_GT(none, 100);
}

namespace
{

/// The same letter in the other case; a byte without one stays.
char flipCase(char c)
{
    const auto u = static_cast<unsigned char>(c);
    for (int b = 0; b < 256; ++b)
        if (b != u && cp1251::fold(static_cast<unsigned char>(b)) == cp1251::fold(u))
            return char(b);
    return c;
}

} // namespace

TEST(NameListPrefix, AgreesWithAWalkWhereTheCaseFreeRunIsLong)
{
    // The entries that begin with a prefix letter for letter lie anywhere in
    // the run of those that begin with it without regard to case. These lists
    // make that run long: one small letter starts half the words, or many
    // names share a stem with capitals scattered through it, past the first
    // eight letters too.
    struct Shape {
        const char *name;
        const char *stem;
        int flipOneIn; // each letter of the stem flips its case once in so many; 0 never
    };
    const Shape shapes[] = {
        {"one small letter starts half the words", "а", 0},
        {"a long stem in mixed case", "колокольня", 6},
        {"a Latin stem longer than eight letters", "abcdefghijk", 4},
    };
    static const char tails[] = "aAbB\xE5\xC5\xB8\xA8\xE6\xC6"; // a A b B е Е ё Ё ж Ж
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::mt19937 rng(42);
        auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const QByteArray stem = cp(shape.stem);
        Names stored;
        for (int i = 0; i < 3000; ++i) {
            QByteArray name = below(2) ? stem : QByteArray(1, tails[below(sizeof tails - 1)]);
            for (char &c : name)
                if (shape.flipOneIn && below(shape.flipOneIn) == 0)
                    c = flipCase(c);
            for (int k = below(5); k > 0; --k)
                name += tails[below(sizeof tails - 1)];
            stored.push_back(name);
        }
        // The case groups are built with the sort, on one thread or on two.
        for (const std::size_t threshold :
             {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
            SCOPED_TRACE(threshold ? "one thread" : "two threads");
            const NameList names = [&] {
                const parallel::ScopedThreshold threads(threshold);
                NameList sorted = sortedWords(stored);
                EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
                return sorted;
            }();
            const Names shown = entries(names);
            for (int k = 0; k < 1500; ++k) {
                const QByteArray &name = stored[size_t(below(int(stored.size())))];
                QByteArray prefix = name.left(1 + below(int(name.size())));
                for (char &c : prefix)
                    if (below(3) == 0)
                        c = flipCase(c);
                ASSERT_EQ(names.findPrefix(prefix), walk(shown, prefix))
                    << "prefix " << storetest::visible(prefix);
            }
        }
    }
}

// --- every letter pair of the code page ------------------------------------

namespace
{

/// Every Latin and Cyrillic capital of the code page with its small letter.
std::vector<std::pair<QByteArray, QByteArray>> letterPairs()
{
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    for (int c = 0; c < 26; ++c)
        pairs.emplace_back(QByteArray(1, char('A' + c)), QByteArray(1, char('a' + c)));
    for (int c = 0; c < 32; ++c)
        pairs.emplace_back(QByteArray(1, char(0xC0 + c)), QByteArray(1, char(0xE0 + c)));
    for (const char *p : {"Ёё", "Ђђ", "Ѓѓ", "Љљ", "Њњ", "Ќќ", "Ћћ", "Џџ", "Ўў", "Јј", "Ґґ", "Єє",
                          "Її", "Іі", "Ѕѕ"}) {
        const QByteArray b = cp(p);
        pairs.emplace_back(b.left(1), b.mid(1));
    }
    return pairs;
}

} // namespace

TEST(NameListWords, EveryLetterSortsBesideItsCapital)
{
    const auto pairs = letterPairs();
    Names stored;
    for (const auto &[upper, lower] : pairs) {
        stored.push_back("x" + lower + "1");
        stored.push_back("x" + upper + "2");
    }
    std::shuffle(stored.begin(), stored.end(), std::mt19937(5));
    const Names shown = entries(sortedWords(stored));
    ASSERT_EQ(shown.size(), stored.size());
    for (const auto &[upper, lower] : pairs) {
        const auto l = std::find(shown.begin(), shown.end(), "x" + lower + "1");
        const auto u = std::find(shown.begin(), shown.end(), "x" + upper + "2");
        ASSERT_TRUE(l != shown.end() && u != shown.end());
        // «xа1» and «xА2» differ only in case up to the digit: nothing between them.
        EXPECT_EQ(std::abs(l - u), 1)
            << storetest::visible(upper) << " and " << storetest::visible(lower) << " are apart";
    }
}

TEST(NameListPrefix, EveryLetterFallsBackToItsCapitalAndBack)
{
    const auto foundName = [](const NameList &names, const QByteArray &prefix) {
        const qsizetype i = names.findPrefix(prefix);
        return i < 0 ? QByteArray("<none>") : names.at(i).toByteArray();
    };
    for (const auto &[upper, lower] : letterPairs()) {
        SCOPED_TRACE(storetest::visible(upper + lower));
        const NameList capitals = sortedWords({"0", upper + "z", "~"});
        EXPECT_EQ(foundName(capitals, lower), upper + "z");
        EXPECT_EQ(foundName(capitals, lower + "Z"), upper + "z");
        const NameList smalls = sortedWords({"0", lower + "z", "~"});
        EXPECT_EQ(foundName(smalls, upper), lower + "z");
    }
}
