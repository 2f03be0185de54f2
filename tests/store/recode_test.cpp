// Converting a whole dictionary between Windows-1251 and UTF-8 through its
// owner: the bytes before and after, the refusal with nothing written, the
// byte-order mark of a file that ASCII alone could not mark, and one step of
// undo and redo.

#include "StoreTestSupport.h"
#include "store/DictionaryFile.h"
#include "store/Recode.h"
#include "store/StoreError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using storetest::readFile;
using storetest::visible;
using storetest::writeFile;

namespace
{

// Every kind of line, a lone LF and no CR LF after the last line, and the
// code page's byte 0x98 (U+0098) and its «Ё», «№», «»»: all come back as
// they were.
const QByteArray kCp1251 = "\xE4\xEE\xEC= \r\n" // дом=
                           "\xE4\xEE\xEC"
                           "Desc=\xE7\xE4\xE0\xED\xE8\xE5;\x98;\n" // здание;
                           "\xE4\xEE\xECSin=\xA8\xE6 \xB9"
                           "1 \xBB;\r\n" // Ёж №1 »;
                           "\xF2\xE5\xEA\xF1\xF2 \xE1\xE5\xE7 \xE7\xED\xE0\xEA\xE0\r\n" // no «=»
                           "houseVir=a house;";
// The same lines in UTF-8, each with CR LF as a save writes them.
const QByteArray kUtf8 = "\xD0\xB4\xD0\xBE\xD0\xBC= \r\n"
                         "\xD0\xB4\xD0\xBE\xD0\xBC"
                         "Desc=\xD0\xB7\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xB8"
                         "\xD0\xB5;\xC2\x98;\r\n"
                         "\xD0\xB4\xD0\xBE\xD0\xBCSin=\xD0\x81\xD0\xB6 \xE2\x84\x96"
                         "1 \xC2\xBB;\r\n"
                         "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82 \xD0\xB1\xD0\xB5\xD0\xB7 "
                         "\xD0\xB7\xD0\xBD\xD0\xB0\xD0\xBA\xD0\xB0\r\n"
                         "houseVir=a house;\r\n";

class Recode : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file.path() = dir.filePath(QStringLiteral("main.dic"));
    }
    void start(const QByteArray &bytes)
    {
        writeFile(file.path(), bytes);
        file.load();
    }
    QByteArray onDisk() const { return readFile(file.path()).value_or(QByteArray()); }

    QTemporaryDir dir;
    DictionaryFile file;
};

TEST_F(Recode, BothWaysEveryLineDecodedAndEncodedAgainAndUndoGivesTheFileBack)
{
    start(kCp1251);
    ASSERT_EQ(file.encoding(), TextEncoding::Windows1251);

    file.convertTo(TextEncoding::Utf8, QStringLiteral("перевод"));
    EXPECT_EQ(visible(onDisk()), visible(kUtf8));
    EXPECT_EQ(file.encoding(), TextEncoding::Utf8);
    EXPECT_FALSE(file.lines().hasByteOrderMark());
    EXPECT_EQ(file.journal().undoable(), 1u);
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("перевод"));
    // What a load of the new file sees is what the lines are.
    DictionaryFile again;
    again.open(file.path());
    EXPECT_EQ(again.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(again.lines().text(), file.lines().text());

    file.undo();
    EXPECT_EQ(visible(onDisk()), visible(kCp1251)); // its own line ends too
    EXPECT_EQ(file.encoding(), TextEncoding::Windows1251);
    file.redo();
    EXPECT_EQ(visible(onDisk()), visible(kUtf8));
    EXPECT_EQ(file.encoding(), TextEncoding::Utf8);

    // And back by a conversion of its own: the lines as a save writes them.
    file.convertTo(TextEncoding::Windows1251);
    QByteArray saved = kCp1251;
    saved.replace(";\n", ";\r\n");
    saved += "\r\n";
    EXPECT_EQ(visible(onDisk()), visible(saved));
    EXPECT_EQ(file.encoding(), TextEncoding::Windows1251);
    EXPECT_EQ(file.journal().undoable(), 2u);
    // A conversion into the encoding it has already does nothing.
    file.convertTo(TextEncoding::Windows1251);
    EXPECT_EQ(file.journal().undoable(), 2u);
}

