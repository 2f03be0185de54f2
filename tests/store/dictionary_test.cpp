/*
 * Tests the functions that find, list, write and delete the words and expressions of a dictionary
 * held as a list of text lines. A word is a line «name= » with optional lines whose names add
 * Desc, Sin or Ant; an expression is one line whose name ends in Vir; lists are stored with a
 * semicolon after each item. Most tests turn a short file text into a LineList, run one function
 * and compare the resulting lines, or the facts carried by the refusal. Lookups ignore case and
 * take the first line of a name. Since a word plus a suffix can spell another entry's name, many
 * cases check that one entry leaves another's line alone.
 */
#include "StoreTestSupport.h"
#include "store/Dictionary.h"
#include "store/LineList.h"
#include "store/StoreError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using storetest::cp;
using storetest::linesOf;
using storetest::listOf;

namespace
{

using Lines = std::vector<QByteArray>;

// Converts expected items in the same way as the file texts, so both sides of a comparison are in
// the dictionary's own bytes.
dict::Items items(std::initializer_list<const char *> utf8)
{
    return storetest::cpEach<dict::Items>(utf8);
}

using storetest::cpLines;

} // namespace

// --- list values -----------------------------------------------------------

TEST(DictEncodeList, EachItemFollowedBySemicolon)
{
    struct Case {
        std::initializer_list<const char *> items;
        const char *value;
    };
    // No items and one empty item differ: the first gives an empty value, the second a lone
    // semicolon. A semicolon inside an item is not escaped, so the single item «a;b» is stored
    // just like the two items «a» and «b».
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a;"},
        {{"a", "b"}, "a;b;"},
        {{""}, ";"},
        {{"", ""}, ";;"},
        {{"a", "", "b"}, "a;;b;"},
        {{"a;b"}, "a;b;"},
        {{"здание", "жилище"}, "здание;жилище;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dict::encodeList(items(c.items)), cp(c.value)) << c.value;
}

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique among the values and made of letters
    // and digits.
    const char *name;
    const char *value;
    std::vector<const char *> items;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure; without it the
// struct would be shown as raw bytes.
static void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DictDecodeList : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DictDecodeList, SplitsTheValueIntoItems)
{
    const DecodeCase &c = GetParam();
    dict::Items expected;
    for (const char *s : c.items)
        expected.push_back(cp(s));
    EXPECT_EQ(dict::decodeList(cp(c.value)), expected);
}

