/*
 * Checks how a LineList finds lines by name and keeps its answers right while lines change. Tables
 * fix the rules: a name is the text before the first "=", letter case is ignored for Latin and
 * Cyrillic, and the first match from the top wins. Randomized tests apply each change to a
 * LineList and to a NaiveList model, then require the same indexes and values from both. The model
 * must get every change the list gets, in the same order, before the next comparison. Some tests
 * call ensureIndexed or repeat lookups first, so that changes also meet an index already in use.
 */
#include "RandomDictionary.h"
#include "ReferenceModels.h"
#include "StoreTestSupport.h"
#include "store/Cp1251.h"
#include "store/LineList.h"
#include "store/NameIndex.h"
#include "store/Parallel.h"
#include "store/StoreError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>

using storetest::cp;
using storetest::linesOf;
using storetest::listOf;

namespace
{

using Lines = std::vector<QByteArray>;
using storetest::cpLines;

// One text and one lookup in it. The strings are UTF-8 here and pass through cp() in the test, so
// matching is exercised on single Windows-1251 bytes.
struct LookupCase {
    const char *name;
    const char *file; // UTF-8; converted to Windows-1251
    const char *query;
    // Counts from 0 over all lines, those without "=" included; -1 means that no line has the
    // name.
    qsizetype index;
    // Empty for a missing name and also for a line such as "a=", so only index tells the two
    // apart.
    const char *value;
};

void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << c.name;
}

class NameLookup : public testing::TestWithParam<LookupCase>
{
};

} // namespace

TEST_P(NameLookup, FindsTheFirstLineWithTheNameWithoutRegardToCase)
{
    const LookupCase &c = GetParam();
    // A fresh list for each row, on which indexOfName is the first lookup, with no ensureIndexed
    // before it.
    const LineList list = listOf(cp(c.file));
    EXPECT_EQ(list.indexOfName(cp(c.query)), c.index);
    EXPECT_EQ(list.valueOf(cp(c.query)).toByteArray(), cp(c.value));
}

// Windows-1251 has no single distance between the two cases of a letter: А and а are 0x20 apart
// (C0 and E0), Ё and ё 0x10 (A8 and B8), Ў and ў just 1 (A1 and A2), hence a row for each group.
// "[" and "{" are also 0x20 apart without being letters, so a fold that merely set that bit would
// match them wrongly. A query that holds "=" can match nothing, since a name ends before the first
// one.
INSTANTIATE_TEST_SUITE_P(
    Names, NameLookup,
    testing::Values(LookupCase{"SameCase", "x=0\r\nabc=1\r\n", "abc", 1, "1"},
                    LookupCase{"LatinCase", "x=0\r\nabc=1\r\n", "AbC", 1, "1"},
                    LookupCase{"CyrillicCase", "x=0\r\nКот=1\r\n", "кОТ", 1, "1"},
                    LookupCase{"YoCase", "x=0\r\nЁЖ=1\r\n", "ёж", 1, "1"},
                    LookupCase{"ShortUCase", "x=0\r\nўрок=1\r\n", "ЎРОК", 1, "1"},
                    LookupCase{"SerbianUkrainianCase", "x=0\r\nЂЃЉЊЌЋЏЈҐЄЇІЅ=1\r\n",
                               "ђѓљњќћџјґєїіѕ", 1, "1"},
                    LookupCase{"YoIsNotYe", "ёж=1\r\n", "еж", -1, ""},
                    LookupCase{"FirstFromTheTopWins", "ABC=1\r\nabc=2\r\nAbc=3\r\n", "abc", 0, "1"},
                    LookupCase{"LineWithoutEqualsIsSkipped", "abc\r\nABC=2\r\n", "abc", 1, "2"},
                    LookupCase{"OnlyLineWithoutEquals", "abc\r\n", "abc", -1, ""},
                    LookupCase{"NameEndsAtFirstEquals", "a=b=c\r\n", "a", 0, "b=c"},
                    LookupCase{"NameWithEqualsNeverFound", "a=b=c\r\n", "a=b", -1, ""},
                    LookupCase{"NameWithEqualsNeverFoundEither", "a==\r\n", "a=", -1, ""},
                    LookupCase{"NoPartialName", "abc=1\r\n", "ab", -1, ""},
                    LookupCase{"NoLongerName", "ab=1\r\n", "abc", -1, ""},
                    LookupCase{"SpacesBelongToTheName", "abc =1\r\n", "abc", -1, ""},
                    LookupCase{"EmptyNameSkipsLinesWithoutEquals", "abc\r\n\r\n=v\r\n", "", 2, "v"},
                    LookupCase{"EmptyNameAbsent", "abc\r\n\r\n", "", -1, ""},
                    LookupCase{"EmptyValueFound", "a=\r\nA=x\r\n", "a", 0, ""},
                    LookupCase{"NonLettersMustMatch", "a-b=1\r\n", "a_b", -1, ""},
                    LookupCase{"PunctuationIsNotFolded", "[=1\r\n", "{", -1, ""}),
    [](const testing::TestParamInfo<LookupCase> &info) { return std::string(info.param.name); });