TEST_F(Recode, IntoWindows1251IsRefusedAtTheFirstEntryWithACharacterItLacks)
{
    // Line 2 is the word «замо́к», whose stress mark the code page lacks;
    // its meaning and «straße» below lack one too, but they come later.
    const QByteArray bytes = "\xD0\xB4\xD0\xBE\xD0\xBC= \r\n"
                             "\xD0\xB7\xD0\xB0\xD0\xBC\xD0\xBE\xCC\x81\xD0\xBA= \r\n"
                             "\xD0\xB7\xD0\xB0\xD0\xBC\xD0\xBE\xCC\x81\xD0\xBA"
                             "Desc=lock;\r\n"
                             "stra\xC3\x9F"
                             "e= \r\n";
    start(bytes);
    ASSERT_EQ(file.encoding(), TextEncoding::Utf8);
    try {
        file.convertTo(TextEncoding::Windows1251);
        FAIL() << "converted";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::NotInCodePage);
        const auto *facts = e.factsAs<failure::CannotRecode>();
        ASSERT_TRUE(facts) << e.message().toStdString();
        EXPECT_EQ(facts->line, 2);
        EXPECT_EQ(facts->entryField, dict::Field::Word);
        EXPECT_EQ(facts->entry, QByteArray("\xD0\xB7\xD0\xB0\xD0\xBC\xD0\xBE\xCC\x81\xD0\xBA"));
        EXPECT_EQ(facts->character, U'\u0301');
        EXPECT_TRUE(e.message().contains(QStringLiteral("«замо\u0301к»")))
            << e.message().toStdString();
    }
    EXPECT_EQ(visible(onDisk()), visible(bytes));
    EXPECT_EQ(file.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(file.lines().text(), bytes);
    EXPECT_FALSE(file.journal().canUndo());
}

TEST_F(Recode, LinesOfAsciiAloneMadeUtf8CarryTheMarkAndLoseItOnUndo)
{
    const QByteArray ascii = "house= \r\nhouseDesc=a building;\r\n";
    start(ascii);
    file.convertTo(TextEncoding::Utf8);
    EXPECT_EQ(visible(onDisk()), visible("\xEF\xBB\xBF" + ascii));
    DictionaryFile again;
    again.open(file.path());
    EXPECT_EQ(again.encoding(), TextEncoding::Utf8);
    file.undo();
    EXPECT_EQ(visible(onDisk()), visible(ascii));
    EXPECT_EQ(file.encoding(), TextEncoding::Windows1251);

    // A UTF-8 file with a mark loses it in Windows-1251, and gets it back on undo.
    const QByteArray marked = "\xEF\xBB\xBF\xD0\xB4\xD0\xBE\xD0\xBC= \r\n";
    start(marked);
    file.convertTo(TextEncoding::Windows1251);
    EXPECT_EQ(visible(onDisk()), visible(QByteArray("\xE4\xEE\xEC= \r\n")));
    file.undo();
    EXPECT_EQ(visible(onDisk()), visible(marked));
}

TEST_F(Recode, IntoWindows1251IsRefusedWhenTheBytesWouldReadBackAsUtf8)
{
    // «Р» and «»» are D0 BB in the code page: the UTF-8 of «л».
    const QByteArray bytes = "\xD0\xA0\xC2\xBB= \r\n";
    start(bytes);
    ASSERT_EQ(file.encoding(), TextEncoding::Utf8);
    try {
        file.convertTo(TextEncoding::Windows1251);
        FAIL() << "converted";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.factsAs<failure::RecodeReadsBack>()) << e.message().toStdString();
    }
    EXPECT_EQ(visible(onDisk()), visible(bytes));
}

TEST_F(Recode, UndoConvertsTheFileAsItIsNowAndRefusesWhatTheOldEncodingLacks)
{
    start(kCp1251);
    file.convertTo(TextEncoding::Utf8);
    // Another program adds a word the code page can hold: the undo takes it
    // along into Windows-1251.
    {
        DictionaryFile other;
        other.open(file.path());
        other.changeOnDisk([](LineList &lines) { lines.append("\xD0\xBA\xD0\xBE\xD1\x82= "); });
    }
    file.undo();
    EXPECT_TRUE(onDisk().endsWith("houseVir=a house;\r\n\xEA\xEE\xF2= \r\n")) << visible(onDisk());
    EXPECT_EQ(file.encoding(), TextEncoding::Windows1251);
    file.redo();
    // One the code page lacks: the undo is refused, the file stays.
    {
        DictionaryFile other;
        other.open(file.path());
        other.changeOnDisk([](LineList &lines) {
            lines.append("stra\xC3\x9F"
                         "e= ");
        });
    }
    const QByteArray before = onDisk();
    EXPECT_THROW(file.undo(), StoreError);
    EXPECT_EQ(onDisk(), before);
    EXPECT_TRUE(file.journal().canUndo());
}

} // namespace
