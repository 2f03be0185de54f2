// The word list's model on a list long enough that it sorts all but the first
// rows later: whatever is asked of it, and whenever, it shows what a sort made
// at once would show.

#include "NameListModel.h"
#include "TestSupport.h"
#include "store/Cp1251.h"
#include "store/LineList.h"
#include "store/NameList.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Far more words than a screen shows, in no order. The smallest few hundred
// begin with «а» in either case, then differ in the next letters, in «е»
// against «ё» and in case, and some only past the seventh letter, where the
// rows are told apart only by what lies beyond the letters that pick them.
QString wordsText()
{
    QStringList lines;
    const QString second = QStringLiteral("бвгдЕЁеёжз");
    const QStringList third = {QStringLiteral("ё"), QStringLiteral("е"), QStringLiteral("Ё")};
    const QString letters = QStringLiteral("бвгдзклмнпрстфхцчшщэюя");
    for (int i = 0; i < 6000; ++i) {
        QString word;
        if (i % 15 == 0) {
            const int j = i / 15;
            word = (j % 2 ? QStringLiteral("А") : QStringLiteral("а")) + second[j % second.size()] +
                   third[(j / 2) % third.size()];
            if (j % 4 == 0)
                word += QStringLiteral("жжжж") + QString::number(j % 13);
        } else {
            for (int n = i; word.size() < 5; n /= letters.size())
                word += letters[(n + word.size()) % letters.size()];
        }
        lines << word + QStringLiteral("= ");
        if (i % 97 == 0)
            lines << word + QStringLiteral("= "); // the same name twice
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

class SortedLater : public ::testing::Test
{
  protected:
    SortedLater()
    {
        lines.setText(cp(wordsText()));
        expected = NameList::words(lines);
        model.setNamesSortedLater(unsorted());
    }

    NameList unsorted() const { return NameList::words(lines, NameList::Order::InFileOrder); }
    QString shown(int row) const { return model.data(model.index(row)).toString(); }
    QString sorted(int row) const { return cp1251::toUnicode(expected.at(row)); }

    LineList lines;
    NameList expected;
    NameListModel model{13};
};

TEST_F(SortedLater, FirstRowsAreTheSortedOnesBeforeAndAfterTheSort)
{
    ASSERT_EQ(model.rowCount(), expected.count());
    ASSERT_TRUE(model.sortPending()) << "the list is too short to show the later sort";
    QStringList before;
    for (int row = 0; row < 200; ++row) {
        before << shown(row);
        EXPECT_EQ(before.back(), sorted(row)) << "row " << row;
    }
    EXPECT_TRUE(model.sortPending()) << "the first rows alone should not sort the rest";

    // Once the frame that showed them is done, the rest is sorted.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.sortPending());
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_EQ(shown(row), sorted(row)) << "row " << row;
}

TEST_F(SortedLater, ARowFurtherDownOrTheNamesSortAtOnce)
{
    const int last = model.rowCount() - 1;
    EXPECT_EQ(cp1251::toUnicode(model.bytesAt(last)), sorted(last));
    EXPECT_FALSE(model.sortPending());

    model.setNamesSortedLater(unsorted());
    ASSERT_TRUE(model.sortPending());
    const QByteArray prefix = cp(QStringLiteral("аЁ"));
    EXPECT_EQ(model.names().findPrefix(prefix), expected.findPrefix(prefix));
    EXPECT_FALSE(model.sortPending());
}

TEST(SortedLaterShort, AShortListIsSortedAtOnce)
{
    LineList lines;
    lines.setText(cp(QStringLiteral("в= \r\nа= \r\nБ= \r\n")));
    NameListModel model(13);
    model.setNamesSortedLater(NameList::words(lines, NameList::Order::InFileOrder));
    EXPECT_FALSE(model.sortPending());
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("Б"));
}

} // namespace
