// The search window and the check window, driven as a user drives them: the
// menu keys, typing, double-click and Enter on results, the question before
// back links are added, and the file on disk before and after.

#include "CheckU.h"
#include "DictionarySession.h"
#include "FindU.h"
#include "MainU.h"
#include "ResultListView.h"
#include "TestSupport.h"
#include "ui_CheckU.h"
#include "ui_FindU.h"
#include "ui_MainU.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolTip>

#include <gtest/gtest.h>

#include <atomic>

using namespace testsupport;

namespace
{

// Exercises the search and check windows, either alone on a DictionarySession or opened by key
// from the main window, and compares their results and the dictionary file. A fixture writes a
// dictionary and opens a window; the work runs on a worker thread, so the settle helpers wait for
// quiet before anything is read. Static hooks and a static part size let tests hold or split that
// work, and they must be put back because they outlast a test. Results are flattened into strings,
// so one comparison covers order, text and marked match.
const QString kDictionary = QStringLiteral("дом= \r\n"
                                           "домDesc=здание;жилище;\r\n"
                                           "домSin=хата;изба;\r\n"
                                           "хата= \r\n"
                                           "хатаSin=дом;\r\n"
                                           "изба= \r\n"
                                           "избаDesc=деревянный Дом;\r\n"
                                           "улица= \r\n"
                                           "улицаAnt=здание;\r\n"
                                           "жить домомVir=хозяйничать;\r\n"
                                           "сидеть сложа рукиVir=бездельничать в доме;\r\n");

// Double-clicks the row of \a index as a user would, once the view has laid
// out the rows it was just given.
void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    view->doItemsLayout();
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    // A row inside a collapsed group has no valid rectangle, and a click at its centre would land
    // somewhere meaningless. ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(rect.isValid());
    // The first click selects; the second press comes as a double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Each result as "entry|kind|field|found text with the match in brackets".
QStringList results(TFind &find)
{
    QStringList rows;
    FindResultModel *model = find.resultModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
            cells.append(model->data(model->index(row, column)).toString());
        // The last column is read through the accessible text, which carries the brackets around
        // the match; the plain text of the cell would not show what was marked.
        cells.append(model->data(model->index(row, 3), Qt::AccessibleTextRole).toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Holds the work of a window on its worker thread until released, as long
// as a huge dictionary would take, on a machine of any speed; never longer
// than a while, so that a fault cannot hang the suite.
class Hold
{
  public:
    void wait() const
    {
        // The limit starts with the call, so a hook that waits again gets a new twenty seconds
        // unless the hold has been released by then.
        QDeadlineTimer deadline(20000);
        while (!released_.load() && !deadline.hasExpired())
            QThread::msleep(2);
    }
    void release() { released_ = true; }

  private:
    // Set by the test's thread and polled by the worker, hence atomic.
    std::atomic<bool> released_{false};
};

// Waits until the search and any search it set off have ended.
void settleFind(TFind &find)
{
    // Asks for three quiet looks in a row, 20 ms apart. A search may set off another just after it
    // ends, and a single look could fall into the gap between them; any look that finds a search
    // running starts the count again.
    for (int quiet = 0; quiet < 3;) {
        QTest::qWait(20);
        quiet = find.searching() ? 0 : quiet + 1;
    }
}

// Types \a text into the field and waits until the search and any search it
// set off have ended.
void searchFor(TFind &find, const QString &text)
{
    find.ui->FindEdit->clear();
    // Typed key by key, so a search may begin on a part of the text; only the results after
    // settling belong to the whole of it.
    typeText(find.ui->FindEdit, text);
    settleFind(find);
}

// The search window and the check window on their own: a session on a
// dictionary in a temporary folder, and no main window anywhere.
class SessionTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // Static members outlast the window and the test. A hook left in place would go on using
        // captured locals that no longer exist, and a part size of one line would slow the
        // searches of later tests.
        TFind::afterEachPart = nullptr;
        TFind::linesPerPart = qsizetype(1) << 15;
    }
    void open(const QString &text) { openBytes(cp(text)); }
    // Takes raw bytes so that a test can supply a UTF-8 dictionary, with or without a byte order
    // mark. The file is written, opened and published before any window is made, so a window finds
    // the dictionary already in the session.
    void openBytes(const QByteArray &bytes)
    {
        dictPath = dir.filePath(QStringLiteral("test.dic"));
        writeFile(dictPath, bytes);
        session.file().open(dictPath);
        session.publish();
    }
    // The fixture owns the window. The reference holds until the next call, which replaces the
    // window, or until the fixture is destroyed.
    TFind &openFind()
    {
        find_ = std::make_unique<TFind>(session);
        EXPECT_TRUE(showActive(*find_));
        find_->focusSearchField();
        return *find_;
    }
    TCheck &openCheck()
    {
        check_ = std::make_unique<TCheck>(session);
        check_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(check_.get()));
        // Opening the window starts a check by itself, so the first report is waited for here,
        // again until three looks in a row are quiet.
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(20);
            quiet = check_->checking() ? 0 : quiet + 1;
        }
        return *check_;
    }

    // The order of these members matters: they are destroyed from last to first, so the windows go
    // before the session they refer to, and the session before the folder with its file.
    QTemporaryDir dir;
    QString dictPath;
    DictionarySession session;
    std::unique_ptr<TFind> find_;
    std::unique_ptr<TCheck> check_;
};

