// Storing an entry a dialog was filled with: the three-way merge per field,
// and what writing an edited word or expression does to the lines of a file
// that another program changed meanwhile.

#include "StoreTestSupport.h"
#include "store/EntryEdit.h"

#include <gtest/gtest.h>

#include <optional>

using storetest::cp;
using storetest::listOf;
using storetest::visible;

namespace
{

// Turns UTF-8 literals into the file's encoding, since the functions tested here compare and store
// bytes, not Unicode text.
dict::Items items(std::initializer_list<const char *> utf8)
{
    return storetest::cpEach<dict::Items>(utf8);
}

TEST(MergeFields, EachFieldTakesTheSideThatChangedIt)
{
    const dict::Items a = items({"a"});
    const dict::Items b = items({"b"});
    const dict::Items c = items({"c"});
    const dict::Items none;
    // base is what the dialog showed, mine what the user left in it, and theirs what the file
    // holds now.
    struct Case {
        const char *name;
        dict::Items base, mine, theirs;
        dict::Items merged; // when no conflict
        bool conflict;
    };
    // A side has changed a field if its list differs from base, and emptying the list counts as a
    // change. Equal changes on both sides agree; different ones conflict, even when one side is
    // empty. Lists are compared in order, so «b, a» against a base of «a, b» is the user's change
    // and wins over an untouched file.
    const Case cases[] = {
        {"nobody changed it", a, a, a, a, false},
        {"only the file changed: the file's value", a, a, b, b, false},
        {"only the user changed: the user's value", a, b, a, b, false},
        {"both to the same value", a, b, b, b, false},
        {"both to different values", a, b, c, {}, true},
        {"the user emptied it, the file kept it", a, none, a, none, false},
        {"the file emptied it, the user left it", a, a, none, none, false},
        {"the file emptied it, the user changed it", a, b, none, {}, true},
        {"the user filled an empty one the file filled too", none, b, c, {}, true},
        {"order of items counts", items({"a", "b"}), items({"b", "a"}), items({"a", "b"}),
         items({"b", "a"}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each list is wrapped as the single field of an entry, so a conflict can be reported only
        // at index 0.
        const dict::FieldMerge merge = dict::mergeFields({c.base}, {c.mine}, {c.theirs});
        if (c.conflict) {
            // In a conflict the merged value is left unchecked, which is why those cases give an
            // empty one.
            EXPECT_EQ(merge.conflicts, std::vector<std::size_t>{0});
        } else {
            EXPECT_TRUE(merge.conflicts.empty());
            EXPECT_EQ(merge.merged, dict::Fields{c.merged});
        }
    }
}

TEST(MergeFields, ConflictsAreListedPerFieldAndTheOthersStillMerge)
{
    // One outcome per field: both sides changed the first, differently; only the user filled the
    // second; only the file changed the third. The conflict in the first must not keep the other
    // two from merging.
    const dict::Fields base{items({"здание"}), {}, items({"улица"})};
    const dict::Fields mine{items({"хата"}), items({"жильё"}), items({"улица"})};
    const dict::Fields theirs{items({"строение"}), {}, items({"двор"})};
    const dict::FieldMerge merge = dict::mergeFields(base, mine, theirs);
    EXPECT_EQ(merge.conflicts, std::vector<std::size_t>{0});
    EXPECT_EQ(merge.merged[1], items({"жильё"}));
    EXPECT_EQ(merge.merged[2], items({"двор"}));
}

/// The word «дом» as both copies' dialogs showed it.
const dict::ShownEntry kShownHouse{cp("дом"), {items({"здание"}), {}, {}}};

// Turns the outcome into text, so that one table can hold both successes and refusals. Only
// EditRefused is caught; another exception escapes and fails the test.
std::string writeWord(LineList &lines, const char *word, const dict::Fields &mine,
                      const std::optional<dict::ShownEntry> &shown)
{
    try {
        dict::writeEditedWord(lines, cp(word), mine, shown);
        return "written";
    } catch (const dict::EditRefused &e) {
        return "refused: " + e.message().toStdString();
    }
}

TEST(WriteEditedWord, WhatAnotherProgramWroteMeanwhileIsKept)
{
    // The same word and meaning as kShownHouse, so a case that starts from it has a file nobody
    // else has touched.
    const QByteArray before = cp("дом= \r\nдомDesc=здание;\r\n");
    struct Case {
        const char *name;
        QByteArray file; // when "Добавить" is pressed
        const char *word;
        dict::Fields mine;
        std::optional<dict::ShownEntry> shown;
        QByteArray after;    // the file unchanged when refused
        const char *refusal; // part of the message, or nullptr
    };
    // In the first case the meaning is «здание» in both base and mine but «строение» in the file,
    // so the file's stays; the synonyms are empty in base and file, so the user's «хата» goes in.
    // The name follows the same rule: typed «Дом» over a shown «дом» respells the lines, while a
    // name left as shown yields to the file's new spelling. «домик» is a different word, so the
    // old entry is no base for it and stays untouched.
    const Case cases[] = {
        {"the other copy changed the meaning, this one adds synonyms: both kept",
         cp("дом= \r\nдомDesc=строение;\r\n"),
         "дом",
         {items({"здание"}), items({"хата"}), {}},
         kShownHouse,
         cp("дом= \r\nдомDesc=строение;\r\nдомSin=хата;\r\n"),
         nullptr},
        {"both changed the meaning differently: refused, naming word and field",
         cp("дом= \r\nдомDesc=строение;\r\n"),
         "дом",
         {items({"хата"}), {}, {}},
         kShownHouse,
         cp("дом= \r\nдомDesc=строение;\r\n"),
         "«Значение» (в словаре теперь «строение»)"},
        {"the other copy deleted the word: not re-created",
         QByteArray(),
         "дом",
         {items({"здание"}), items({"хата"}), {}},
         kShownHouse,
         QByteArray(),
         "удалила"},
        {"nothing changed elsewhere: written as typed",
         before,
         "дом",
         {items({"жилище"}), {}, {}},
         kShownHouse,
         cp("дом= \r\nдомDesc=жилище;\r\n"),
         nullptr},
        {"the same word in other letters is the same entry",
         cp("дом= \r\nдомDesc=строение;\r\n"),
         "Дом",
         {items({"здание"}), items({"хата"}), {}},
         kShownHouse,
         cp("Дом= \r\nДомDesc=строение;\r\nДомSin=хата;\r\n"),
         nullptr},
        {"the other copy respelled the name, this one left it: the new spelling stays",
         cp("Дом= \r\nДомDesc=здание;\r\n"),
         "дом",
         {items({"здание"}), items({"хата"}), {}},
         kShownHouse,
         cp("Дом= \r\nДомDesc=здание;\r\nДомSin=хата;\r\n"),
         nullptr},
        {"a renamed entry is a new one, written as typed",
         cp("дом= \r\nдомDesc=строение;\r\n"),
         "домик",
         {items({"здание"}), {}, {}},
         kShownHouse,
         cp("дом= \r\nдомDesc=строение;\r\nдомик= \r\nдомикDesc=здание;\r\n"),
         nullptr},
        {"a new entry typed into an empty dialog rewrites the word, as before",
         cp("дом= \r\nдомDesc=строение;\r\n"),
         "дом",
         {items({"хата"}), {}, {}},
         std::nullopt,
         cp("дом= \r\nдомDesc=хата;\r\n"),
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineList lines = listOf(c.file);
        const std::string outcome = writeWord(lines, c.word, c.mine, c.shown);
        if (c.refusal) {
            // rfind with position 0 can match only at the start, so this tests for the prefix and
            // not for the text somewhere inside the message.
            EXPECT_EQ(outcome.rfind("refused: ", 0), 0u) << outcome;
            EXPECT_NE(outcome.find(c.refusal), std::string::npos) << outcome;
            EXPECT_NE(outcome.find("«дом»"), std::string::npos) << outcome;
        } else {
            EXPECT_EQ(outcome, "written");
        }
        // Checked for refusals too: there the expected text equals the starting one, so a refusal
        // that had already changed some lines would fail.
        EXPECT_EQ(visible(lines.text()), visible(c.after));
    }
}

// The dialog shows a list line's items; the line may hold more bytes than
// they (a last item without ";", a lone last letter that reads as nothing).
// A field the user left alone keeps its line byte for byte, and items the
// user added go after all of it.
TEST(WriteEditedWord, FieldsTheUserLeftAloneKeepTheirBytesAndAddedItemsFollowTheTail)
{
    // Both lists end without «;». The lone «b» reads as no item, while «yz» reads as one, so the
    // synonyms show as «кот» alone and the antonyms as «x» and «yz».
    const QByteArray file = cp("дом= \r\nдомDesc=здание;\r\nдомSin=кот;b\r\nдомAnt=x;yz\r\n");
    LineList shownLines = listOf(file);
    // The base is read from the lines themselves, as a dialog would be filled, so it contains the
    // items but not the stray «b».
    const dict::WordEntry shownWord = dict::findWord(shownLines, cp("дом"));
    const dict::ShownEntry shown{cp("дом"),
                                 {shownWord.meaning, shownWord.synonyms, shownWord.antonyms}};
    // These two checks pin down the reading that the cases depend on. If «b» were shown as an
    // item, a list without it would count as an edit.
    ASSERT_EQ(shown.fields[1], items({"кот"}));
    ASSERT_EQ(shown.fields[2], items({"x", "yz"}));
    struct Case {
        const char *name;
        const char *word;
        dict::Fields mine;
        QByteArray after;
    };
    // A list that begins with all the shown items and goes on is an addition: the old bytes stay,
    // the open end is closed with «;», and the new item follows, so «кот;b» becomes «кот;b;пёс;».
    // Once an item is taken out the line is built anew from the items, «x;yz» becoming «yz;»,
    // while the untouched synonyms keep their open end.
    const Case cases[] = {
        {"only the meaning edited",
         "дом",
         {items({"жилище"}), items({"кот"}), items({"x", "yz"})},
         cp("дом= \r\nдомDesc=жилище;\r\nдомSin=кот;b\r\nдомAnt=x;yz\r\n")},
        {"a synonym added after a lone last letter",
         "дом",
         {items({"здание"}), items({"кот", "пёс"}), items({"x", "yz"})},
         cp("дом= \r\nдомDesc=здание;\r\nдомSin=кот;b;пёс;\r\nдомAnt=x;yz\r\n")},
        {"an antonym added after an unended item",
         "дом",
         {items({"здание"}), items({"кот"}), items({"x", "yz", "q"})},
         cp("дом= \r\nдомDesc=здание;\r\nдомSin=кот;b\r\nдомAnt=x;yz;q;\r\n")},
        {"an item taken out: the list is written from its items",
         "дом",
         {items({"здание"}), items({"кот"}), items({"yz"})},
         cp("дом= \r\nдомDesc=здание;\r\nдомSin=кот;b\r\nдомAnt=yz;\r\n")},
        {"the name respelled: every line takes it, the values stay",
         "Дом",
         {items({"здание"}), items({"кот"}), items({"x", "yz"})},
         cp("Дом= \r\nДомDesc=здание;\r\nДомSin=кот;b\r\nДомAnt=x;yz\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineList lines = listOf(file);
        // The file equals the base here, so no case can conflict and a refusal is always an error.
        EXPECT_EQ(writeWord(lines, c.word, c.mine, shown), "written");
        EXPECT_EQ(visible(lines.text()), visible(c.after));
    }
}

TEST(WriteEditedExpression, AnExplanationLeftAloneOrAddedToKeepsItsBytes)
{
    // An expression has no separate name line, just this one. The «x» at its end is the lone
    // letter that reads as nothing, hence the single item in the shown entry.
    const QByteArray file = cp("путьVir=дорога;x\r\n");
    const dict::ShownEntry shown{cp("путь"), {items({"дорога"})}};
    // The three outcomes of the word test, for one field. Only a real change of the items loses
    // the «x»; leaving them alone keeps the line as it was, and adding «тропа» closes the «x» with
    // «;» and goes after it.
    const struct {
        const char *name;
        dict::Items mine;
        QByteArray after;
    } cases[] = {
        {"left alone", items({"дорога"}), file},
        {"added to", items({"дорога", "тропа"}), cp("путьVir=дорога;x;тропа;\r\n")},
        {"changed", items({"тропа"}), cp("путьVir=тропа;\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LineList lines = listOf(file);
        dict::writeEditedExpression(lines, cp("путь"), {c.mine}, shown);
        EXPECT_EQ(visible(lines.text()), visible(c.after));
    }
}

TEST(WriteEditedWord, RefusalCarriesTheFilesFieldsForTheNextTry)
{
    // The antonym «улица» is missing from kShownHouse, so the file has changed two fields since
    // the dialog was filled.
    LineList lines = listOf(cp("дом= \r\nдомDesc=строение;\r\nдомAnt=улица;\r\n"));
    try {
        // The user's antonyms are empty, as they were shown, so that field is the file's change
        // alone. Just the meaning conflicts: «здание» shown, «строение» in the file, «хата» typed.
        dict::writeEditedWord(lines, cp("дом"), {items({"хата"}), {}, {}}, kShownHouse);
        ADD_FAILURE() << "written";
    } catch (const dict::EditRefused &e) {
        // The facts name the one field both changed, with what the file holds.
        EXPECT_EQ(
            e.facts(),
            failure::Facts(failure::EditConflict{
                dict::Field::Word, cp("дом"), {{dict::Field::Meaning, items({"строение"})}}}));
        // now() is an optional, so this has to stop the test before the value is read below.
        ASSERT_TRUE(e.now().has_value());
        // The refusal hands over all three fields, not just the one in conflict. The next base
        // thus includes «улица», and a second try can keep it on purpose.
        EXPECT_EQ(*e.now(), (dict::Fields{items({"строение"}), {}, items({"улица"})}));
        // With the file's fields as the base, the user's version goes in.
        dict::writeEditedWord(lines, cp("дом"), {items({"хата"}), {}, items({"улица"})},
                              dict::ShownEntry{cp("дом"), *e.now()});
    }
    // This checks the result of the second write, made inside the handler; the first changed
    // nothing that shows here.
    EXPECT_EQ(visible(lines.text()), visible(cp("дом= \r\nдомDesc=хата;\r\nдомAnt=улица;\r\n")));
}

TEST(WriteEditedExpression, MergesAndRefusesAsAWordDoes)
{
    const dict::ShownEntry shown{cp("в добрый путь"), {items({"пожелание"})}};
    struct Case {
        const char *name;
        QByteArray file;
        dict::Items mine;
        QByteArray after;
        bool refused;
    };
    // The explanation merges as a word's field does. A deleted expression is refused even though
    // the user left its explanation alone, so that storing it does not quietly bring it back; the
    // unrelated word «x» shows that the rest of the file is kept.
    const Case cases[] = {
        {"the file changed, the user did not: the file's value stays",
         cp("в добрый путьVir=напутствие;\r\n"), items({"пожелание"}),
         cp("в добрый путьVir=напутствие;\r\n"), false},
        {"both changed: refused", cp("в добрый путьVir=напутствие;\r\n"), items({"удачи"}),
         cp("в добрый путьVir=напутствие;\r\n"), true},
        {"deleted meanwhile: refused", cp("x= \r\n"), items({"пожелание"}), cp("x= \r\n"), true},
        {"the user changed it alone: written", cp("в добрый путьVir=пожелание;\r\n"),
         items({"удачи"}), cp("в добрый путьVir=удачи;\r\n"), false},
        {"respelled meanwhile, the user changed the explanation: the new spelling stays",
         cp("В добрый путьVir=пожелание;\r\n"), items({"удачи"}), cp("В добрый путьVir=удачи;\r\n"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineList lines = listOf(c.file);
        bool refused = false;
        try {
            dict::writeEditedExpression(lines, cp("в добрый путь"), {c.mine}, shown);
        } catch (const dict::EditRefused &e) {
            refused = true;
            // Two kinds of refusal are possible here: EditConflict when both sides changed the
            // explanation, EditGone when the expression is no longer in the file. The pointer for
            // the kind that does not apply is null.
            const auto *conflict = e.factsAs<failure::EditConflict>();
            const auto *gone = e.factsAs<failure::EditGone>();
            // Must be fatal: the lines below read through gone whenever conflict is null, so one
            // of the two has to be set.
            ASSERT_TRUE(conflict || gone) << e.what();
            EXPECT_EQ(conflict ? conflict->name : gone->name, cp("в добрый путь"));
            EXPECT_EQ(conflict ? conflict->entryField : gone->entryField, dict::Field::Expression);
        }
        // Compared outside the handler, so a case that should have been refused but was written
        // fails as well.
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(visible(lines.text()), visible(c.after));
    }
}

} // namespace
