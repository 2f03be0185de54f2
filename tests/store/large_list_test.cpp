// A list large enough that loading, indexing and listing take their
// two-thread paths; the results must match a plain top-to-bottom reading.

#include "ReferenceModels.h"
#include "StoreTestSupport.h"
#include "store/Dictionary.h"
#include "store/LineList.h"
#include "store/NameIndex.h"
#include "store/NameList.h"
#include "store/Parallel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace
{

using storetest::cp;
using storetest::naiveExpressions;
using storetest::naiveWords;

// Names repeat in other letter cases, some words are shadowed by an earlier
// line with another value, and some lines have no "=" at all, so that every
// rule of the layout is exercised across the two halves of the list.
QByteArray largeDictionary(int lines = 40000)
{
    std::mt19937 rng(7);
    QByteArray text;
    const char *const endings[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < lines; ++i) {
        const QByteArray w = "w" + QByteArray::number(int(rng() % 30000));
        switch (rng() % 6) {
        case 0:
            text += w + "= ";
            break;
        case 1:
            text += w.toUpper() + "=x";
            break;
        case 2:
            text += w + "Desc=a;b;";
            break;
        case 3:
            text += w + (rng() % 2 ? "Vir=e;" : "vir=e;");
            break;
        case 4:
            text += "no name here";
            break;
        default:
            text += cp("Ёж") + QByteArray::number(i % 500) + "= ";
        }
        text += endings[rng() % 3];
    }
    return text;
}

std::vector<QByteArray> entriesOf(const NameList &names)
{
    std::vector<QByteArray> out;
    for (qsizetype i = 0; i < names.count(); ++i)
        out.push_back(names.at(i).toByteArray());
    return out;
}

} // namespace

TEST(LargeList, TwoThreadsGiveWhatOneThreadGives)
{
    // With the threshold lowered, a few hundred lines take every two-thread
    // path: the line split, the hashing of the names for the index and the
    // words it picks, the expression scan, the name copy and the sort with
    // its merge.
    const QByteArray text = largeDictionary(900);
    struct Result {
        std::vector<QByteArray> lines;
        dict::EntryLines entries;
        std::vector<QByteArray> words;
        std::vector<QByteArray> expressions;
    };
    const auto run = [&](std::size_t threshold) {
        parallel::ScopedThreshold threads(threshold);
        Result r;
        LineList list;
        list.setText(text);
        r.lines = storetest::linesOf(list);
        r.entries = dict::entryLines(list);
        LineList fresh;
        fresh.setText(text);
        r.words = entriesOf(NameList::words(fresh));
        r.expressions = entriesOf(NameList::expressions(fresh));
        // Both lists from the one pass that builds the index.
        LineList again;
        again.setText(text);
        const NameList::Both both = NameList::wordsAndExpressions(again);
        EXPECT_EQ(entriesOf(both.words), r.words);
        EXPECT_EQ(entriesOf(both.expressions), r.expressions);
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
        return r;
    };
    constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
    const Result one = run(kNever);
    {
        const LineList list = storetest::listOf(text);
        ASSERT_EQ(one.entries.words, naiveWords(list));
        ASSERT_EQ(one.entries.expressions, naiveExpressions(list));
    }
    {
        SCOPED_TRACE("two threads");
        const Result r = run(0);
        EXPECT_EQ(r.lines, one.lines);
        EXPECT_EQ(r.entries.words, one.entries.words);
        EXPECT_EQ(r.entries.expressions, one.entries.expressions);
        EXPECT_EQ(r.words, one.words);
        EXPECT_EQ(r.expressions, one.expressions);
    }
}