class FindWindowAlone : public SessionTest
{
  protected:
    void search(TFind &find, const QString &text) { searchFor(find, text); }
    static void settle(TFind &find) { settleFind(find); }
};

class FindWindow : public MainWindowTest
{
  protected:
    void TearDown() override
    {
        TFind::afterEachPart = nullptr;
        TFind::linesPerPart = qsizetype(1) << 15;
    }
    TFind &openFind()
    {
        EXPECT_TRUE(showActive(main()));
        // Sent to the word field, where a user's focus would be, so the test also shows that the
        // field does not swallow the shortcut. The window belongs to the main window, and the
        // fixture only borrows it.
        QTest::keyClick(ui().WordEdit, Qt::Key_F, Qt::ControlModifier);
        EXPECT_NE(main().Find, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main().Find));
        return *main().Find;
    }
    void search(TFind &find, const QString &text) { searchFor(find, text); }
    static void settle(TFind &find) { settleFind(find); }
};

TEST_F(FindWindowAlone, FindsEveryFieldOfWordsAndExpressionsAndMarksTheMatch)
{
    open(kDictionary);
    TFind &find = openFind();
    EXPECT_TRUE(find.isVisible());
    EXPECT_FALSE(find.isModal());
    EXPECT_EQ(find.windowTitle(), QStringLiteral("Найти в тексте"));
    EXPECT_EQ(find.focusWidget(), find.ui->FindEdit);
    search(find, QStringLiteral("ДОМ"));
    // The rows come in file order and ignore case: "ДОМ" finds both "дом" and "Дом". A match
    // inside a longer word counts as well, as in "[дом]ом". The fields without the text, such as
    // the meaning of «дом», give no row.
    EXPECT_EQ(results(find),
              (QStringList{QStringLiteral("дом|слово|название|[дом]"),
                           QStringLiteral("хата|слово|синонимы|[дом]"),
                           QStringLiteral("изба|слово|значение|деревянный [Дом]"),
                           QStringLiteral("жить домом|выражение|название|жить [дом]ом"),
                           QStringLiteral("сидеть сложа руки|выражение|разъяснение|"
                                          "бездельничать в [дом]е")}));
    EXPECT_EQ(find.ui->StatusLabel->text(), QStringLiteral("Найдено: 5"));
    // A newer text replaces the results at once.
    search(find, QStringLiteral("здание"));
    // The meaning is "здание;жилище", yet the row shows only "здание": a semicolon list is
    // searched item by item, and the item that matched is the one displayed.
    EXPECT_EQ(results(find), (QStringList{QStringLiteral("дом|слово|значение|[здание]"),
                                          QStringLiteral("улица|слово|антонимы|[здание]")}));
    search(find, QStringLiteral("кот"));
    EXPECT_TRUE(results(find).isEmpty());
    EXPECT_EQ(find.ui->StatusLabel->text(), QStringLiteral("Ничего не найдено"));
    // Searching must leave the file byte for byte as it was.
    EXPECT_EQ(readFile(dictPath), cp(kDictionary));
}

TEST_F(FindWindow, DoubleClickAndEnterOpenTheEntryOnItsTab)
{
    open(kDictionary);
    TFind &find = openFind();
    search(find, QStringLiteral("дом"));
    ASSERT_EQ(find.resultModel()->rowCount(), 5);

    // A word: the word tab, the field holding its name, the list selecting
    // it, its entry on the right.
    QAbstractItemView *list = find.ui->ResultList;
    // Counts the view's own signal, to prove that the helper's two mouse calls arrive as exactly
    // one double-click.
    int clicks = 0;
    QObject::connect(list, &QAbstractItemView::doubleClicked, [&] { ++clicks; });
    // Row 1 was found through the synonym «дом» of «хата», so the entry to open is «хата», the one
    // that holds the text, and not the word searched for.
    doubleClick(list, find.resultModel()->index(1, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet1);
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("хата"));
    EXPECT_EQ(selectedWord(main()), QStringLiteral("хата"));
    EXPECT_EQ(listItems(main(), "SinList"), QStringList{QStringLiteral("дом")});

    // An expression, by Enter: the expressions tab, selected, explained.
    list->setFocus();
    // Row 4 is the second of the two expressions in the dictionary, which is why row 1 of the
    // expression list must be selected afterwards.
    list->setCurrentIndex(find.resultModel()->index(4, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet2);
    EXPECT_EQ(TMain::selectedRow(ui().VirList), 1);
    EXPECT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("бездельничать в доме")});
    EXPECT_TRUE(find.isVisible());
}

TEST_F(FindWindowAlone, TextTheCodePageCannotHoldFindsNothingAndSaysSoInTheWindow)
{
    open(kDictionary);
    TFind &find = openFind();
    ModalScript script; // any box would be unexpected
    search(find, QStringLiteral("дом✓"));
    EXPECT_TRUE(results(find).isEmpty());
    // The message has to name the very character that cannot be held, so the user can see which
    // part of the text to change.
    EXPECT_TRUE(find.ui->StatusLabel->text().contains(QStringLiteral("«✓»")))
        << find.ui->StatusLabel->text().toStdString();
    EXPECT_TRUE(find.ui->StatusLabel->text().contains(QStringLiteral("ничего не найдено")));
    EXPECT_EQ(script.boxes().size(), 0);
    EXPECT_EQ(script.unexpected(), 0);
}

// The UTF-8 bytes of U+0301, the combining acute accent. As a macro it joins the neighbouring
// string literals at compile time, and standing in a literal of its own it ends the hex escape
// before the next letter.
#define ACUTE "\xCC\x81"

