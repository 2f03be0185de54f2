// The entry-level interface the windows use: Unicode text in, the file's
// bytes out, with the field rules (no "=" in a name, no line break, composed
// letters, the code page) checked before anything is written, and the
// refusals told apart by their kind.

#include "StoreTestSupport.h"
#include "store/DictCheck.h"
#include "store/DictLock.h"
#include "store/DictSnapshot.h"
#include "store/DictionaryFile.h"
#include "store/Entries.h"
#include "store/NameList.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using storetest::cp;
using storetest::readFile;
using storetest::visible;
using storetest::writeFile;
using namespace std::chrono_literals;

namespace
{

// One word with a meaning and two synonyms but no antonym line, then one expression, which has
// just its explanation line. Tests compare the file on disk with these exact bytes or repeat the
// lines in their expected text, so a change here has to be carried into them.
const QByteArray kHouse = cp("дом= \r\nдомDesc=жильё;\r\nдомSin=изба;хата;\r\nв путьVir=пожелание;"
                             "\r\n");

// The order of the members matters: path is initialised from dir, and file is destroyed before
// dir, so the dictionary object is gone by the time the temporary directory is removed.
struct EntriesFile : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("d.dic"));
    DictionaryFile file;

    // Writes first and opens after, so file starts from exactly these bytes. A later writeFile to
    // path changes the disk behind file's back, which is how a test plays another program.
    void open(const QByteArray &bytes)
    {
        writeFile(path, bytes);
        file.open(path);
    }
};

// Runs \a call expecting a StoreError of \a kind, and returns its message.
template <class Call> QString refusal(Call &&call, StoreError::Kind kind)
{
    try {
        call();
        // A non-fatal failure: control falls through to the empty string at the end, and the rest
        // of the calling test still runs.
        ADD_FAILURE() << "no refusal";
    } catch (const StoreError &e) {
        // The kinds are compared as int so that a mismatch prints as two numbers, with the
        // refusal's own text beside them.
        EXPECT_EQ(int(e.kind()), int(kind)) << e.what();
        return e.message();
    }
    return {};
}

TEST_F(EntriesFile, ReadsAWordAndAnExpressionAsText)
{
    open(kHouse);
    const LineList &lines = file.lines();
    // Lookup ignores letter case but wants the whole name: «ДОМ» finds «дом», while «до» is just
    // its beginning and finds nothing.
    EXPECT_TRUE(entries::isWord(lines, QStringLiteral("ДОМ")));
    EXPECT_FALSE(entries::isWord(lines, QStringLiteral("до")));
    EXPECT_FALSE(entries::isWord(lines, QStringLiteral("дом😀"))) << "outside the code page";
    EXPECT_EQ(entries::wordAsSpelled(lines, QStringLiteral("ДоМ")), QStringLiteral("дом"));
    // «изба» stands in the file as a synonym of «дом» and has no line of its own, so it is not a
    // word and gets no spelling.
    EXPECT_EQ(entries::wordAsSpelled(lines, QStringLiteral("изба")), std::nullopt);
    const entries::Fields fields = entries::wordFields(lines, QStringLiteral("дом"));
    // Fields come in the order meaning, synonyms, antonyms, and a missing line gives an empty list
    // in its place. The outer parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_EQ(fields, (entries::Fields{{QStringLiteral("жильё")},
                                       {QStringLiteral("изба"), QStringLiteral("хата")},
                                       {}}));
    // An unknown word gives three empty fields, not an empty Fields, so a caller can index them
    // without asking first whether the word exists.
    EXPECT_EQ(entries::wordFields(lines, QStringLiteral("нет")), entries::Fields(3));
    EXPECT_EQ(entries::explanation(lines, QStringLiteral("в путь")),
              QStringList{QStringLiteral("пожелание")});

    const std::optional<entries::Shown> word = entries::storedWord(lines, QStringLiteral("дом"));
    ASSERT_TRUE(word);
    EXPECT_EQ(word->name, QStringLiteral("дом"));
    EXPECT_EQ(word->fields, fields);
    // Words and expressions are looked up apart: «в путь» has an explanation line but no word
    // line, so storedWord returns nothing for it.
    EXPECT_FALSE(entries::storedWord(lines, QStringLiteral("в путь")));
    const std::optional<entries::Shown> expression =
        entries::storedExpression(lines, QStringLiteral("В ПУТЬ"));
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->name, QStringLiteral("в путь")) << "as the file spells it";
    EXPECT_EQ(expression->fields, (entries::Fields{{QStringLiteral("пожелание")}}));
}