TEST(LargeList, OneAndTwoThreadsSplitLinesAlike)
{
    // The second thread starts after the first LF past the middle: whatever
    // line ends stand around it, the lines must come out as on one thread.
    std::mt19937 rng(5);
    const char *const endings[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
    for (int round = 0; round < 400; ++round) {
        QByteArray text;
        for (int k = int(rng() % 10); k > 0; --k)
            text += QByteArray(int(rng() % 3), 'x') + endings[rng() % 5];
        if (rng() % 2)
            text += "last";
        LineList one;
        LineList two;
        {
            parallel::ScopedThreshold threads(std::numeric_limits<std::size_t>::max());
            one.setText(text);
            ASSERT_EQ(threads.threadsUsed(), 1u);
        }
        {
            parallel::ScopedThreshold threads(0);
            two.setText(text);
            ASSERT_EQ(threads.threadsUsed(), 2u) << storetest::visible(text);
        }
        ASSERT_EQ(storetest::linesOf(two), storetest::linesOf(one)) << storetest::visible(text);
    }
}

TEST(LargeList, LoadOnOneOrTwoThreadsMatchesAPlainReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.dic"));
    const QByteArray text = largeDictionary(900);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    LineList reference;
    reference.setText(text);

    // The file is read in two halves at once, and split on two threads.
    for (const std::size_t threshold : {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
        SCOPED_TRACE(threshold);
        parallel::ScopedThreshold threads(threshold);
        LineList loaded;
        loaded.loadFromFile(path);
        ASSERT_EQ(loaded.count(), reference.count());
        EXPECT_EQ(loaded.text(), reference.text());
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
    }
}

TEST(LargeList, AFileOfManyPiecesReadsWholeOnOneOrTwoThreads)
{
    // Read in pieces of a few megabytes, each half on its own thread: a
    // file of several pieces, of an odd size, comes in byte for byte.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.dic"));
    QByteArray text;
    for (int i = 0; text.size() < (19 << 20) + 7; ++i)
        text += "n" + QByteArray::number(i) + "=v" + QByteArray::number(i * 7) + "\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
    file.close();
    for (const std::size_t threshold : {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
        SCOPED_TRACE(threshold);
        parallel::ScopedThreshold threads(threshold);
        LineList loaded;
        loaded.loadFromFile(path);
        EXPECT_TRUE(loaded.text() == text);
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
    }
}

TEST(LargeList, WordsAndExpressionsMatchAPlainReadingBeforeAndAfterAChange)
{
    LineList list;
    list.setText(largeDictionary() + largeDictionary());
    // A plain reading of 80,000 lines is quadratic: compare on a sample
    // of names instead of all of them.
    LineList small;
    small.setText(largeDictionary().left(20000));
    EXPECT_EQ(dict::entryLines(small).words, naiveWords(small));

    const NameIndex::Lines words = dict::entryLines(list).words;
    EXPECT_EQ(dict::entryLines(list).expressions, naiveExpressions(list));
    for (std::uint32_t i = 0; i < list.count(); i += 97) {
        const qsizetype first = list.indexOfName(list.nameAt(i));
        const bool isWord = list.hasName(i) ? list.valueAt(first) == " " : list.valueOf("") == " ";
        EXPECT_EQ(std::binary_search(words.begin(), words.end(), i), isWord) << "line " << i;
    }

    // Rewriting a name in another case changes which lines are expressions,
    // though the name index stays as it was.
    qsizetype lower = -1;
    for (qsizetype i = 0; i < list.count() && lower < 0; ++i) {
        if (list.hasName(i) && list.nameAt(i).endsWith("vir"))
            lower = i;
    }
    ASSERT_GE(lower, 0);
    const QByteArray name = list.nameAt(lower).chopped(3).toByteArray() + "Vir";
    list.setValue(name, "changed;");
    EXPECT_EQ(dict::entryLines(list).expressions, naiveExpressions(list));
}

TEST(SetValues, MatchesSettingEachNameInTurn)
{
    // Names that share lines, repeat in other cases and come and go, with
    // values that replace, append and remove, against one setValue at a time.
    std::mt19937 rng(11);
    const QByteArray names[] = {"a", "A", "aDesc", "ADESC", "aSin", "b", "bAnt", "c=d", ""};
    const QByteArray values[] = {"", " ", "x;", "y;z;"};
    for (int round = 0; round < 500; ++round) {
        QByteArray text;
        for (int i = 0, n = int(rng() % 12); i < n; ++i)
            text +=
                names[rng() % 9] + (rng() % 5 ? "=" + values[rng() % 4] : QByteArray()) + "\r\n";
        std::vector<std::pair<QByteArray, QByteArray>> pairs;
        for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k)
            pairs.emplace_back(names[rng() % 9], values[rng() % 4]);
        LineList together;
        together.setText(text);
        together.setValues(pairs);
        LineList oneByOne;
        oneByOne.setText(text);
        for (const auto &[name, value] : pairs)
            oneByOne.setValue(name, value);
        ASSERT_EQ(together.text(), oneByOne.text()) << storetest::visible(text);
    }
}