TEST_F(FindWindowAlone, AUtf8DictionaryIsSearchedWithoutRegardToStressMarksAndMarksThemInTheMatch)
{
    const QByteArray bytes = "замок= \r\n"
                             "замокDesc=висячий замо" ACUTE "к;\r\n"
                             "за" ACUTE "мок= \r\n"
                             "Σοφία= \r\n";
    openBytes(bytes);
    TFind &find = openFind();
    ModalScript script; // any box would be unexpected
    // The same three rows are expected for the plain and for the stressed query. The found text
    // keeps the mark as the file has it, so the comparison ignores the mark but the display does
    // not.
    const QStringList castle{QStringLiteral("замок|слово|название|[замок]"),
                             QStringLiteral("замок|слово|значение|висячий [замо\u0301к]"),
                             QStringLiteral("за\u0301мок|слово|название|[за\u0301мок]")};
    search(find, QStringLiteral("ЗАМОК"));
    EXPECT_EQ(results(find), castle);
    // The bold span takes in the mark: six UTF-16 units after "висячий ".
    EXPECT_EQ(find.resultModel()->data(find.resultModel()->index(1, 3), FindResultModel::MatchRole),
              QVariant(QPoint(8, 6)));
    // Set in one step, because this query contains the combining mark; the rows must not differ
    // from those of the plain query.
    find.ui->FindEdit->setText(QStringLiteral("за\u0301мок"));
    settle(find);
    EXPECT_EQ(results(find), castle);
    search(find, QStringLiteral("σοφία"));
    EXPECT_EQ(results(find), QStringList{QStringLiteral("Σοφία|слово|название|[Σοφία]")});
    // Any character may stand in a UTF-8 dictionary: no word of a code page.
    search(find, QStringLiteral("дом✓"));
    EXPECT_TRUE(results(find).isEmpty());
    EXPECT_EQ(find.ui->StatusLabel->text(), QStringLiteral("Ничего не найдено"));
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_EQ(readFile(dictPath), bytes);
}

TEST_F(FindWindowAlone, OpeningAResultAsksForItsEntryAndSaysWhenTheDictionaryNoLongerHoldsIt)
{
    open(kDictionary);
    TFind &find = openFind();
    QSignalSpy words(&find, &TFind::openWord);
    QSignalSpy expressions(&find, &TFind::openExpression);
    search(find, QStringLiteral("дом"));
    ASSERT_EQ(find.resultModel()->rowCount(), 5);
    find.ResultListOpen(1);
    ASSERT_EQ(words.size(), 1);
    EXPECT_EQ(words[0][0].toString(), QStringLiteral("хата"));
    find.ResultListOpen(4);
    ASSERT_EQ(expressions.size(), 1);
    EXPECT_EQ(expressions[0][0].toString(), QStringLiteral("сидеть сложа руки"));
    // The second argument is the expression's place among the expressions, counted from 0: «жить
    // домом» is 0 and «сидеть сложа руки» is 1.
    EXPECT_EQ(expressions[0][1].value<qsizetype>(), 1);

    // Another program deleted «хата»; the session has caught up, the
    // results have not been searched again yet.
    QString changed = kDictionary;
    changed.remove(QStringLiteral("хата= \r\nхатаSin=дом;\r\n"));
    writeFile(dictPath, cp(changed));
    // Brings the session up to date without giving the event loop a turn, so the window still
    // lists the old rows; that is the moment in which a result can point to an entry that is gone.
    ASSERT_TRUE(session.catchUp());
    find.ResultListOpen(1);
    // Still one signal, the one from before: for a vanished entry the window tells the user and
    // does not ask anyone to open it.
    EXPECT_EQ(words.size(), 1);
    EXPECT_EQ(find.ui->StatusLabel->text(), QStringLiteral("Записи «хата» в словаре больше нет"));
    // Gives the window its turn to search the changed dictionary again, after which the stale row
    // must have disappeared.
    settle(find);
    EXPECT_FALSE(results(find).join(u'\n').contains(QStringLiteral("хата")));
}

TEST_F(FindWindow, FirstResultsShowWhileTheSearchRunsAndTheMainWindowAnswers)
{
    open(kDictionary);
    TFind &find = openFind();
    // A line a part; the search is held after its second part, once the
    // first part's results have gone to the window.
    TFind::linesPerPart = 1;
    Hold hold;
    std::atomic<int> parts{0};
    // The first part passes at once, and from the second part on the worker waits. With one line
    // to a part, the first part is "дом= ", which holds exactly one match.
    TFind::afterEachPart = [&] {
        if (++parts >= 2)
            hold.wait();
    };
    // A failed ASSERT leaves the test early; this guard still lets the worker go, which would
    // otherwise sit out the whole limit. It is declared after the hold and so runs before the hold
    // is destroyed.
    const auto unhook = qScopeGuard([&] { hold.release(); });
    // Set at once instead of typed, so that one search runs; with typing, the searches for the
    // first letters would also count towards the parts.
    find.ui->FindEdit->setText(QStringLiteral("дом"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find.resultModel()->rowCount() > 0; }));
    EXPECT_TRUE(find.searching());
    EXPECT_EQ(results(find), QStringList{QStringLiteral("дом|слово|название|[дом]")});
    EXPECT_EQ(find.ui->StatusLabel->text(), QStringLiteral("Идёт поиск… найдено: 1"));
    find.ui->ResultList->doItemsLayout();
    EXPECT_TRUE(find.ui->ResultList->visualRect(find.resultModel()->index(0, 0)).isValid());

    // The main window answers while the search runs.
    ui().WordEdit->clear();
    // If the search blocked the main thread, this typing would not select the word. The check
    // after it shows that the search was still going on at that time.
    typeText(ui().WordEdit, QStringLiteral("изба"));
    EXPECT_EQ(selectedWord(main()), QStringLiteral("изба"));
    EXPECT_TRUE(find.searching());

    hold.release();
    settle(find);
    EXPECT_EQ(find.resultModel()->rowCount(), 5);
    EXPECT_EQ(find.ui->StatusLabel->text(), QStringLiteral("Найдено: 5"));
}