TEST(LineListLines, NameAndValueSplitAtTheFirstEquals)
{
    const LineList list = listOf("a=b=c\r\nabc\r\n=\r\n\r\n==\r\nk=\r\n");
    struct Row {
        const char *name;
        const char *value;
        bool hasName;
    };
    // The lines "abc" and "=" both give an empty name and an empty value; hasName alone separates
    // them. In "==" the first sign ends the empty name and the second is the value.
    const Row rows[] = {{"a", "b=c", true}, {"", "", false}, {"", "", true},
                        {"", "", false},    {"", "=", true}, {"k", "", true}};
    // Stops the test on a wrong count, because the loop uses the list's indexes to read rows.
    ASSERT_EQ(list.count(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.nameAt(i).toByteArray(), QByteArray(rows[i].name));
        EXPECT_EQ(list.valueAt(i).toByteArray(), QByteArray(rows[i].value));
        EXPECT_EQ(list.hasName(i), rows[i].hasName);
    }
}

TEST(LineListLines, EachLineEndsWhereItsTerminatorOrTheBytesEnd)
{
    // A line is kept as where it starts: its end is the next CR or LF, the
    // end of the file for a last line without one, and for a changed line
    // the end the list gave it. Every kind side by side, with lookups that
    // would match if a line ran on into the next or past the bytes.
    LineList list = listOf("a=1\r\nb=2\rc=3\nd=\r\r\n\n=e\r\nlast=9");
    list.replace(1, "b=22");
    list.insert(0, "x=0");
    list.append("tail=");
    list.append("");
    const Lines expected = {"x=0", "a=1", "b=22", "c=3", "d=", "", "", "=e", "last=9", "tail=", ""};
    ASSERT_EQ(list.count(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray &line = expected[std::size_t(i)];
        // The expected name and value are cut from the expected line, so the loop checks the
        // accessors against plain text and not against each other.
        const qsizetype eq = line.indexOf('=');
        EXPECT_EQ(list.line(i).toByteArray(), line);
        EXPECT_EQ(list.hasName(i), eq >= 0);
        EXPECT_EQ(list.nameAt(i).toByteArray(), eq < 0 ? QByteArray() : line.first(eq));
        EXPECT_EQ(list.valueAt(i).toByteArray(), eq < 0 ? QByteArray() : line.sliced(eq + 1));
    }
    EXPECT_EQ(list.text(),
              "x=0\r\na=1\r\nb=22\r\nc=3\r\nd=\r\n\r\n\r\n=e\r\nlast=9\r\ntail=\r\n\r\n");
    // The same list serves both passes, so the one without ensureIndexed has to come first.
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed);
        if (indexed)
            list.ensureIndexed();
        EXPECT_EQ(list.indexOfName("last"), 8);
        EXPECT_EQ(list.indexOfName("LAST"), 8);
        EXPECT_EQ(list.indexOfName("last=9"), -1);
        EXPECT_EQ(list.indexOfName("last=9x"), -1);
        EXPECT_EQ(list.indexOfName("d=\r"), -1);
        // The query is the changed line, a line end and the start of some following text. A
        // comparison that read past the end of the line might accept it.
        EXPECT_EQ(list.indexOfName(QByteArrayView("b=22\na", 6)), -1);
        EXPECT_EQ(list.indexOfName("b"), 2);
        EXPECT_EQ(list.indexOfName("tail"), 9);
        EXPECT_EQ(list.indexOfName(""), 7);
        EXPECT_EQ(list.valueOf("c").toByteArray(), "3");
    }
}

