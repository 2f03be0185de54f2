// The second bundled sample, Dict/languages.dic: a UTF-8 dictionary as the
// program itself would write it, whose words are real words of several
// languages and whose synonyms and antonyms all lead somewhere and back.

#include "StoreTestSupport.h"
#include "store/Entries.h"
#include "store/LineList.h"
#include "store/NameList.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

class LanguagesSample : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QFile file(QStringLiteral(LANGUAGES_SAMPLE));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
        lines.setText(bytes);
    }
    QByteArray bytes;
    LineList lines;
};

TEST_F(LanguagesSample, IsUtf8WithoutAMarkInComposedTextWithCrLfAfterEveryLine)
{
    EXPECT_EQ(lines.encoding(), TextEncoding::Utf8);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), lines.count());
    EXPECT_EQ(bytes.count('\n'), lines.count());
    EXPECT_EQ(lines.text(), bytes); // a save writes it back as it is
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const QString text = QString::fromUtf8(lines.line(i));
        EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C)) << i;
        EXPECT_TRUE(text.contains(u'=')) << i;
    }
}

TEST_F(LanguagesSample, HoldsStressedRussianGermanAndFrenchWithTranscriptions)
{
    const QStringList words = [&] {
        QStringList out;
        const NameList names = NameList::words(lines);
        for (qsizetype i = 0; i < names.count(); ++i)
            out << entries::nameAt(names, i);
        return out;
    }();
    // Two words told apart by their stress alone, and German and French letters
    // that Windows-1251 lacks.
    for (const QString &word :
         {QStringLiteral("за\u0301мок"), QStringLiteral("замо\u0301к"), QStringLiteral("Straße"),
          QStringLiteral("schön"), QStringLiteral("château"), QStringLiteral("café")})
        EXPECT_TRUE(words.contains(word)) << word.toStdString();
    const QStringList meaning = entries::wordFields(lines, QStringLiteral("château")).at(0);
    ASSERT_FALSE(meaning.isEmpty());
    EXPECT_TRUE(meaning.at(0).startsWith(QStringLiteral("[ʃɑ.to]")));
    EXPECT_FALSE(entries::explanation(lines, QStringLiteral("bon appétit")).isEmpty());

    // The prefix search goes past the stress marks to the first of them.
    const qsizetype row = entries::findPrefix(NameList::words(lines), QStringLiteral("замок"));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(words.at(row).startsWith(QStringLiteral("за"))) << words.at(row).toStdString();
}

TEST_F(LanguagesSample, EverySynonymAndAntonymIsAWordThatListsItBack)
{
    const NameList names = NameList::words(lines);
    int links = 0;
    for (qsizetype i = 0; i < names.count(); ++i) {
        const QString word = entries::nameAt(names, i);
        const entries::Fields fields = entries::wordFields(lines, word);
        for (std::size_t list : {std::size_t(1), std::size_t(2)}) {
            for (const QString &item : fields.at(list)) {
                ++links;
                ASSERT_TRUE(entries::isWord(lines, item))
                    << word.toStdString() << " lists " << item.toStdString();
                EXPECT_TRUE(entries::wordFields(lines, item).at(list).contains(word))
                    << item.toStdString() << " does not list " << word.toStdString();
            }
        }
    }
    EXPECT_GE(links, 20);
}

} // namespace