TEST_F(FindWindow, AChangeByAnotherProgramMidSearchShowsInTheResults)
{
    open(kDictionary);
    TFind &find = openFind();
    // The search goes a line at a time; after its first line another
    // program adds a word that holds the text, and removes «изба».
    TFind::linesPerPart = 1;
    std::atomic<bool> written{false};
    const QString path = dictPath;
    QString changed = kDictionary;
    // Only the description line goes. The word «изба» stays in the dictionary, but nothing in it
    // holds the searched text any more.
    changed.replace(QStringLiteral("избаDesc=деревянный Дом;\r\n"), QString());
    changed += QStringLiteral("домик= \r\nдомикDesc=маленький дом;\r\n");
    // Prepared before the search starts, so the hook, which runs during the search, only has to
    // write finished bytes.
    const QByteArray bytes = cp(changed);
    TFind::afterEachPart = [&] {
        // exchange() returns the old value, so the file is written once even though the hook runs
        // after each part and again in the repeated search.
        if (!written.exchange(true))
            writeFile(path, bytes);
    };
    search(find, QStringLiteral("дом"));
    EXPECT_TRUE(written.load());
    // The rows match the new file as a whole, not a mixture: «изба» is gone although it was in the
    // dictionary when the search began, and «домик», whose lines were appended, comes last with
    // two rows.
    EXPECT_EQ(results(find),
              (QStringList{QStringLiteral("дом|слово|название|[дом]"),
                           QStringLiteral("хата|слово|синонимы|[дом]"),
                           QStringLiteral("жить домом|выражение|название|жить [дом]ом"),
                           QStringLiteral("сидеть сложа руки|выражение|разъяснение|"
                                          "бездельничать в [дом]е"),
                           QStringLiteral("домик|слово|название|[дом]ик"),
                           QStringLiteral("домик|слово|значение|маленький [дом]")}));
    // The main window caught up too.
    EXPECT_TRUE(wordListTexts(main()).contains(QStringLiteral("домик")));
    EXPECT_EQ(readFile(dictPath), bytes);
}

TEST_F(FindWindow, ResultsFollowAChangeMadeInThisProgram)
{
    open(kDictionary);
    TFind &find = openFind();
    search(find, QStringLiteral("хат"));
    // One row is the synonym "хата" of «дом», the other the word «хата» itself.
    ASSERT_EQ(results(find).size(), 2);
    // Delete «хата» in the main window; the results are those of the file now.
    ui().WordEdit->setText(QStringLiteral("хата"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();
    settle(find);
    // Deleting the word does not touch the synonym lists of other words, so the row of «дом»
    // remains.
    EXPECT_EQ(results(find), QStringList{QStringLiteral("дом|слово|синонимы|[хат]а")});
}

TEST_F(FindWindowAlone, ResultListShowsTitledColumnsEachCellsTooltipAndWholeRowsToScreenReaders)
{
    open(kDictionary);
    TFind &find = openFind();
    search(find, QStringLiteral("дом"));
    ResultListView *list = find.ui->ResultList;
    EXPECT_EQ(list->objectName(), QStringLiteral("ResultList"));

    // Four titled columns in a header above the rows, the last stretching.
    QHeaderView *header = list->header();
    ASSERT_EQ(header->count(), 4);
    QStringList titles;
    for (int column = 0; column < 4; ++column)
        titles.append(header->model()->headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Запись"), QStringLiteral("Вид"),
                                   QStringLiteral("Поле"), QStringLiteral("Найдено")}));
    EXPECT_EQ(list->columnWidth(0), 150);
    EXPECT_EQ(list->columnWidth(1), 80);
    EXPECT_EQ(list->columnWidth(2), 90);
    // The last column must end exactly at the right edge of the viewport, whatever width the
    // window got.
    EXPECT_EQ(header->sectionPosition(3) + header->sectionSize(3), list->viewport()->width());
    EXPECT_TRUE(header->isVisible());
    // QRect::bottom() is the last row of pixels inside the rectangle, so the rows begin one pixel
    // below it.
    EXPECT_EQ(header->geometry().bottom() + 1, list->viewport()->geometry().top());

    // The tooltip is the cell's under the mouse, the match in brackets.
    const QStringList tips{QStringLiteral("изба"), QStringLiteral("слово"),
                           QStringLiteral("значение"), QStringLiteral("деревянный [Дом]")};
    list->doItemsLayout();
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        const QRect cell = list->visualRect(find.resultModel()->index(2, column));
        // Five pixels inside the visible part of the cell: the left edge may lie outside the view
        // when it is scrolled sideways, and then 0 is used instead.
        const QPoint at(std::max(cell.left(), 0) + 5, cell.center().y());
        ASSERT_EQ(list->cellAt(at), find.resultModel()->index(2, column));
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        // Sent straight to the viewport, so the test does not depend on the time the mouse has to
        // rest before a tooltip appears.
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), tips[column]);
        // Without this, the tip of one column could still be showing when the next is checked.
        QToolTip::hideText();
    }

    // A screen reader meets a list with an item a row, which reads all of it.
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->role(), QAccessible::List);
    // The children are rows and not cells, so their number equals the row count and not four times
    // that; child(2) is the row of «изба».
    EXPECT_EQ(reader->childCount(), find.resultModel()->rowCount());
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Найденные записи"));
    EXPECT_EQ(reader->child(2)->text(QAccessible::Name),
              QStringLiteral("изба, слово, значение: деревянный [Дом]"));
    EXPECT_EQ(reader->child(4)->text(QAccessible::Name),
              QStringLiteral("сидеть сложа руки, выражение, разъяснение: бездельничать в [дом]е"));
}