TEST(Entries, FindPrefixEncodesTheTypedText)
{
    const LineList lines = storetest::listOf(cp("Ёж= \r\nель= \r\nель2= \r\n"));
    NameList names = NameList::words(lines, NameList::Order::InFileOrder);
    names.sortInPlace();
    // The index is the place in the sorted list, not in the file. Sorted, the names run ель, ель2,
    // Ёж, so «ЕЛ» gives the first of its two matches, 0, and «ё» gives 2, although Ёж is the first
    // line of the file.
    EXPECT_EQ(entries::findPrefix(names, QStringLiteral("ЕЛ")), 0);
    EXPECT_EQ(entries::findPrefix(names, QStringLiteral("ё")), 2);
    EXPECT_EQ(entries::findPrefix(names, QStringLiteral("€😀")), -1);
}

TEST_F(EntriesFile, WritesAndDeletesInTheFileBytes)
{
    open(kHouse);
    // An empty base says that no stored entry was shown to the user, so the fields are written as
    // given, with nothing to merge against.
    std::optional<entries::Shown> none;
    entries::writeWord(file, QStringLiteral("кот"),
                       {{QStringLiteral("зверь")}, {}, {QStringLiteral("пёс")}}, none);
    // An expression with no explanation has nothing to store, so this write removes its line. The
    // undo text checked below accordingly speaks of a deletion.
    entries::writeExpression(file, QStringLiteral("в путь"), {}, none);
    // «кот» gets a word line, a meaning and an antonym line. Its empty synonyms leave no line at
    // all, not an empty «котSin=».
    EXPECT_EQ(visible(readFile(path)),
              visible(cp("дом= \r\nдомDesc=жильё;\r\nдомSin=изба;хата;\r\nкот= \r\n"
                         "котDesc=зверь;\r\nкотAnt=пёс;\r\n")));
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("удаление выражения «в путь»"));

    entries::deleteWord(file, QStringLiteral("КОТ"));
    EXPECT_EQ(visible(readFile(path)),
              visible(cp("дом= \r\nдомDesc=жильё;\r\nдомSin=изба;хата;\r\n")));
    // The undo text quotes the name as it was typed, «КОТ», although the lines removed spelled it
    // «кот».
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("удаление слова «КОТ»"));
    // A prefix or a text the code page cannot hold names no word.
    for (const QString &typed : {QStringLiteral("до"), QStringLiteral("дом😀")}) {
        const QString message =
            refusal([&] { entries::deleteWord(file, typed); }, StoreError::Kind::NoSuchEntry);
        EXPECT_EQ(message, QStringLiteral("Слова «%1» в словаре нет").arg(typed));
    }
    // Unlike deleteWord, this does not throw for a missing name; it leaves the file as it was.
    entries::deleteExpression(file, QStringLiteral("нет такого"));
    EXPECT_EQ(visible(readFile(path)),
              visible(cp("дом= \r\nдомDesc=жильё;\r\nдомSin=изба;хата;\r\n")));
}

