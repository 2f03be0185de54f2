// The name index on its own, built on one thread or on two, and taking in
// lines appended later until its table would grow too full: each must give
// what a scan from the top gives.

#include "ReferenceModels.h"
#include "StoreTestSupport.h"
#include "store/Cp1251.h"
#include "store/LineList.h"
#include "store/NameIndex.h"
#include "store/Parallel.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace
{

using storetest::scanForName;

/// Some 700 names in random case (more than half the table of the usual
/// size holds), repeated in other cases, with the empty name and lines
/// without "=" among them.
QByteArray mixedLines(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    static const char *const values[] = {"1", "2", " ", ""};
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        QByteArray name = QByteArray(rng() % 2 ? "w" : "W") + QByteArray::number(int(rng() % 700));
        if (rng() % 3 == 0)
            name += rng() % 2 ? "\xE5" : "\xC5"; // е Е
        if (rng() % 50 == 0)
            name.clear();
        text += rng() % 13 == 0 ? name : name + "=" + values[rng() % 4];
        text += "\r\n";
    }
    return text;
}

bool valueIsOne(QByteArrayView value)
{
    return value == "1";
}

// Case-exact, as the pick by name sees the name as it stands.
bool nameEndsInYe(QByteArrayView name)
{
    return name.endsWith("\xE5"); // е
}

struct Mode {
    const char *name;
    std::size_t threshold; // lines from which work takes two threads
};

const Mode kModes[] = {
    {"one thread", std::numeric_limits<std::size_t>::max()},
    {"two threads", 0},
};

} // namespace

TEST(NameIndex, EveryWayOfBuildingAgreesWithAScan)
{
    LineList list = storetest::listOf(mixedLines(3, 900));
    const QByteArray more = mixedLines(4, 300);
    NameIndex::Lines named;
    NameIndex::Lines unnamed;
    NameIndex::Lines endingInYe;
    for (qsizetype i = 0; i < list.count(); ++i) {
        if (list.hasName(i) && nameEndsInYe(list.nameAt(i)))
            endingInYe.push_back(std::uint32_t(i));
        if (!list.hasName(i))
            unnamed.push_back(std::uint32_t(i));
        else if (list.valueAt(scanForName(list, list.nameAt(i))) == "1")
            named.push_back(std::uint32_t(i));
    }
    const LineList reference = list;

    for (const Mode &mode : kModes) {
        SCOPED_TRACE(mode.name);
        parallel::ScopedThreshold threads(mode.threshold);
        list = reference;

        NameIndex index;
        EXPECT_EQ(index.build(list, nullptr).named, NameIndex::Lines());
        const NameIndex::Picked picked = index.build(list, valueIsOne, nameEndsInYe);
        ASSERT_TRUE(index.isBuilt());
        EXPECT_TRUE(storetest::tookForcedPath(threads, mode.threshold));
        EXPECT_EQ(picked.named, named);
        EXPECT_EQ(picked.unnamed, unnamed);
        EXPECT_EQ(picked.byName, endingInYe);
        for (const QByteArray &name : {QByteArray(""), QByteArray("W1"), QByteArray("w1\xC5"),
                                       QByteArray("absent"), QByteArray("w")})
            EXPECT_EQ(index.find(list, name), scanForName(list, name)) << name.constData();

        // Lines appended later are taken in one by one; an index whose table
        // has no room left gives up, and a new build takes everything.
        for (QByteArray line : more.split('\n')) {
            line.chop(line.endsWith('\r') ? 1 : 0);
            if (line.isEmpty())
                continue;
            list.append(line);
            index.add(list, list.count() - 1);
        }
        if (!index.isBuilt())
            index.build(list);
        for (qsizetype i = 0; i < list.count(); ++i) {
            if (!list.hasName(i))
                continue;
            ASSERT_EQ(index.find(list, list.nameAt(i)), scanForName(list, list.nameAt(i)))
                << "line " << i << " " << storetest::visible(list.line(i));
        }
    }
}