// --------------------------------------------------------------------------
// The check

// The group rows' texts, then each finding as "entry|remark".
QStringList checkRows(TCheck &check)
{
    QStringList rows;
    CheckResultModel *model = check.resultModel();
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        rows.append(model->data(group).toString());
        // Findings are children of their group row, so they are looked up with the group as
        // parent; the two leading spaces keep them apart from group headings in the flat list.
        for (int r = 0; r < model->rowCount(group); ++r)
            rows.append(
                QStringLiteral("  %1|%2").arg(model->data(model->index(r, 0, group)).toString(),
                                              model->data(model->index(r, 1, group)).toString()));
    }
    return rows;
}

class CheckWindowAlone : public SessionTest
{
  protected:
    static void settle(TCheck &check)
    {
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(20);
            quiet = check.checking() ? 0 : quiet + 1;
        }
    }
    static QStringList shown(TCheck &check) { return checkRows(check); }
};

class CheckWindow : public MainWindowTest
{
  protected:
    TCheck &openCheck()
    {
        EXPECT_TRUE(showActive(main()));
        // F7 goes to the word field for the same reason as Ctrl+F in the search fixture. Pressed
        // again after the window was closed, it brings back the same window object, which one of
        // the tests relies on.
        QTest::keyClick(ui().WordEdit, Qt::Key_F7);
        EXPECT_NE(main().Check, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main().Check));
        settle(*main().Check);
        return *main().Check;
    }
    static void settle(TCheck &check)
    {
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(20);
            quiet = check.checking() ? 0 : quiet + 1;
        }
    }
    static QStringList shown(TCheck &check) { return checkRows(check); }
};

const QString kFaulty = QStringLiteral("дом= \r\n"
                                       "домSin=хата;терем;\r\n"
                                       "хата= \r\n"
                                       "хатаDesc=изба;\r\n"
                                       "ночь= \r\n"
                                       "ночьAnt=день;\r\n"
                                       "день= \r\n"
                                       "деньAnt=ночь;\r\n"
                                       "котSin=кошка;\r\n"
                                       "пустоVir=;\r\n");

TEST_F(CheckWindow, ListsEachKindWithItsCountAndGoesToTheEntry)
{
    open(kFaulty);
    TCheck &check = openCheck();
    EXPECT_TRUE(check.isVisible());
    EXPECT_FALSE(check.isModal());
    EXPECT_EQ(check.windowTitle(), QStringLiteral("Проверка словаря"));
    // The eleven kinds are listed even when their count is 0. A finding falls under one kind only:
    // «терем» is a missing word and not a one-sided link as well, and «кошка» is not reported
    // missing because its line has no owner.
    EXPECT_EQ(shown(check),
              (QStringList{
                  QStringLiteral("Синонимы и антонимы, которых нет в словаре: 1"),
                  QStringLiteral("  дом|синоним «терем»: такого слова в словаре нет"),
                  QStringLiteral("Односторонние связи: 1"),
                  QStringLiteral("  дом|синоним «хата», но у слова «хата» нет синонима «дом»"),
                  QStringLiteral("Противоречивые связи: 0"),
                  QStringLiteral("И синоним, и антоним одного слова: 0"),
                  QStringLiteral("Слово среди своих синонимов или антонимов: 0"),
                  QStringLiteral("Строки «…Desc», «…Sin», «…Ant» без слова: 1"),
                  QStringLiteral("  строка 9|строка 9 «котSin=кошка;»: слова, которому она "
                                 "принадлежит, нет"),
                  QStringLiteral("Строки без «=»: 0"),
                  QStringLiteral("Повторные имена, до которых не доходит поиск: 0"),
                  QStringLiteral("Строки с пустым именем: 0"),
                  QStringLiteral("Пустые слова: 0"),
                  QStringLiteral("Выражения без разъяснения: 1"),
                  QStringLiteral("  пусто|разъяснение пусто"),
              }));
    EXPECT_TRUE(check.ui->FixBtn->isEnabled());
    EXPECT_TRUE(check.ui->ProgressBar->isHidden());

    // A double-click on a finding goes to its entry.
    check.ui->ResultTree->expandAll();
    const QModelIndex oneSided = check.resultModel()->index(
        0, 0, check.resultModel()->groupIndex(dictcheck::Kind::OneSided));
    doubleClick(check.ui->ResultTree, oneSided);
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet1);
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("дом"));
    EXPECT_EQ(listItems(main(), "SinList"),
              (QStringList{QStringLiteral("хата"), QStringLiteral("терем")}));

    // Enter on an expression's finding goes to the expression.
    const QModelIndex empty = check.resultModel()->index(
        0, 0, check.resultModel()->groupIndex(dictcheck::Kind::EmptyExpression));
    check.ui->ResultTree->setFocus();
    check.ui->ResultTree->setCurrentIndex(empty);
    QTest::keyClick(check.ui->ResultTree, Qt::Key_Return);
    EXPECT_EQ(ui().PageCnt->currentWidget(), ui().TabSheet2);
    EXPECT_EQ(TMain::selectedRow(ui().VirList), 0);
    // Neither checking nor going to entries may write to the file.
    EXPECT_EQ(readFile(dictPath), cp(kFaulty));
}