struct SetValueCase {
    const char *name;
    const char *before;
    const char *key;
    const char *value;
    // Refers to an array of pointers that lives as long as the table in the test, so a row must
    // not be copied out to outlive it.
    std::initializer_list<const char *> after;
};

TEST(LineListSetValue, ReplacesAppendsOrDeletesTheFirstLine)
{
    // An empty value means delete, and it takes out just the first match: from abc=1, q, ABC=2 the
    // key aBc leaves q, ABC=2, where a later lookup of abc would find the second line. A single
    // space is not empty, so it is stored, as in "w= ". A line without "=" is neither replaced nor
    // deleted, even if its whole text equals the key.
    const SetValueCase cases[] = {
        {"replaces in place, taking the new case",
         "x=0\r\nabc=1\r\ny=2\r\n",
         "ABC",
         "9",
         {"x=0", "ABC=9", "y=2"}},
        {"replaces only the first", "абв=1\r\nАБВ=2\r\n", "Абв", "3", {"Абв=3", "АБВ=2"}},
        {"appends when missing",
         "x=0\r\ny=2\r\n",
         "новое",
         "значение;",
         {"x=0", "y=2", "новое=значение;"}},
        {"a line without = is no match", "abc\r\n", "abc", "1", {"abc", "abc=1"}},
        {"value may hold = and ;", "a=1\r\n", "A", "b=c;d;", {"A=b=c;d;"}},
        {"empty value deletes the first", "abc=1\r\nq\r\nABC=2\r\n", "aBc", "", {"q", "ABC=2"}},
        {"empty value on a missing name does nothing", "x=0\r\n", "abc", "", {"x=0"}},
        {"empty value leaves lines without =", "abc\r\n", "abc", "", {"abc"}},
        {"empty name is a name", "a\r\n=old\r\n", "", "new", {"a", "=new"}},
        {"empty name appended", "a\r\n", "", " ", {"a", "= "}},
        {"empty list gets a line", "", "w", " ", {"w= "}},
    };
    for (const SetValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        LineList list = listOf(cp(c.before));
        list.setValue(cp(c.key), cp(c.value));
        EXPECT_EQ(linesOf(list), cpLines(c.after));
    }
}

TEST(LineListRemove, RemovesTheLineAndRejectsIndexesOutOfBounds)
{
    LineList list = listOf("a=1\r\nb=2\r\nc=3\r\n");
    list.remove(1);
    EXPECT_EQ(linesOf(list), (Lines{"a=1", "c=3"}));
    // c moved up from 2 to 1 when b was taken out, so lookups must give positions in the list as
    // it now stands.
    EXPECT_EQ(list.indexOfName("c"), 1);
    EXPECT_EQ(list.indexOfName("b"), -1);

    struct Bad {
        qsizetype index;
        const char *message;
    };
    // Two lines are left, so 2 is the first index past the end; 5 lies well beyond it and -1
    // before the start.
    for (const Bad &b :
         {Bad{5, "List index out of bounds (5)"}, Bad{2, "List index out of bounds (2)"},
          Bad{-1, "List index out of bounds (-1)"}}) {
        try {
            list.remove(b.index);
            // ADD_FAILURE does not return, so the remaining indexes are still tried and the list
            // is still compared below.
            ADD_FAILURE() << "remove(" << b.index << ") succeeded";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(b.message));
        }
        EXPECT_EQ(linesOf(list), (Lines{"a=1", "c=3"}));
    }

    LineList empty;
    try {
        empty.remove(0);
        ADD_FAILURE() << "remove(0) on an empty list succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (0)"));
    }
}

TEST(LineListRemove, RemoveManyTakesIndexesInAnyOrder)
{
    LineList list = listOf("a=1\r\nb=2\r\nc=3\r\nd=4\r\ne=5\r\n");
    for (int i = 0; i < 60; ++i) // build the index first
        ASSERT_EQ(list.indexOfName("e"), 4);
    // The indexes refer to the list as it was before the call: 3, 0 and 2 take out d, a and c.
    // Removed one after another in this order they would take out d, a and e, because each removal
    // moves the later lines up.
    list.removeMany({3, 0, 2});
    EXPECT_EQ(linesOf(list), (Lines{"b=2", "e=5"}));
    EXPECT_EQ(list.indexOfName("E"), 1);
    EXPECT_EQ(list.indexOfName("a"), -1);
    EXPECT_EQ(list.indexOfName("d"), -1);
    // An empty set of indexes is allowed and changes nothing.
    list.removeMany({});
    EXPECT_EQ(list.count(), 2);
}