TEST(NameIndex, AFullTableGivesUpAndTheNextBuildTakesEverything)
{
    // A table built for ten lines leaves room for a few appended ones, and
    // takes no more than five sixths of its slots; the lines appended beyond
    // that make it give up.
    QByteArray text;
    for (int i = 0; i < 10; ++i)
        text += "n" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    LineList list = storetest::listOf(text);
    NameIndex index;
    index.build(list);
    list.append("N7=again");
    index.add(list, list.count() - 1);
    ASSERT_TRUE(index.isBuilt());
    EXPECT_EQ(index.find(list, "n7"), 7);
    EXPECT_EQ(index.find(list, "n10"), -1);
    for (int i = 10; i < 60 && index.isBuilt(); ++i) {
        list.append("n" + QByteArray::number(i) + "=" + QByteArray::number(i));
        index.add(list, list.count() - 1);
        if (index.isBuilt()) {
            EXPECT_EQ(index.find(list, "N" + QByteArray::number(i)), list.count() - 1);
        }
    }
    ASSERT_FALSE(index.isBuilt());
    index.build(list);
    for (qsizetype i = 0; i < list.count(); ++i)
        EXPECT_EQ(index.find(list, list.nameAt(i)), i == 10 ? 7 : i) << i;
    index.invalidate();
    EXPECT_FALSE(index.isBuilt());

    // A big table keeps room for a sixty-fourth more lines than it was built
    // for: the words a user adds after opening a big dictionary never make
    // the next lookup build it all again.
    QByteArray many;
    for (int i = 0; i < 64 * 200; ++i)
        many += "m" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    LineList big = storetest::listOf(many);
    index.build(big);
    for (int i = 0; i < 200; ++i) {
        big.append("added" + QByteArray::number(i) + "= ");
        index.add(big, big.count() - 1);
        ASSERT_TRUE(index.isBuilt()) << "after " << i + 1 << " added lines";
    }
    EXPECT_EQ(index.find(big, "ADDED199"), big.count() - 1);
}

// A UTF-8 list whose names fold to other lengths in bytes («ẞ» to «ß», the
// Kelvin sign to «k») and to one another («ς» and «Σ» to «σ»).
QByteArray mixedUtf8Lines(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    static const char *const letters[] = {"k",      "K",      "\u212A", "\u00DF", "\u1E9E",
                                          "\u03C3", "\u03A3", "\u03C2", "\u0435", "\u0415"};
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        QByteArray name = QByteArray::number(int(rng() % 300));
        for (int k = int(rng() % 3); k >= 0; --k)
            name += QString::fromUtf8(letters[rng() % 10]).toUtf8();
        text += rng() % 13 == 0 ? name : name + "= ";
        text += "\r\n";
    }
    return text;
}

// A big batch is looked up in the table's order, a small one a block at a
// time: both must find what one lookup finds, lines appended after the
// build among them, as must names that hold an "=" or run on into the next
// line, which are no line's.
TEST(NameIndex, ABatchInTheTablesOrderFindsWhatLookupsOneByOneFind)
{
    const struct {
        const char *name;
        QByteArray text;
        QByteArray appended;
    } cases[] = {
        {"Windows-1251", mixedLines(5, 900), "W1\xC5=1"},
        {"UTF-8", mixedUtf8Lines(6, 900), "1\xE1\xBA\x9E= "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineList list = storetest::listOf(c.text);
        NameIndex index;
        index.build(list);
        list.append(c.appended);
        index.add(list, list.count() - 1);
        ASSERT_TRUE(index.isBuilt());
        std::vector<QByteArray> held;
        for (qsizetype i = 0; i < list.count(); ++i) {
            held.push_back(list.nameAt(i).toByteArray());
            held.push_back(list.nameAt(i).toByteArray().toUpper());
            held.push_back(list.nameAt(i).toByteArray() + "?");
            held.push_back(list.line(i).toByteArray());
            if (i + 1 < list.count())
                held.push_back(list.line(i).toByteArray() + "\r\n" +
                               list.nameAt(i + 1).toByteArray());
        }
        const std::vector<QByteArrayView> names(held.begin(), held.end());
        ASSERT_TRUE(index.isSweptBatch(names.size()));
        ASSERT_FALSE(index.isSweptBatch(1));
        std::vector<qsizetype> together(names.size());
        index.findMany(list, names.data(), names.size(), together.data());
        for (std::size_t k = 0; k < names.size(); ++k) {
            qsizetype alone = -2;
            index.findMany(list, &names[k], 1, &alone);
            const qsizetype expected = index.find(list, names[k]);
            ASSERT_EQ(alone, expected) << storetest::visible(names[k]);
            ASSERT_EQ(together[k], expected) << storetest::visible(names[k]);
        }
    }
}