TEST_F(CheckWindowAlone, QuotesCutAtEightyCharactersAndExpressionsLoseTheirSuffix)
{
    // One character over the limit, so the quotation is expected to be its first 80 characters and
    // an ellipsis. The line made next has 1 + 79 = 80 characters, just at the limit, and must be
    // quoted whole.
    const QString item = QString(81, QChar(u'Ё'));
    const QString line = QStringLiteral("№") + QString(79, QChar(u'ж'));
    open(
        QStringLiteral("Ёж= \r\nЁжSin=%1;\r\n%2\r\nпустоVir=;\r\nПУСТОVir=x;\r\n").arg(item, line));
    const QStringList rows = shown(openCheck());
    EXPECT_TRUE(rows.contains(
        QStringLiteral("  Ёж|синоним «%1…»: такого слова в словаре нет").arg(item.first(80))))
        << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("  строка 3|строка 3 «%1» без «=»").arg(line)))
        << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(
        QStringLiteral("  ПУСТО|строка 5 «ПУСТОVir=x;»: это имя уже есть в строке 4")))
        << rows.join(u'\n').toStdString();
}

TEST_F(CheckWindow, ALongCheckShowsItsProgressAndCancelStopsItWhileTheMainWindowAnswers)
{
    open(kFaulty);
    Hold hold;
    TCheck::beforeCheck = [&] { hold.wait(); };
    // No TearDown of this fixture clears the hook, so the guard has to do it, and it must also
    // free the worker when an ASSERT ends the test early.
    const auto unhook = qScopeGuard([&] {
        hold.release();
        TCheck::beforeCheck = nullptr;
    });
    // Opened by hand, because openCheck() waits for the check to end, and this one is being held.
    EXPECT_TRUE(showActive(main()));
    QTest::keyClick(ui().WordEdit, Qt::Key_F7);
    ASSERT_NE(main().Check, nullptr);
    TCheck &check = *main().Check;
    ASSERT_TRUE(check.checking());
    // A check that ends within half a second never shows a bar.
    EXPECT_TRUE(check.ui->ProgressBar->isHidden());
    EXPECT_TRUE(check.ui->CancelBtn->isHidden());
    // The bar comes from a timer once the delay has passed; a loaded machine runs it late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return check.ui->ProgressBar->isVisible(); }, 30000));
    ASSERT_TRUE(check.checking());
    EXPECT_TRUE(check.ui->ProgressBar->isVisible());
    EXPECT_TRUE(check.ui->CancelBtn->isVisible());
    EXPECT_EQ(check.ui->StatusLabel->text(), QStringLiteral("Идёт проверка…"));

    // The main window answers while the check runs.
    ui().WordEdit->clear();
    typeText(ui().WordEdit, QStringLiteral("хата"));
    EXPECT_EQ(selectedWord(main()), QStringLiteral("хата"));

    QTest::mouseClick(check.ui->CancelBtn, Qt::LeftButton);
    // The cancel is given first and the worker freed second; the other way round, a check of ten
    // lines could be over before the click.
    hold.release();
    settle(check);
    EXPECT_FALSE(check.checking());
    EXPECT_TRUE(check.ui->ProgressBar->isHidden());
    EXPECT_TRUE(check.ui->CancelBtn->isHidden());
    EXPECT_EQ(check.ui->StatusLabel->text(), QStringLiteral("Проверка прервана"));
    // A cancelled check shows no groups at all, not even those with a count of 0, so its partial
    // findings cannot be mistaken for a report. Without a report there is nothing to complete
    // either, hence the disabled button.
    EXPECT_EQ(check.resultModel()->rowCount(), 0);
    EXPECT_FALSE(check.ui->FixBtn->isEnabled());

    // The next check runs whole.
    TCheck::beforeCheck = nullptr;
    QTest::mouseClick(check.ui->RecheckBtn, Qt::LeftButton);
    settle(check);
    EXPECT_EQ(check.resultModel()->rowCount(), dictcheck::kKinds);
    EXPECT_TRUE(check.ui->ProgressBar->isHidden());
    EXPECT_EQ(readFile(dictPath), cp(kFaulty));
}

