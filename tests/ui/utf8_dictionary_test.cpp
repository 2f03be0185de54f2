// A UTF-8 dictionary in the real windows: its words shown as written, the
// encoding in the status bar, the word field's search past stress marks,
// and «Добавить» writing UTF-8 lines with CR LF beside the others' bytes.

#include "AddU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_AddU.h"
#include "ui_MainU.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// за́мок (the castle) and замо́к (the lock), stress marks as U+0301.
const QByteArray kUtf8Dict = QByteArray("замок= \r\n"
                                        "за\xCC\x81мок= \r\n"
                                        "за\xCC\x81мокDesc=крепость;\r\n"
                                        "замо\xCC\x81к= \r\n"
                                        "Straße= \r\n"
                                        "StraßeDesc=улица;\r\n"
                                        "café= \r\n"
                                        "Σοφία= \r\n"
                                        "по́ходя исполнитьVir=делать мимоходом;\r\n");

class Utf8Dictionary : public MainWindowTest
{
  protected:
    void startOn(const QByteArray &bytes)
    {
        dictPath = box.writeDict(QStringLiteral("main.dic"), bytes);
        start();
    }
};

TEST_F(Utf8Dictionary, OpensShowingItsWordsAsWrittenAndSaysUtf8)
{
    startOn(kUtf8Dict);
    // The stressed and the plain spellings stand together; Latin comes
    // before Greek, and Greek before Cyrillic.
    EXPECT_EQ(wordListTexts(main()),
              (QStringList{QStringLiteral("café"), QStringLiteral("Straße"),
                           QStringLiteral("Σοφία"), QString::fromUtf8("за\xCC\x81мок"),
                           QString::fromUtf8("замо\xCC\x81к"), QStringLiteral("замок")}));
    EXPECT_EQ(virListTexts(main()), QStringList{QString::fromUtf8("по́ходя исполнить")});
    EXPECT_EQ(main().panelText(3), QStringLiteral("UTF-8"));

    // Typing the plain word selects the first of the three.
    typeText(ui().WordEdit, QStringLiteral("замок"));
    EXPECT_EQ(selectedWord(main()), QString::fromUtf8("за\xCC\x81мок"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("крепость"));
    ui().WordEdit->clear();
    typeText(ui().WordEdit, QStringLiteral("STRA"));
    EXPECT_EQ(selectedWord(main()), QStringLiteral("Straße"));
}

TEST_F(Utf8Dictionary, TypingInTheExpressionListPassesOverStressMarks)
{
    startOn(QByteArray("абрикос сушитьVir=x;\r\n"
                       "по\xCC\x81ходя сказатьVir=y;\r\n"
                       "походить кругомVir=z;\r\n"));
    ui().PageCnt->setCurrentWidget(ui().TabSheet2);
    ui().VirList->setFocus();
    typeText(ui().VirList, QStringLiteral("пох"));
    EXPECT_EQ(TMain::selectedRow(ui().VirList), 1);
    // A new search, as after a pause in typing.
    ui().VirList->keyboardSearch(QString());
    typeText(ui().VirList, QStringLiteral("ПОХОДИ"));
    EXPECT_EQ(TMain::selectedRow(ui().VirList), 2);
}

TEST_F(Utf8Dictionary, Windows1251DictionarySaysSo)
{
    open(QStringLiteral("кот= \r\n"));
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("кот")});
    EXPECT_EQ(main().panelText(3), QStringLiteral("Windows-1251"));
}

TEST_F(Utf8Dictionary, CatchingUpTellsTheEncodingAnew)
{
    open(QStringLiteral("кот= \r\n"));
    ASSERT_EQ(main().panelText(3), QStringLiteral("Windows-1251"));
    // Another program rewrote the dictionary in UTF-8 (a file of another
    // size, which the stamp tells at once).
    const QString next =
        box.writeDict(QStringLiteral("next.dic"), QByteArray("кот= \r\nStraße= \r\n"));
    ASSERT_TRUE(QFile::remove(dictPath));
    ASSERT_TRUE(QFile::rename(next, dictPath));
    ASSERT_TRUE(main().session().catchUp());
    EXPECT_EQ(wordListTexts(main()),
              (QStringList{QStringLiteral("Straße"), QStringLiteral("кот")}));
    EXPECT_EQ(main().panelText(3), QStringLiteral("UTF-8"));
}

struct AddCase {
    const char *name;
    QByteArray before;
    const char *word;    // as typed, UTF-8
    const char *meaning; // as typed
    QByteArray after;
};

class Utf8Add : public DialogTest, public ::testing::WithParamInterface<AddCase>
{
};

TEST_P(Utf8Add, WritesUtf8LinesWithCrLfAndLeavesTheOthersAlone)
{
    const AddCase &c = GetParam();
    writeFile(dictPath, c.before);
    openInMain();
    add().show();
    add().ui->WordEdit1->setText(QString::fromUtf8(c.word));
    add().ui->DescMemo1->setPlainText(QString::fromUtf8(c.meaning));
    EXPECT_EQ(press(add().ui->AddBtn), QStringList());
    EXPECT_EQ(visible(readFile(dictPath)), visible(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Utf8Add,
    ::testing::Values(
        // Characters that Windows-1251 lacks go in as they are; the other
        // lines, a bare LF among them, only get CR LF ends.
        AddCase{
            "NewWordOfAnyLanguage", QByteArray("Straße= \r\nkæft=x;\nдом= \r\n"), "źródło",
            "[ˈʑrudwɔ]",
            QByteArray("Straße= \r\nkæft=x;\r\nдом= \r\nźródło= \r\nźródłoDesc=[ˈʑrudwɔ];\r\n")},
        // A mark the file had stays; the dialog's text is stored composed.
        AddCase{"ByteOrderMarkKeptAndTextComposed",
                QByteArray("\xEF\xBB\xBF"
                           "дом= \r\n"),
                "е\xCC\x88ж", "зверёк",
                QByteArray("\xEF\xBB\xBF"
                           "дом= \r\nёж= \r\nёжDesc=зверёк;\r\n")},
        // Another case of a word is that word, over all of Unicode.
        AddCase{"ExistingWordInAnotherCase", QByteArray("ΣΟΦΙΑ= \r\nΣΟΦΙΑDesc=old;\r\n"), "σοφια",
                "new", QByteArray("σοφια= \r\nσοφιαDesc=new;\r\n")}),
    [](const ::testing::TestParamInfo<AddCase> &info) { return std::string(info.param.name); });

} // namespace