// One rule fits all these cases: an item is taken while more than one character is left, and a
// single leftover character is dropped. So «a;;» gives «a» and stops at the last «;», «a;b» loses
// its «b», but «ab;cd» keeps «cd». The rule also turns the one-space value of a word line into an
// empty list.
INSTANTIATE_TEST_SUITE_P(
    Values, DictDecodeList,
    testing::Values(DecodeCase{"TwoItems", "a;b;", {"a", "b"}},
                    DecodeCase{"FinalEmptyItemDropped", "a;;", {"a"}},
                    DecodeCase{"LoneSemicolonIsNothing", ";", {}},
                    DecodeCase{"TwoSemicolonsOneEmptyItem", ";;", {""}},
                    DecodeCase{"ThreeSemicolonsTwoEmptyItems", ";;;", {"", ""}},
                    DecodeCase{"LeadingEmptyItemSurvives", ";a;", {"", "a"}},
                    DecodeCase{"InnerEmptyItemSurvives", "a;;b;", {"a", "", "b"}},
                    DecodeCase{"SingleLastCharacterDropped", "a;b", {"a"}},
                    DecodeCase{"LongerRemainderIsLastItem", "ab;cd", {"ab", "cd"}},
                    DecodeCase{"NoSemicolonAtAll", "abc", {"abc"}},
                    DecodeCase{"SingleCharacter", "a", {}},
                    DecodeCase{"WordValueOneSpace", " ", {}}, DecodeCase{"Empty", "", {}},
                    DecodeCase{"EqualsInsideItems", "a=b;=;", {"a=b", "="}},
                    DecodeCase{"Cyrillic", "первое;;второе;", {"первое", "", "второе"}}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

TEST(DictDecodeList, DecodesWhatEncodeWrites)
{
    // None of these lists ends in an empty item, as such a list does not come back whole: {"a",
    // ""} is written as «a;;» and read as {"a"}.
    const dict::Items lists[] = {items({"a"}), items({"", "a"}), items({"x", "", "y"}),
                                 items({"здание", "жилище"}), items({"", "", "z"})};
    for (const dict::Items &l : lists)
        EXPECT_EQ(dict::decodeList(dict::encodeList(l)), l);
}

// --- which lines are words and expressions ---------------------------------

struct LineKindCase {
    const char *name;
    const char *file;
    // One flag for each line of the file, in order: whether that line is listed as a word.
    std::vector<bool> words;
};

// A line is listed when the first line of its name, in any case, has exactly one space as its
// value; its own value does not matter. That is why «ABC=x» after «abc= » is listed, while «abc= »
// after «ABC=x» is not.
TEST(DictIsWord, TheFirstLineOfTheNameDecides)
{
    // The name ends at the first «=», so «a=b= » has the name «a» and the value «b= ». A line
    // without «=» goes under the empty name but does not decide for it: in "xyz", "= ", "" the
    // second line decides, and all three are listed.
    const LineKindCase cases[] = {
        {"word line", "abc= \r\n", {true}},
        {"first of two names is a word line: both words",
         "abc= \r\nx=1\r\nABC=x\r\n",
         {true, false, true}},
        {"first of two names is no word line: neither", "ABC=x\r\nabc= \r\n", {false, false}},
        {"two spaces", "a=  \r\n", {false}},
        {"no value", "a=\r\n", {false}},
        {"space and more", "a= x\r\n", {false}},
        {"tab", "a=\t\r\n", {false}},
        {"suffix lines are no words", "дом= \r\nдомDesc=здание;\r\n", {true, false}},
        {"Cyrillic case", "ЁЖ= \r\nёж=1;\r\n", {true, true}},
        {"name cut at =", "a=b= \r\n", {false}},
        {"name cut at = under a word line", "a= \r\na=b= \r\n", {true, true}},
        {"line without = alone", "xyz\r\n\r\n", {false, false}},
        {"empty word lists lines without =", "xyz\r\n= \r\n\r\n", {true, true, true}},
        {"empty name with another value", "=x\r\nxyz\r\n= \r\n", {false, false, false}},
    };
    for (const LineKindCase &c : cases) {
        SCOPED_TRACE(c.name);
        const LineList list = listOf(cp(c.file));
        // Fatal, since a flag is read below for each line and a wrong count would read past the
        // vector.
        ASSERT_EQ(list.count(), qsizetype(c.words.size()));
        NameIndex::Lines expected;
        for (qsizetype i = 0; i < list.count(); ++i) {
            // Turns the flags into line numbers, the form in which entryLines reports words.
            if (c.words[size_t(i)])
                expected.push_back(std::uint32_t(i));
        }
        EXPECT_EQ(dict::entryLines(list).words, expected);
    }
}

TEST(DictExpressionOf, CaseExactVirSuffix)
{
    struct Row {
        const char *line;
        // No value means that the line is not an expression line. An empty string is something
        // else: the expression with the empty name, from a line named just «Vir».
        std::optional<const char *> expression;
    };
    // Only the end of the name counts, in this exact case; the value plays no part. «x=Vir» has
    // the name «x», and «VirVir» loses one suffix and leaves «Vir».
    const Row rows[] = {
        {"xVir=a;", "x"},
        {"оборотVir=пояснение;", "оборот"},
        {"Vir=a;", ""},
        {"VirVir=a;", "Vir"},
        {"xVIR=a;", std::nullopt},
        {"xvir=a;", std::nullopt},
        {"Vi=a;", std::nullopt},
        {"ir=a;", std::nullopt},
        {"=a;", std::nullopt},
        {"xVir= ", "x"}, // the word «xVir» is also the expression «x»
        {"xVir=", "x"},
        {"Virx=a;", std::nullopt},
        {"x=Vir", std::nullopt},
        {"xVir", std::nullopt}, // no "=": its name is empty
        {"a b Vir=1;", "a b "},
    };
    // All rows go into a single list, so row i is line i. Many share a name when case is ignored,
    // and yet each line is judged by itself, unlike the word rule, where the first line of a name
    // decides.
    QByteArray text;
    for (const Row &r : rows)
        text += cp(r.line) + "\r\n";
    const LineList list = listOf(text);
    ASSERT_EQ(list.count(), qsizetype(std::size(rows)));

    NameIndex::Lines expected;
    for (qsizetype i = 0; i < list.count(); ++i) {
        const Row &r = rows[i];
        const std::optional<QByteArrayView> got = dict::expressionOf(list, i);
        ASSERT_EQ(got.has_value(), r.expression.has_value()) << r.line;
        if (got) {
            EXPECT_EQ(got->toByteArray(), cp(*r.expression)) << r.line;
            // Collected from the answers for single lines, so that the check after the loop ties
            // entryLines to expressionOf: they must agree on every row.
            expected.push_back(std::uint32_t(i));
        }
    }
    EXPECT_EQ(dict::entryLines(list).expressions, expected);
}

TEST(DictLines, WordVirIsListedAsWordAndAsExpression)
{
    const LineList list = listOf("xVir= \r\nxVirDesc=m;\r\nyVir=e;\r\n");
    EXPECT_EQ(dict::entryLines(list).words, (NameIndex::Lines{0}));
    EXPECT_EQ(dict::entryLines(list).expressions, (NameIndex::Lines{0, 2}));
}

// --- reading entries -------------------------------------------------------

TEST(DictFind, WordListsByNameWithoutRegardToCase)
{
    const LineList list =
        listOf(cp("x=1\r\nдом= \r\nдомDesc=здание;жилище;\r\nдомAnt=улица;\r\nДОМSIN=;;\r\n"));
    const dict::WordEntry e = dict::findWord(list, cp("ДОМ"));
    EXPECT_EQ(e.meaning, items({"здание", "жилище"}));
    // The value «;;» is one empty item, not an absent list.
    EXPECT_EQ(e.synonyms, items({""}));
    EXPECT_EQ(e.antonyms, items({"улица"}));

    // A word that is not there gives three empty lists and no error, so this result alone does not
    // tell a missing word from one without lists.
    const dict::WordEntry missing = dict::findWord(list, cp("кот"));
    EXPECT_TRUE(missing.meaning.isEmpty());
    EXPECT_TRUE(missing.synonyms.isEmpty());
    EXPECT_TRUE(missing.antonyms.isEmpty());
}

TEST(DictFind, FirstLineOfTheNameWins)
{
    // Reading ignores the case of the suffix, so «xVIR» is found here although expressionOf does
    // not count it as an expression. The later lines with the usual spelling are not reached.
    const LineList list = listOf("xVIR=a;\r\nxVir=b;\r\nwDESC=1;\r\nwDesc=2;\r\n");
    EXPECT_EQ(dict::findExpression(list, "x"), items({"a"}));
    EXPECT_EQ(dict::findWord(list, "w").meaning, items({"1"}));
    EXPECT_TRUE(dict::findExpression(list, "y").isEmpty());
    // The empty expression would need a line named «Vir»; its absence gives an empty list like any
    // other missing name.
    EXPECT_TRUE(dict::findExpression(list, "").isEmpty());
}

TEST(DictFind, StoredExpressionIsTheLineAWriteWouldChange)
{
    // What an edit shows: the first line named for the expression in any
    // case, with its own spelling, or nothing once no line is.
    const LineList list = listOf(cp("ДОМVir=a;b;\r\nдомVir=c;\r\nxVir= \r\nVir=e;\r\n"));
    const auto house = dict::storedExpression(list, cp("дом"));
    ASSERT_TRUE(house);
    EXPECT_EQ(house->expression, cp("ДОМ"));
    EXPECT_EQ(house->explanation, items({"a", "b"}));
    // Found through «xVir= », which is also a word line. Its value, one space, decodes to no
    // items, so the entry is present with an empty explanation.
    const auto word = dict::storedExpression(list, "X");
    ASSERT_TRUE(word);
    EXPECT_EQ(word->expression, "x");
    EXPECT_TRUE(word->explanation.isEmpty());
    const auto empty = dict::storedExpression(list, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->explanation, items({"e"}));
    EXPECT_FALSE(dict::storedExpression(list, cp("кот")));
    // The whole name must match: «xV» would need a line named «xVVir», and a name that merely
    // begins with it does not do.
    EXPECT_FALSE(dict::storedExpression(list, "xV"));
}

TEST(DictFind, EmptyNamesAreOrdinaryNames)
{
    // With the empty word the suffix lines are named just «Desc» and «Vir», and they are found by
    // the same rule as any other.
    const LineList list = listOf("= \r\nDesc=m;\r\nVir=e;f;\r\n");
    EXPECT_EQ(dict::findWord(list, "").meaning, items({"m"}));
    EXPECT_EQ(dict::findExpression(list, ""), items({"e", "f"}));
}

// --- writing entries -------------------------------------------------------

struct WriteWordCase {
    const char *name;
    // The starting text has its line ends, while the expected result lists lines without them.
    const char *before;
    const char *word;
    std::initializer_list<const char *> meaning, synonyms, antonyms;
    std::initializer_list<const char *> after;
};

// Each of the word's four lines is treated by itself: the first line of that name is rewritten
// where it stands, a missing one is added at the end, and a list's line is removed once the list
// is empty. As the name is written anew, it takes the spelling of the word passed in.
TEST(DictWriteWord, RewritesInPlaceAppendsAndRemoves)
{
    // In the third case «ДОМ= » and «домdesc» change in place, «домSIN» goes because there are no
    // synonyms, and «ДомAnt» is new and so comes after the unrelated «z=2». The lines of one word
    // therefore need not stand together. With duplicate lines only the first changes, which can
    // leave «W= » twice.
    const WriteWordCase cases[] = {
        {"new word: word line then its non-empty lists",
         "x=1\r\n",
         "дом",
         {"здание", "жилище"},
         {},
         {"улица"},
         {"x=1", "дом= ", "домDesc=здание;жилище;", "домAnt=улица;"}},
        {"only synonyms", "", "a", {}, {"s1", "s2"}, {}, {"a= ", "aSin=s1;s2;"}},
        {"existing word in other case: in place, new case, lacking list appended, emptied "
         "removed",
         "q=1\r\nДОМ= \r\nдомdesc=старое;\r\nдомSIN=s;\r\nz=2\r\n",
         "Дом",
         {"новое"},
         {},
         {"a"},
         {"q=1", "Дом= ", "ДомDesc=новое;", "z=2", "ДомAnt=a;"}},
        {"emptied synonyms only lose their line",
         "w= \r\nwDesc=m;\r\nwSin=s;\r\nwAnt=a;\r\n",
         "w",
         {"m"},
         {},
         {"a"},
         {"w= ", "wDesc=m;", "wAnt=a;"}},
        {"an emptied list leaves another word's line alone",
         "assistant= \r\n",
         "assist",
         {"помогать"},
         {},
         {},
         {"assistant= ", "assist= ", "assistDesc=помогать;"}},
        {"empty items kept, line breaks none",
         "",
         "w",
         {"a", "", "b"},
         {""},
         {},
         {"w= ", "wDesc=a;;b;", "wSin=;"}},
        {"the empty word",
         "x\r\n",
         "",
         {"m"},
         {"s"},
         {"a"},
         {"x", "= ", "Desc=m;", "Sin=s;", "Ant=a;"}},
        {"first of duplicate lines rewritten",
         "w= \r\nW= \r\nwAnt=a;\r\nWANT=b;\r\n",
         "W",
         {},
         {},
         {"c"},
         {"W= ", "W= ", "WAnt=c;", "WANT=b;"}},
        {"an = in the word cuts the name: appended, never found",
         "a=b= \r\n",
         "a=b",
         {},
         {},
         {},
         {"a=b= ", "a=b= "}},
    };
    for (const WriteWordCase &c : cases) {
        SCOPED_TRACE(c.name);
        LineList list = listOf(cp(c.before));
        dict::writeWord(list, cp(c.word), items(c.meaning), items(c.synonyms), items(c.antonyms));
        EXPECT_EQ(linesOf(list), cpLines(c.after));
    }
}

// Names are compared without regard to case, so «assist» with Ant meets the word «assistant».
// Rewriting that line would destroy the other entry, so the whole write is refused. The unchanged
// text at the end shows that the parts without a conflict are not written either.
TEST(DictWriteWord, RefusesALineOfAnotherKindNamingBothEntriesAndChangesNothing)
{
    struct Case {
        const char *name;
        const char *before;
        const char *word;
        std::initializer_list<const char *> meaning, synonyms, antonyms;
        // The refusal: the part written, its name, the line that has that
        // name, and whose line it is.
        dict::Field field;
        // `taken` is the name as the write would spell it, from the word passed in; `line` is the
        // name as it stands in the list. They may differ in case, as in «ДомSin» and «домSin».
        const char *taken, *line;
        dict::Field ownerField;
        const char *owner;
    };
    // The conflict is tried from both sides: a suffix line over a word line, and a word line over
    // a suffix line. In the last case «abc=x» is neither a word line nor a line with a suffix, so
    // it has no owner, but it is not overwritten either.
    const Case cases[] = {
        {"antonyms of «assist» over the word «assistant»",
         "assistant= \r\nassistantDesc=помощник;\r\nten= \r\ntenAnt=one;\r\n",
         "assist",
         {"помогать"},
         {},
         {"hinder"},
         dict::Field::Antonyms,
         "assistAnt",
         "assistant",
         dict::Field::Word,
         "assistant"},
        {"the word «tenant» over the antonyms of «ten»",
         "assistant= \r\nassistantDesc=помощник;\r\nten= \r\ntenAnt=one;\r\n",
         "tenant",
         {"жилец"},
         {},
         {},
         dict::Field::Word,
         "tenant",
         "tenAnt",
         dict::Field::Antonyms,
         "ten"},
        {"synonyms of «дом» over the word «домSin»",
         "домSin= \r\n",
         "Дом",
         {},
         {"хата"},
         {},
         dict::Field::Synonyms,
         "ДомSin",
         "домSin",
         dict::Field::Word,
         "домSin"},
        {"the word «домSIN» over the synonyms of «дом»",
         "дом= \r\nдомSin=хата;\r\n",
         "домSIN",
         {"изба"},
         {},
         {},
         dict::Field::Word,
         "домSIN",
         "домSin",
         dict::Field::Synonyms,
         "дом"},
        {"a word over a line that is no entry's",
         "abc=x\r\n",
         "abc",
         {},
         {},
         {},
         dict::Field::Word,
         "abc",
         "abc",
         dict::Field::None,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = cp(c.before);
        LineList list = listOf(before);
        try {
            dict::writeWord(list, cp(c.word), items(c.meaning), items(c.synonyms),
                            items(c.antonyms));
            ADD_FAILURE() << "written";
        } catch (const StoreError &e) {
            // Gives null when the error carries other facts, so the fatal check stops the test
            // before the fields are read.
            const auto *taken = e.factsAs<failure::NameTaken>();
            ASSERT_TRUE(taken) << e.what();
            EXPECT_EQ(taken->field, c.field);
            EXPECT_EQ(taken->entry, cp(c.word));
            EXPECT_EQ(taken->name, cp(c.taken));
            EXPECT_EQ(taken->line, cp(c.line));
            EXPECT_EQ(taken->ownerField, c.ownerField);
            EXPECT_EQ(taken->owner, cp(c.owner));
        }
        EXPECT_EQ(list.text(), before);
    }
}

TEST(DictWriteWord, WrittenWordIsListedAndReadsBack)
{
    LineList list = listOf("x=1\r\n");
    dict::writeWord(list, cp("Ёжик"), items({"зверёк", ""}), items({}), items({"волк"}));
    const auto words = dict::entryLines(list).words;
    // «x=1» is no word line, so the new word is the only one listed; the check is fatal because
    // the next line reads the first element.
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(list.nameAt(words[0]).toByteArray(), cp("Ёжик"));
    // Looked up with the case of every letter swapped, «Ё» among them, which lies outside the main
    // run of Cyrillic letters and is easily missed by case folding.
    const dict::WordEntry e = dict::findWord(list, cp("ёЖИК"));
    EXPECT_EQ(e.meaning, items({"зверёк"})); // the final empty item is not shown
    EXPECT_TRUE(e.synonyms.isEmpty());
    EXPECT_EQ(e.antonyms, items({"волк"}));
}

// The explanation decides what happens: with items the line is replaced or added, with none it is
// removed. A list of one empty item is not empty and is stored as «eVir=;».
TEST(DictWriteExpression, AddsReplacesAndRemoves)
{
    struct Case {
        const char *name;
        const char *before;
        const char *expression;
        std::initializer_list<const char *> explanation;
        std::initializer_list<const char *> after;
    };
    // When the explanation is empty and the name belongs to the word «xVir», the call neither
    // removes that line nor throws. Only an attempt to store something there is refused, as the
    // next test shows.
    const Case cases[] = {
        {"new: appended",
         "a= \r\n",
         "с миру по нитке",
         {"помалу", "соберётся"},
         {"a= ", "с миру по ниткеVir=помалу;соберётся;"}},
        {"existing in other case: replaced in place with the new case",
         "XVIR=старое;\r\nz=1\r\n",
         "x",
         {"новое"},
         {"xVir=новое;", "z=1"}},
        {"empty explanation removes", "xVir=a;\r\nz=1\r\n", "X", {}, {"z=1"}},
        {"empty explanation of a missing one stores nothing", "z=1\r\n", "x", {}, {"z=1"}},
        {"acts on the first of lines differing in case",
         "xVIR=a;\r\nxVir=b;\r\n",
         "x",
         {"c"},
         {"xVir=c;", "xVir=b;"}},
        {"an empty one leaves the word «xVir» alone",
         "xVir= \r\nxVirDesc=m;\r\n",
         "x",
         {},
         {"xVir= ", "xVirDesc=m;"}},
        {"one empty line is stored", "", "e", {""}, {"eVir=;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineList list = listOf(cp(c.before));
        dict::writeExpression(list, cp(c.expression), items(c.explanation));
        EXPECT_EQ(linesOf(list), cpLines(c.after));
    }
}

TEST(DictWriteExpression, RefusesToOverwriteTheWordLineOfAWordEndingInVir)
{
    const QByteArray before = cp("xVir= \r\nxVirDesc=смысл;\r\n");
    LineList list = listOf(before);
    try {
        // «X» with Vir matches «xVir= », the word line of another entry. Replacing it would leave
        // the line xVirDesc without its word.
        dict::writeExpression(list, cp("X"), items({"смысл"}));
        ADD_FAILURE() << "written";
    } catch (const StoreError &e) {
        const auto *taken = e.factsAs<failure::NameTaken>();
        ASSERT_TRUE(taken) << e.what();
        EXPECT_EQ(taken->field, dict::Field::Explanation);
        // The entry is reported as the caller spelled it, the owner as the file does, so a message
        // can name both as the user knows them.
        EXPECT_EQ(taken->entry, "X");
        EXPECT_EQ(taken->ownerField, dict::Field::Word);
        EXPECT_EQ(taken->owner, "xVir");
    }
    EXPECT_EQ(list.text(), before);
}

// --- deleting entries ------------------------------------------------------

TEST(DictDeleteWord, RemovesTheFirstLineOfEachNamePresent)
{
    struct Case {
        const char *name;
        const char *before;
        const char *word;
        std::initializer_list<const char *> after;
    };
    // A line is removed only if its value fits the part sought. Deleting «abc» also looks for
    // «abcDesc», but the value of that line is one space, so it is the word «abcDesc» and stays.
    // In the same way «tenant» loses tenantDesc while «tenAnt=one;» stays. A line without «=» has
    // no name of its own, so the bare «abc» stays too.
    const Case cases[] = {
        {"all four, any case, others stay",
         "a=1\r\nДОМ= \r\nb=2\r\nдомDESC=m;\r\nдомsin=s;\r\nдомAnt=x;\r\nc=3\r\n",
         "Дом",
         {"a=1", "b=2", "c=3"}},
        {"only those present", "w= \r\nx=1\r\nwAnt=a;\r\n", "W", {"x=1"}},
        {"only the first line of each name",
         "w= \r\nW= \r\nwSin=1;\r\nwSIN=2;\r\n",
         "w",
         {"W= ", "wSIN=2;"}},
        {"«abc» leaves the word «abcDesc» alone",
         "abcDesc= \r\nabcDescDesc=m;\r\n",
         "abc",
         {"abcDesc= ", "abcDescDesc=m;"}},
        {"«assist» leaves the word «assistant»",
         "assistant= \r\nassistantDesc=помощник;\r\nassist= \r\nassistDesc=помогать;\r\n",
         "assist",
         {"assistant= ", "assistantDesc=помощник;"}},
        {"«tenant» leaves the antonyms of «ten»",
         "ten= \r\ntenAnt=one;\r\ntenantDesc=жилец;\r\n",
         "tenant",
         {"ten= ", "tenAnt=one;"}},
        {"nothing present: nothing removed", "x=1\r\nabc\r\n", "abc", {"x=1", "abc"}},
        {"lines without = are not names", "abc\r\nabc= \r\n", "abc", {"abc"}},
        {"the empty word", "x\r\n= \r\nDesc=m;\r\ny\r\n", "", {"x", "y"}},
        {"expression lines stay", "w= \r\nwVir=e;\r\n", "w", {"wVir=e;"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineList list = listOf(cp(c.before));
        dict::deleteWord(list, cp(c.word));
        EXPECT_EQ(linesOf(list), cpLines(c.after));
    }
}

// Only one line goes in a call, so a second line of the same name in another case comes to light
// after the delete. A missing expression changes nothing and raises no error.
TEST(DictDeleteExpression, RemovesTheFirstVirLine)
{
    struct Case {
        const char *name;
        const char *before;
        const char *expression;
        std::initializer_list<const char *> after;
    };
    // A word line such as «xVir= » is not taken for the expression «x» here, although
    // storedExpression does report it.
    const Case cases[] = {
        {"present", "a=1\r\nxVir=e;\r\nb=2\r\n", "x", {"a=1", "b=2"}},
        {"first of two in other case", "xVIR=a;\r\nxVir=b;\r\n", "x", {"xVir=b;"}},
        {"missing", "a=1\r\n", "x", {"a=1"}},
        {"the word «xVir» keeps its word line",
         "xVir= \r\nxVirSin=s;\r\n",
         "X",
         {"xVir= ", "xVirSin=s;"}},
        {"the empty expression", "Vir=a;\r\n", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineList list = listOf(cp(c.before));
        dict::deleteExpression(list, cp(c.expression));
        EXPECT_EQ(linesOf(list), cpLines(c.after));
    }
}

// --- sizes -----------------------------------------------------------------

TEST(DictLongEntries, NamesAndValuesBeyond4095CharactersWork)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.dic"));

    const QByteArray word = cp("д").repeated(3000) + QByteArray("x").repeated(3000); // 6000
    // The same word in upper case in both scripts, so that the lookups must fold all 6000
    // characters to match.
    const QByteArray upper = cp("Д").repeated(3000) + QByteArray("X").repeated(3000);
    const QByteArray item = cp("значение").repeated(1000); // 8000
    // More than 65,535 characters, so a length kept in 16 bits would not hold it.
    const QByteArray expression = QByteArray("e").repeated(70000);

    LineList list = listOf("a=1\r\n");
    dict::writeWord(list, word, {item, "b"}, {}, {item});
    dict::writeExpression(list, expression, {item});
    list.saveToFile(path);

    LineList loaded;
    loaded.loadFromFile(path);
    ASSERT_EQ(loaded.count(), 5);
    EXPECT_EQ(loaded.nameAt(1).size(), word.size());
    EXPECT_EQ(dict::entryLines(loaded).words, (NameIndex::Lines{1}));
    const dict::WordEntry e = dict::findWord(loaded, upper);
    EXPECT_EQ(e.meaning, (dict::Items{item, "b"}));
    EXPECT_EQ(e.antonyms, (dict::Items{item}));
    const auto expr = dict::expressionOf(loaded, 4);
    ASSERT_TRUE(expr.has_value());
    EXPECT_EQ(expr->toByteArray(), expression);
    EXPECT_EQ(dict::findExpression(loaded, expression.toUpper()), (dict::Items{item}));

    dict::deleteWord(loaded, upper);
    // The delete takes out the word's three lines; «a=1» and the expression remain.
    EXPECT_EQ(loaded.count(), 2);
}