TEST_F(CheckWindow, BackLinksAfterTheQuestionInOneChangeOfTheFile)
{
    open(kFaulty);
    TCheck &check = openCheck();
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    check.ui->FixBtn->click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Confirm"));
    // One word, because only «хата» gets a new link. «терем» is missing from the dictionary and
    // has no list that could be completed.
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Дополнить обратные связи? Изменятся списки "
                                                     "синонимов и антонимов у слов: 1."));
    QString expected = kFaulty;
    // «хата» had no synonym line, so a new one is added at the end of the file and the lines
    // before it stay untouched.
    expected += QStringLiteral("хатаSin=дом;\r\n");
    EXPECT_EQ(readFile(dictPath), cp(expected));
    settle(check);
    EXPECT_EQ(check.resultModel()
                  ->data(check.resultModel()->groupIndex(dictcheck::Kind::OneSided))
                  .toString(),
              QStringLiteral("Односторонние связи: 0"));
    // With no one-sided link left, the button has nothing more to do.
    EXPECT_FALSE(check.ui->FixBtn->isEnabled());
    // The main window shows the file as it is now.
    ui().WordEdit->setText(QStringLiteral("хата"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    EXPECT_EQ(listItems(main(), "SinList"), QStringList{QStringLiteral("дом")});

    // One change of the file, so one undo takes it all back, and the check
    // follows.
    EXPECT_EQ(ui().UndoItem->text(), QStringLiteral("&Отменить: дополнение обратных связей"));
    main().UndoItemClick();
    // The undo must restore the file exactly, which includes removing the appended line.
    EXPECT_EQ(readFile(dictPath), cp(kFaulty));
    settle(check);
    EXPECT_EQ(check.resultModel()
                  ->data(check.resultModel()->groupIndex(dictcheck::Kind::OneSided))
                  .toString(),
              QStringLiteral("Односторонние связи: 1"));
}

TEST_F(CheckWindow, APairThatDisagreesInKindIsShownAsAContradictionAndNotCompleted)
{
    const QString text = QStringLiteral("в= \r\nвAnt=г;\r\nг= \r\nгSin=в;\r\n");
    open(text);
    TCheck &check = openCheck();
    const QStringList rows = shown(check);
    EXPECT_TRUE(rows.contains(QStringLiteral("Односторонние связи: 0")))
        << rows.join(u'\n').toStdString();
    // «г» does answer «в», but as a synonym where «в» calls it an antonym. Which of the two is
    // right cannot be derived, so the pair is counted once as a contradiction and not as a
    // one-sided link.
    const qsizetype at = rows.indexOf(QStringLiteral("Противоречивые связи: 1"));
    ASSERT_GE(at, 0) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.value(at + 1), QStringLiteral("  в|антоним «г», но у слова «г» синоним «в»"));
    EXPECT_FALSE(check.ui->FixBtn->isEnabled());
    EXPECT_EQ(readFile(dictPath), cp(text));
}