TEST(LineListEdit, AppendAndClear)
{
    LineList list = listOf("a=1\r\n");
    list.append(cp("без равенства"));
    list.append("b=2");
    // Empty text still makes a line, which is why text() below ends in two CR LF pairs.
    list.append("");
    EXPECT_EQ(linesOf(list), (Lines{"a=1", cp("без равенства"), "b=2", ""}));
    EXPECT_EQ(list.indexOfName("B"), 2);
    EXPECT_EQ(list.text(), cp("a=1\r\nбез равенства\r\nb=2\r\n\r\n"));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    // A lookup ran before clear(), so this also shows that nothing learned about the old lines
    // survives it.
    EXPECT_EQ(list.indexOfName("a"), -1);
    EXPECT_EQ(list.text(), QByteArray());
}

// ---------------------------------------------------------------------------
// The name index must give exactly what a scan from the top gives, however
// lookups and changes interleave.

namespace
{

// An ASSERT in a helper ends only the helper. After a mismatch the calling test is marked as
// failed but runs on with its next step.
void expectSameLookups(const LineList &list, const storetest::NaiveList &naive,
                       storetest::RandomNames &gen, int times)
{
    for (int k = 0; k < times; ++k) {
        // Each name uses up random numbers, so changing the number of lookups also changes the
        // edits that a test draws afterwards from the same generator.
        const QByteArray q = gen.name();
        ASSERT_EQ(list.indexOfName(q), naive.indexOfName(q)) << "name " << storetest::visible(q);
        ASSERT_EQ(list.valueOf(q).toByteArray(), naive.valueOf(q));
    }
}

// \a count random lines, put into \a naive and returned as a file's text.
QByteArray randomText(storetest::RandomNames &gen, storetest::NaiveList &naive, int count)
{
    // The text is built from the model's own copies, so both sides start from the same bytes. Each
    // line gets its CR LF, without which an empty last line would be lost.
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        naive.lines.push_back(gen.line());
        text += naive.lines.back() + "\r\n";
    }
    return text;
}

} // namespace

TEST(LineListIndex, StaysRightAcrossInterleavedChanges)
{
    storetest::RandomNames gen(20240601);
    storetest::NaiveList naive;
    LineList list;
    list.setText(randomText(gen, naive, 3000));
    ASSERT_EQ(linesOf(list), naive.lines);

    for (int round = 0; round < 200; ++round) {
        // Enough lookups in a row to make any lazily built index worth building.
        expectSameLookups(list, naive, gen, 60);
        // One to three changes between runs of lookups, so an index may have to absorb several
        // before it is asked again.
        const int changes = 1 + gen.below(3);
        for (int c = 0; c < changes; ++c) {
            switch (gen.below(4)) {
            case 0:
            case 1: {
                const QByteArray n = gen.name();
                // About a quarter of the values are empty, which turns setValue into a removal of
                // the first match, or into nothing when the name is absent.
                const QByteArray v = gen.below(4) == 0 ? QByteArray() : QByteArray::number(round);
                list.setValue(n, v);
                naive.setValue(n, v);
                break;
            }
            case 2: {
                // Leaves only the switch; the change is skipped on both sides, so list and model
                // stay in step.
                if (naive.lines.empty())
                    break;
                const int i = gen.below(int(naive.lines.size()));
                list.remove(i);
                naive.lines.erase(naive.lines.begin() + i);
                break;
            }
            case 3: {
                const QByteArray l = gen.line();
                list.append(l);
                naive.lines.push_back(l);
                break;
            }
            }
        }
        // Compares every line after rounds 49, 99, 149 and 199 only. In the rounds between, a
        // wrong line can show only through the lookups.
        if (round % 50 == 49) {
            ASSERT_EQ(linesOf(list), naive.lines);
        }
    }
    ASSERT_EQ(linesOf(list), naive.lines);
    expectSameLookups(list, naive, gen, 200);
}

