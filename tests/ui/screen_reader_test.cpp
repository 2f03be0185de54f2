// What a screen reader reads off the windows: what the status lines and the
// About box say, what Enter in the word field tells, how the find results and
// the check's groups are counted and announced, and what the links of the
// word tab tell and do. The events themselves reach a reader only through the
// platform's bridge, which the offscreen platform has not: the AT-SPI test
// (tests/a11y) records those.

#include "AboutU.h"
#include "CheckU.h"
#include "FindU.h"
#include "TestSupport.h"
#include "ui_AboutU.h"
#include "ui_CheckU.h"
#include "ui_FindU.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

QString nameOf(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

class ScreenReader : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        open(QStringLiteral("Волга= \r\nВолгаDesc=река;\r\nВолгаSin=река;Кама;\r\n"
                            "Кама= \r\nВолгоград= \r\nбогатый= \r\nбогатыйAnt=бедный;нищий;\r\n"
                            "бедный= \r\nидтиVir=шагать;\r\nбежатьVir=быстро;\r\n"));
        ASSERT_TRUE(showActive(main()));
    }
};

TEST_F(ScreenReader, EnterInTheWordFieldAnnouncesTheShownWord)
{
    // The field keeps the focus, so what Enter showed is told as the
    // field's description, which a screen reader speaks for the focus.
    ui().WordEdit->setFocus(Qt::TabFocusReason);
    typeText(ui().WordEdit, QStringLiteral("Волг"));
    EXPECT_TRUE(ui().WordEdit->accessibleDescription().isEmpty());
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    ASSERT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("река"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ui().WordEdit)->text(QAccessible::Description),
              QStringLiteral("Показано слово «Волга»"));
}

TEST_F(ScreenReader, LinksAreToldApartFromPlainWords)
{
    typeText(ui().WordEdit, QStringLiteral("богатый"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    ASSERT_EQ(ui().AntList->count(), 2);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(ui().AntList);
    ASSERT_TRUE(list && list->childCount() == 2);
    const QList<std::pair<const char *, const char *>> expected{
        {"бедный", "ссылка на слово"}, {"нищий", "Такого слова в словаре нет"}};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface *item = list->child(i);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(expected[i].first));
        EXPECT_EQ(item->text(QAccessible::Description), QString::fromUtf8(expected[i].second));
    }
    // Only the link can be pressed, and pressing it follows it.
    QAccessibleActionInterface *plain = list->child(1)->actionInterface();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QAccessibleActionInterface *link = list->child(0)->actionInterface();
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->actionNames().contains(QAccessibleActionInterface::pressAction()));
    link->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("бедный"));
    EXPECT_EQ(ui().WordList->currentIndex().data().toString(), QStringLiteral("бедный"));
}

TEST_F(ScreenReader, FindResultsAreOneItemARow)
{
    QTest::keyClick(ui().WordEdit, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(main().Find);
    TFind &find = *main().Find;
    typeText(find.ui->FindEdit, QStringLiteral("р"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find.searching(); }));
    QTest::qWait(20);
    const int rows = find.resultModel()->rowCount();
    ASSERT_GE(rows, 3); // река, Волгоград, богатый...
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(find.ui->ResultList);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), rows);
    for (int row = 0; row < rows; ++row) {
        QAccessibleInterface *item = list->child(row);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(list->indexOfChild(item), row);
        EXPECT_EQ(item->text(QAccessible::Name),
                  find.resultModel()->index(row, 0).data(Qt::AccessibleTextRole).toString());
    }
    EXPECT_EQ(list->child(rows), nullptr);
    // The row the reader is on is the selected one, and pressing it opens it.
    find.ui->ResultList->setCurrentIndex(find.resultModel()->index(1, 0));
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    const QString entry = find.resultModel()->index(1, 0).data().toString();
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(ui().WordEdit->text() == entry ||
                ui().VirList->currentIndex().data().toString() == entry)
        << entry.toStdString();
}

TEST_F(ScreenReader, AboutBoxNamesTheProgramItsVersionAndThePicture)
{
    TAbout about;
    // Read when the box opens: a loose label of at least three words.
    const QString name = nameOf(about.ui->Label1);
    EXPECT_EQ(name, QStringLiteral("Veltrano Lexomir, версия 1.0"));
    EXPECT_EQ(nameOf(about.ui->Label3), QStringLiteral("версия 1.0"));
    about.show();
    EXPECT_FALSE(nameOf(about.ui->Image1).isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(about.ui->Image1)->role(),
              QAccessible::Graphic);
}

TEST_F(ScreenReader, StatusLinesSpeakTheirText)
{
    QTest::keyClick(ui().WordEdit, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(main().Find);
    TFind &find = *main().Find;
    typeText(find.ui->FindEdit, QStringLiteral("зззз"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find.searching(); }));
    QTest::qWait(20);
    EXPECT_EQ(nameOf(find.ui->StatusLabel), QStringLiteral("Ничего не найдено"));
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(find.ui->StatusLabel)->text(QAccessible::Description),
        QStringLiteral("Состояние поиска"));

    ASSERT_TRUE(showActive(main()));
    QTest::keyClick(ui().WordEdit, Qt::Key_F7);
    ASSERT_TRUE(main().Check);
    TCheck &check = *main().Check;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check.checking(); }));
    QTest::qWait(20);
    EXPECT_EQ(nameOf(check.ui->StatusLabel), check.ui->StatusLabel->text());
    EXPECT_TRUE(check.ui->StatusLabel->text().startsWith(QStringLiteral("Проверено строк: ")));
}

TEST_F(ScreenReader, EmptyCheckGroupsAreNeitherOpenNorOpenable)
{
    QTest::keyClick(ui().WordEdit, Qt::Key_F7);
    ASSERT_TRUE(main().Check);
    TCheck &check = *main().Check;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check.checking(); }));
    QTreeView *tree = check.ui->ResultTree;
    QAccessibleInterface *treeIface = QAccessible::queryAccessibleInterface(tree);
    ASSERT_TRUE(treeIface && treeIface->tableInterface());
    int empty = 0, full = 0;
    for (int g = 0; g < tree->model()->rowCount(); ++g) {
        const QModelIndex group = tree->model()->index(g, 0);
        const bool hasFindings = tree->model()->rowCount(group) > 0;
        SCOPED_TRACE(group.data().toString().toStdString());
        EXPECT_EQ(tree->isExpanded(group), hasFindings);
        (hasFindings ? full : empty)++;
    }
    // The fixture has both kinds.
    EXPECT_GT(empty, 0);
    EXPECT_GT(full, 0);
    // Read as the reader reads them: no empty group says "expanded" or
    // "expandable".
    for (int row = 0; row < treeIface->tableInterface()->rowCount(); ++row) {
        QAccessibleInterface *cell = treeIface->tableInterface()->cellAt(row, 0);
        ASSERT_TRUE(cell);
        if (!cell->text(QAccessible::Name).endsWith(QStringLiteral(": 0")))
            continue;
        EXPECT_FALSE(cell->state().expanded) << cell->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(cell->state().expandable) << cell->text(QAccessible::Name).toStdString();
    }
}

} // namespace