TEST_F(CheckWindow, ShownAgainAfterTheDictionaryChangedItChecksTheDictionaryAsItIsNow)
{
    const QString fixture = QStringLiteral("кот= \r\nкотSin=кошак;\r\nкошак= \r\n");
    open(fixture);
    auto oneSided = [](TCheck &check) {
        return check.resultModel()
            ->data(check.resultModel()->groupIndex(dictcheck::Kind::OneSided))
            .toString();
    };
    auto closeBox = [](TCheck &check) {
        // Escape hides the window but does not destroy it; the loop below checks that the same
        // object comes back.
        QTest::keyClick(&check, Qt::Key_Escape);
        EXPECT_FALSE(check.isVisible());
    };
    TCheck &check = openCheck();
    EXPECT_TRUE(check.ui->StatusLabel->text().startsWith(QStringLiteral("Проверено строк: 3.")));
    EXPECT_EQ(oneSided(check), QStringLiteral("Односторонние связи: 1"));

    // One way of changing the dictionary while the window is closed, with the beginning of the
    // status line, the heading and the button state expected when it is shown again.
    struct Step {
        const char *what;
        std::function<void()> change;
        const char *lines;
        const char *oneSided;
        bool fix;
    };
    // The order counts, as each step starts from the file the last one left. The delete takes two
    // of three lines away, the undo brings them back with their one-sided link, and the other
    // program's file has four lines in which the link is answered.
    const Step steps[] = {
        {"a delete in this window",
         [&] {
             ui().WordEdit->setText(QStringLiteral("кот"));
             ModalScript yes;
             yes.then(ModalScript::pressButton(QStringLiteral("&Yes")));
             main().N9Click();
             EXPECT_EQ(readFile(dictPath), cp("кошак= \r\n"));
         },
         "Проверено строк: 1.", "Односторонние связи: 0", false},
        {"Ctrl+Z", [&] { main().UndoItemClick(); }, "Проверено строк: 3.", "Односторонние связи: 1",
         true},
        {"another program's write",
         [&] { writeFile(dictPath, cp(fixture + QStringLiteral("кошакSin=кот;\r\n"))); },
         "Проверено строк: 4.", "Односторонние связи: 0", false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Closed before the change, so that the new report can only come from showing the window
        // again.
        closeBox(check);
        step.change();
        // ASSERT, because the checks that follow read the window through the old reference, which
        // is of use only if it is the same object.
        ASSERT_EQ(&openCheck(), &check);
        EXPECT_TRUE(check.ui->StatusLabel->text().startsWith(QString::fromUtf8(step.lines)))
            << check.ui->StatusLabel->text().toStdString();
        EXPECT_EQ(oneSided(check), QString::fromUtf8(step.oneSided));
        EXPECT_EQ(check.ui->FixBtn->isEnabled(), step.fix);
    }
}

TEST_F(CheckWindow, BackLinksRightAfterAChangeCheckAgainInsteadOfAskingAboutTheOldReport)
{
    open(QStringLiteral("кот= \r\nкотSin=кошак;\r\nкошак= \r\nпёс= \r\n"));
    TCheck &check = openCheck();
    // «кот» names «кошак» without being named back, so there is a link to complete before the
    // delete takes it away.
    ASSERT_TRUE(check.ui->FixBtn->isEnabled());
    {
        // This script lives only in the inner block, so the later one alone watches whether the
        // button asks a question.
        ModalScript yes;
        yes.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        ui().WordEdit->setText(QStringLiteral("кот"));
        main().N9Click();
    }
    // Pressed before the window has had its turn to check again.
    ModalScript none;
    check.ui->FixBtn->click();
    // No question may be asked: the report still on display speaks of a word that is already
    // deleted, and a "yes" would have been given on false grounds.
    EXPECT_EQ(none.boxes().size(), 0);
    EXPECT_EQ(check.ui->StatusLabel->text(),
              QStringLiteral("Словарь изменился: проверка повторена"));
    settle(check);
    EXPECT_EQ(check.resultModel()
                  ->data(check.resultModel()->groupIndex(dictcheck::Kind::OneSided))
                  .toString(),
              QStringLiteral("Односторонние связи: 0"));
    EXPECT_FALSE(check.ui->FixBtn->isEnabled());
    // Only the delete shows in the file: «кошак» did not receive a link to the deleted word.
    EXPECT_EQ(readFile(dictPath), cp("кошак= \r\nпёс= \r\n"));
}

TEST_F(CheckWindowAlone, BackLinksAnsweredNoWriteNothing)
{
    open(kFaulty);
    TCheck &check = openCheck();
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&No")));
    check.ui->FixBtn->click();
    EXPECT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(readFile(dictPath), cp(kFaulty));
}

TEST_F(CheckWindowAlone, AUtf8DictionaryCountsAStressedSynonymAsItsWordAndWritesTheBackLinkInUtf8)
{
    const QByteArray bytes = "\xEF\xBB\xBF"
                             "замок= \r\n"
                             "замокDesc=крепость;\r\n"
                             "твердыня= \r\n"
                             "твердыняSin=за" ACUTE "мок;Оплот;\r\n";
    openBytes(bytes);
    TCheck &check = openCheck();
    CheckResultModel *model = check.resultModel();
    // The one missing word is «Оплот». The stressed "за́мок" is recognised as the word «замок»; if
    // the mark counted, the number here would be 2 and there would be no one-sided link to
    // complete.
    EXPECT_TRUE(model->data(model->groupIndex(dictcheck::Kind::MissingWord))
                    .toString()
                    .endsWith(QStringLiteral(": 1")));
    EXPECT_EQ(model->data(model->groupIndex(dictcheck::Kind::OneSided)).toString(),
              QStringLiteral("Односторонние связи: 1"));
    // The pair is told by the word the synonym names.
    EXPECT_TRUE(shown(check).contains(
        QStringLiteral("  твердыня|синоним «замок», но у слова «замок» нет синонима «твердыня»")))
        << shown(check).join(u'\n').toStdString();
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    check.ui->FixBtn->click();
    ASSERT_EQ(script.boxes().size(), 1);
    // The old bytes stay as they were, with the byte order mark and the stress mark, and the new
    // line is added in the file's own encoding.
    EXPECT_EQ(readFile(dictPath), bytes + "замокSin=твердыня;\r\n");
    settle(check);
    EXPECT_EQ(model->data(model->groupIndex(dictcheck::Kind::OneSided)).toString(),
              QStringLiteral("Односторонние связи: 0"));
}

TEST_F(CheckWindowAlone, BackLinksAfterAnotherProgramsChangeCheckAgainInsteadOfAsking)
{
    open(kFaulty);
    TCheck &check = openCheck();
    // Another program makes the pair two-sided itself.
    QString changed = kFaulty + QStringLiteral("хатаSin=дом;изба;\r\n");
    writeFile(dictPath, cp(changed));
    ModalScript script;
    // Pressing the button has to notice by itself that the file was changed. Acting on the old
    // report would add a link that is already there.
    check.ui->FixBtn->click();
    EXPECT_EQ(script.boxes().size(), 0);
    settle(check);
    EXPECT_EQ(readFile(dictPath), cp(changed));
    EXPECT_EQ(check.resultModel()
                  ->data(check.resultModel()->groupIndex(dictcheck::Kind::OneSided))
                  .toString(),
              QStringLiteral("Односторонние связи: 0"));
}

TEST(ServiceMenu, ComesBeforeHelpWithItsItemsAndKeys)
{
    // Made before the windows and therefore destroyed after them, so the sandbox is in place for
    // as long as they exist.
    Sandbox box;
    ProgramWindows w;
    const QList<QAction *> menus = w.main.ui->MainMenu1->actions();
    QStringList titles;
    for (QAction *menu : menus)
        titles.append(menu->text());
    // Requires the help menu to come directly after the service menu. If both were missing, the
    // sides would be 0 and -1, so the comparison would fail in that case too.
    EXPECT_EQ(titles.indexOf(QStringLiteral("&Сервис")) + 1,
              titles.indexOf(QStringLiteral("&Помощь")));
    EXPECT_EQ(titles.first(), QStringLiteral("&Файл"));
    EXPECT_EQ(w.main.ui->N21->text(), QStringLiteral("&Найти в тексте…"));
    EXPECT_EQ(w.main.ui->N21->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(w.main.ui->N22->text(), QStringLiteral("&Проверить словарь…"));
    EXPECT_EQ(w.main.ui->N22->shortcut(), QKeySequence(Qt::Key_F7));
}

} // namespace