TEST(LineListIndex, CopiesShareNothingThatEitherChanges)
{
    // A copy (as a snapshot takes) shares the line starts and the index
    // with its original until one changes: every kind of change, on either
    // side, with the index built or not, leaves the other as it was.
    storetest::RandomNames gen(4711);
    storetest::NaiveList naive;
    LineList list;
    list.setText(randomText(gen, naive, 2000));
    // Makes one change on a list and the same one on its model. Kinds 1 and 4 need a line to pick:
    // the original starts with 2000 and loses at most one in each of 40 rounds, so it cannot run
    // empty.
    auto change = [&](LineList &l, storetest::NaiveList &model, int kind) {
        switch (kind) {
        case 0: { // replaced or appended through setValue
            const QByteArray n = gen.name();
            // The value is never empty, so this kind replaces or appends and does not delete.
            l.setValue(n, "v");
            model.setValue(n, "v");
            break;
        }
        case 1: { // removed
            const int i = gen.below(int(model.lines.size()));
            l.remove(i);
            model.lines.erase(model.lines.begin() + i);
            break;
        }
        case 2: { // appended as it stands, which the index takes in
            const QByteArray line = gen.line();
            l.append(line);
            model.lines.push_back(line);
            break;
        }
        case 3: { // put in
            const int i = gen.below(int(model.lines.size()) + 1);
            const QByteArray line = gen.line();
            l.insert(i, line);
            model.lines.insert(model.lines.begin() + i, line);
            break;
        }
        case 4: { // replaced under another name
            const int i = gen.below(int(model.lines.size()));
            const QByteArray line = gen.line();
            l.replace(i, line);
            model.lines[std::size_t(i)] = line;
            break;
        }
        }
    };
    for (int round = 0; round < 40; ++round) {
        if (round % 2 == 0)
            expectSameLookups(list, naive, gen, 40); // the copy shares a built index
        LineList copy = list;
        storetest::NaiveList copyModel = naive;
        const int kind = round % 5;
        // Rounds 0 and 1 of every four change the original, rounds 2 and 3 the copy, while even
        // rounds make extra lookups first. Four such combinations times five kinds of change
        // repeat after 20 rounds, so 40 rounds meet each pairing twice.
        if (round % 4 < 2)
            change(list, naive, kind);
        else
            change(copy, copyModel, kind);
        ASSERT_EQ(linesOf(list), naive.lines) << "round " << round;
        ASSERT_EQ(linesOf(copy), copyModel.lines) << "round " << round;
        expectSameLookups(copy, copyModel, gen, 40);
        expectSameLookups(list, naive, gen, 40);
        // A second change, of another kind, made once both sides have been compared: kind 4 is
        // followed by 1. The original is then checked again, since the copy must not reach it
        // through anything still shared.
        change(copy, copyModel, (kind + 2) % 5);
        ASSERT_EQ(linesOf(list), naive.lines) << "round " << round;
        expectSameLookups(list, naive, gen, 20);
    }
}

TEST(LineListIndex, SingleLookupsBetweenChangesAgreeToo)
{
    // One lookup after every change: the other side of a lazy index.
    storetest::RandomNames gen(7);
    storetest::NaiveList naive;
    LineList list;
    // Starts from an empty list and grows it through setValue alone; about one value in five is
    // empty and so removes a line or does nothing.
    for (int i = 0; i < 2000; ++i) {
        const QByteArray n = gen.name();
        const QByteArray v = gen.below(5) == 0 ? QByteArray() : QByteArray::number(i);
        list.setValue(n, v);
        naive.setValue(n, v);
        const QByteArray q = gen.name();
        ASSERT_EQ(list.indexOfName(q), naive.indexOfName(q)) << "step " << i;
    }
    EXPECT_EQ(linesOf(list), naive.lines);
}