TEST_F(EntriesFile, FieldRulesRefuseBeforeAnythingIsWritten)
{
    open(kHouse);
    struct Case {
        const char *name;
        QString word;
        entries::Fields fields;
        failure::Facts facts; // of the refusal
    };
    // Each case breaks one rule, and the facts must name the field at fault and the character
    // where there is one. In the last, the word «в путьVir» would need a line whose name the
    // expression «в путь» already uses for its explanation, the expression's name plus «Vir».
    const Case cases[] = {
        {"equals sign in the name",
         QStringLiteral("a=b"),
         {{}, {}, {}},
         failure::EqualsInName{dict::Field::Word}},
        {"line feed in a list",
         QStringLiteral("кот"),
         {{}, {QStringLiteral("a\nb")}, {}},
         failure::LineBreak{dict::Field::Synonyms, u'\n'}},
        {"carriage return in the name",
         QStringLiteral("к\rот"),
         {{}, {}, {}},
         failure::LineBreak{dict::Field::Word, u'\r'}},
        {"a character the code page lacks",
         QStringLiteral("кот"),
         {{QStringLiteral("日")}, {}, {}},
         failure::NotInCodePage{dict::Field::Meaning, U'日'}},
        {"a word over an expression's line",
         QStringLiteral("в путьVir"),
         {{}, {}, {}},
         failure::NameTaken{dict::Field::Word, cp("в путьVir"), cp("в путьVir"), cp("в путьVir"),
                            dict::Field::Explanation, cp("в путь")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<entries::Shown> none;
        try {
            entries::writeWord(file, c.word, c.fields, none);
            ADD_FAILURE() << "no refusal";
        } catch (const StoreError &e) {
            // Comparing the whole facts, not just the kind, also catches a refusal that blames the
            // wrong field or character.
            EXPECT_EQ(e.facts(), c.facts) << e.what();
        }
        // Checked after each case, so a stray write is reported under the case that made it.
        EXPECT_EQ(readFile(path), kHouse);
    }
    std::optional<entries::Shown> none;
    refusal(
        [&] { entries::writeExpression(file, QStringLiteral("x=y"), {QStringLiteral("z")}, none); },
        StoreError::Kind::BrokenField);
    EXPECT_EQ(readFile(path), kHouse);
}

TEST_F(EntriesFile, ComposesDecomposedLettersBeforeEncoding)
{
    open(kHouse);
    std::optional<entries::Shown> none;
    // «й» typed as «и» and a combining breve.
    entries::writeWord(file, QStringLiteral("чаи\u0306"), {{}, {}, {}}, none);
    // The lookup uses the single letter «й», so it succeeds only if the name was stored composed.
    EXPECT_TRUE(entries::isWord(file.lines(), QStringLiteral("чай")));
}

TEST_F(EntriesFile, AnOvertakenEditBecomesTheNewBase)
{
    open(kHouse);
    // This is the base of the edit, and it holds the meaning «жильё». writeWord takes the variable
    // itself and may replace what it holds, as the checks below show.
    std::optional<entries::Shown> shown = entries::storedWord(file.lines(), QStringLiteral("дом"));
    // Another program changes the meaning while the dialog shows the word.
    DictionaryFile other;
    other.open(path);
    std::optional<entries::Shown> otherBase =
        entries::storedWord(other.lines(), QStringLiteral("дом"));
    entries::writeWord(
        other, QStringLiteral("дом"),
        {{QStringLiteral("кров")}, {QStringLiteral("изба"), QStringLiteral("хата")}, {}},
        otherBase);

    // The synonyms equal the base, so just the meaning is in dispute: «жильё» was shown, the disk
    // now has «кров», and the user wants «здание».
    const entries::Fields mine{
        {QStringLiteral("здание")}, {QStringLiteral("изба"), QStringLiteral("хата")}, {}};
    refusal([&] { entries::writeWord(file, QStringLiteral("дом"), mine, shown); },
            StoreError::Kind::ChangedMeanwhile);
    ASSERT_TRUE(shown);
    // The refusal has moved the base on to what the disk holds. On the second call base and file
    // agree on «кров», so the user is the only one who changed the meaning and the write goes
    // through.
    EXPECT_EQ(shown->fields,
              (entries::Fields{
                  {QStringLiteral("кров")}, {QStringLiteral("изба"), QStringLiteral("хата")}, {}}));
    // The second press writes the user's version.
    entries::writeWord(file, QStringLiteral("дом"), mine, shown);
    EXPECT_EQ(entries::wordFields(file.lines(), QStringLiteral("дом")), mine);
}

TEST_F(EntriesFile, BackLinksGoOnTheFileAsItIsNowOrAreRefusedByKind)
{
    // «дом» lists «хата» as a synonym and «хата» does not list «дом», which gives exactly one back
    // link to add: «дом» among the synonyms of «хата».
    const QByteArray checked = cp("дом= \r\nдомSin=хата;\r\nхата= \r\n");
    DictSnapshot snapshot(storetest::listOf(checked));
    const std::vector<dictcheck::BackLink> links =
        dictcheck::backLinks(snapshot, dictcheck::check(snapshot));
    ASSERT_EQ(links.size(), 1u);

    struct Case {
        const char *name;
        QByteArray now; // the file when the links are added
        StoreError::Kind kind;
    };
    // The links were worked out from the checked text, and each case spoils one thing they rest
    // on. In the third the link is already there as «Дом», which counts as the same word despite
    // the capital.
    const Case cases[] = {
        {"no longer listed", cp("дом= \r\nдомSin=изба;\r\nхата= \r\n"),
         StoreError::Kind::ChangedMeanwhile},
        {"the word went", cp("дом= \r\nдомSin=хата;\r\n"), StoreError::Kind::ChangedMeanwhile},
        {"added meanwhile", checked + cp("хатаSin=Дом;\r\n"), StoreError::Kind::ChangedMeanwhile},
        {"a word holds the list's name", checked + cp("хатаSin= \r\n"),
         StoreError::Kind::NameTaken},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(checked);
        // file still holds the checked lines at this point, so a refusal proves that the disk is
        // read again before the links go in.
        writeFile(path, c.now);
        refusal([&] { entries::addBackLinks(file, links); }, c.kind);
        EXPECT_EQ(visible(readFile(path)), visible(c.now));
        EXPECT_EQ(file.journal().undoable(), 0u);
    }
    open(checked);
    {
        // Keeps the wait for the busy lock to 50 ms. The lock taken next lasts until the closing
        // brace, so the later call in this test finds the file free.
        const DictLock::ScopedWait shortWait(50ms);
        const DictLock other(path);
        refusal([&] { entries::addBackLinks(file, links); }, StoreError::Kind::Locked);
        EXPECT_EQ(readFile(path), checked);
    }

    // Another program added a word meanwhile: it stays, and undo takes back
    // the back link alone.
    const QByteArray now = checked + cp("кот= \r\n");
    writeFile(path, now);
    entries::addBackLinks(file, links);
    EXPECT_EQ(visible(readFile(path)), visible(now + cp("хатаSin=дом;\r\n")));
    EXPECT_EQ(file.lines().text(), readFile(path));
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("дополнение обратных связей"));
    file.undo();
    // The line «кот» was never in the text that file had opened, so undo must take out the added
    // line and not put back the text as first read.
    EXPECT_EQ(visible(readFile(path)), visible(now));
}

} // namespace