TEST(LineListIndex, IndexNamesPicksByTheFirstLineOfEachName)
{
    storetest::RandomNames gen(99);
    storetest::NaiveList naive;
    LineList list;
    list.setText(randomText(gen, naive, 2000));
    // Taking out the first line moves every other one up, so the indexes returned must be current
    // positions and not those of the loaded text.
    list.remove(0);
    naive.lines.erase(naive.lines.begin());

    // Values are numbers below 1000: pick the names whose first line's value ends in 1.
    const NameIndex::Picked picked =
        list.indexNames([](QByteArrayView value) { return value.endsWith('1'); });
    NameIndex::Lines named;
    NameIndex::Lines unnamed;
    // Walks the lines from the top, so both expected lists are in ascending order and the
    // comparisons below require that order too.
    for (size_t i = 0; i < naive.lines.size(); ++i) {
        // A line is picked by the value of the first line with its name, not by its own. With k=11
        // above K=5 both are picked; with K=5 on top neither is.
        const qsizetype eq = naive.lines[i].indexOf('=');
        if (eq < 0)
            unnamed.push_back(std::uint32_t(i));
        else if (naive.valueOf(naive.lines[i].left(eq)).endsWith('1'))
            named.push_back(std::uint32_t(i));
    }
    EXPECT_EQ(picked.named, named);
    EXPECT_EQ(picked.unnamed, unnamed);
    expectSameLookups(list, naive, gen, 100);
}

TEST(LineListIndex, LoadAndSetTextReplaceWhatTheIndexKnew)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("other.dic"));
    // The names stand in the opposite order to the list below, so an index left over from before
    // the load would give 1 for b and not 0.
    storetest::writeFile(path, "b=new\r\na=new\r\n");

    LineList list = listOf("a=old\r\nb=old\r\n");
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(list.indexOfName("b"), 1);
    list.loadFromFile(path);
    EXPECT_EQ(list.indexOfName("b"), 0);
    EXPECT_EQ(list.indexOfName("a"), 1);
    EXPECT_EQ(list.valueOf("A").toByteArray(), QByteArray("new"));

    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(list.indexOfName("a"), 1);
    // None of the old names remain, so a stale index would show up as a hit for "a".
    list.setText("c=1\r\n");
    EXPECT_EQ(list.indexOfName("a"), -1);
    EXPECT_EQ(list.indexOfName("c"), 0);
}

TEST(LineListIndex, AppendsAcrossTheIndexSizesStayFound)
{
    // Start just below sizes where a table of line indexes has to grow, and
    // append past them with the index in use all along.
    for (int start : {4085, 6545, 16370}) {
        SCOPED_TRACE(start);
        storetest::RandomNames gen{unsigned(start)};
        storetest::NaiveList naive;
        QByteArray text;
        for (int i = 0; i < start; ++i) {
            // Names repeat after 3000 lines: with 4085 lines, n0 to n1084 occur twice. The value
            // is the line's own number, so n5 must be found at 5 and not at 3005.
            naive.lines.push_back("n" + QByteArray::number(i % 3000) + "=" + QByteArray::number(i));
            text += naive.lines.back() + "\r\n";
        }
        LineList list;
        list.setText(text);
        for (int k = 0; k < 40; ++k) {
            QByteArray name;
            switch (gen.below(3)) {
            case 0:
                name = "N" + QByteArray::number(gen.below(3000)); // an existing name, other case
                break;
            case 1:
                name = "new" + QByteArray::number(k);
                break;
            default:
                name = gen.name();
                break;
            }
            // The appended name may already exist, in this case or another. The earlier line must
            // then still be the one found, which the first query below checks.
            const QByteArray line = name + "=" + QByteArray::number(k);
            list.append(line);
            naive.lines.push_back(line);
            for (int q = 0; q < 20; ++q) {
                // The first query asks for the name just appended and the second for a new name in
                // upper case. The rest go from n0 to n3099, of which n3000 and up are not in the
                // starting text, so misses are tested as well as hits.
                const QByteArray query = q == 0   ? name
                                         : q == 1 ? "NEW" + QByteArray::number(gen.below(41))
                                                  : "n" + QByteArray::number(gen.below(3100));
                ASSERT_EQ(list.indexOfName(query), naive.indexOfName(query))
                    << "after " << k + 1 << " appends, name " << query.constData();
            }
        }
        ASSERT_EQ(linesOf(list), naive.lines);
    }
}

TEST(LineListIndex, KeptAcrossLinesPutInAndTakenOutOnOneOrTwoThreads)
{
    // A built index follows lines put in and taken out anywhere, rather than
    // being dropped: names many lines share (in differing case) and names of
    // one line each, whose slots are emptied. After every change each name
    // is found where a plain reading finds it, and the namesake that an
    // edit notes for undo is the one a scan of the list gives.
    struct Shape {
        const char *name;
        // Selects the source of the lines: the generator's own names, or numbered names that
        // mostly occur once.
        bool shared;
    };
    for (const Shape shape : {Shape{"shared names", true}, Shape{"names of their own", false}}) {
        for (const std::size_t threshold :
             {std::numeric_limits<std::size_t>::max(), std::size_t(0)}) {
            SCOPED_TRACE(shape.name);
            SCOPED_TRACE(threshold ? "one thread" : "two threads");
            const parallel::ScopedThreshold threads(threshold);
            storetest::RandomNames gen(shape.shared ? 31 : 32);
            int serial = 0;
            // About one line in ten has no "=", and one in ten takes an upper-case W with a number
            // already used, which may fold to an existing w name. The serial is raised before it
            // serves as a bound, so below() gets at least 1.
            auto line = [&] {
                if (shape.shared)
                    return gen.line();
                const int kind = gen.below(10);
                QByteArray name = "w" + QByteArray::number(serial++);
                if (kind == 0)
                    return name; // no "="
                if (kind == 1)
                    name = "W" + QByteArray::number(gen.below(serial)); // now and then shared
                return name + "=" + QByteArray::number(gen.below(1000));
            };
            storetest::NaiveList naive;
            QByteArray text;
            for (int i = 0; i < 600; ++i) {
                naive.lines.push_back(line());
                text += naive.lines.back() + "\r\n";
            }
            LineList list;
            list.setText(text);
            // Built once before the first change; no later step asks for it again.
            list.ensureIndexed();
            // Empty optional for a line without "=", as against an empty name for "=v". The first
            // kind has no namesake, so -1 is expected for it.
            const auto nameOf = [](const QByteArray &l) {
                const qsizetype eq = l.indexOf('=');
                return eq < 0 ? std::optional<QByteArray>() : std::optional(l.left(eq));
            };
            for (int step = 0; step < 400; ++step) {
                std::vector<LineList::Edit> edits;
                // The recorder belongs to this step alone. recordInto(nullptr) must come before
                // the step ends, or the list would keep a pointer to a destroyed vector.
                list.recordInto(&edits);
                qsizetype expectedNamesake = -1;
                if (gen.below(2) == 0 && !naive.lines.empty()) {
                    const int i = gen.below(int(naive.lines.size()));
                    const std::optional<QByteArray> name = nameOf(naive.lines[std::size_t(i)]);
                    list.remove(i);
                    naive.lines.erase(naive.lines.begin() + i);
                    expectedNamesake = name ? naive.indexOfName(*name) : -1;
                } else {
                    const int i = gen.below(int(naive.lines.size()) + 1);
                    const QByteArray l = line();
                    const std::optional<QByteArray> name = nameOf(l);
                    // For an insertion the namesake is sought beforehand. Putting a=3 on top of
                    // a=1 expects 0, the place of a=1 before it moved down to 1.
                    expectedNamesake = name ? naive.indexOfName(*name) : -1;
                    list.insert(i, l);
                    naive.lines.insert(naive.lines.begin() + i, l);
                }
                list.recordInto(nullptr);
                // One change must leave exactly one record; the check also guards the access to
                // edits[0] that follows.
                ASSERT_EQ(edits.size(), 1u);
                ASSERT_EQ(edits[0].namesake, expectedNamesake) << "step " << step;
                if (step % 20 == 19) {
                    ASSERT_EQ(linesOf(list), naive.lines) << "step " << step;
                }
                for (const QByteArray &l : naive.lines) {
                    if (const std::optional<QByteArray> name = nameOf(l)) {
                        // The list is asked in upper case and the model with the name as written,
                        // so each step also tests case folding in the index. In Qt 6 toUpper()
                        // changes ASCII letters only.
                        ASSERT_EQ(list.indexOfName(name->toUpper()), naive.indexOfName(*name))
                            << "step " << step << " name " << storetest::visible(*name);
                    }
                }
                // A different absent name in each step: a search must still end in a miss after
                // many removals have emptied slots.
                const QByteArray missing = "missing" + QByteArray::number(step);
                ASSERT_EQ(list.indexOfName(missing), -1);
            }
            EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
        }
    }
}