namespace
{

TEST(EntriesUtf8, AStressedSynonymLinksToTheWordSpeltWithoutMarksOnlyWhenNoneIsSpeltSo)
{
    LineList lines;
    lines.setText("замок= \r\n"
                  "твердыня= \r\n"
                  "твердыняSin=за\xCC\x81мок;замо\xCC\x81к;Оплот;\r\n"
                  "замо\xCC\x81к= \r\n");
    // The marks are written as UTF-8 bytes, so the cases mean something only if the text was
    // recognised as UTF-8; otherwise the test stops here.
    ASSERT_EQ(lines.encoding(), TextEncoding::Utf8);
    // The stress on the first syllable has no line of its own and falls back to plain «замок»; the
    // stress on the second has one and keeps it. «Оплот» is just a synonym, so neither form of it
    // finds a word.
    const struct {
        QString item;
        std::optional<QString> word;
    } cases[] = {
        {QStringLiteral("за\u0301мок"), QStringLiteral("замок")},
        {QStringLiteral("ЗА\u0301МОК"), QStringLiteral("замок")},
        // A word spelt with the marks wins.
        {QStringLiteral("замо\u0301к"), QStringLiteral("замо\u0301к")},
        {QStringLiteral("Оплот"), std::nullopt},
        {QStringLiteral("о\u0301плот"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entries::wordAsSpelled(lines, c.item), c.word) << c.item.toStdString();
}

} // namespace
