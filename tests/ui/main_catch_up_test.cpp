// The windows follow another program's write of the dictionary on their own,
// while the user does nothing: the word list, the expression list, the
// search's results and the check's report; never under an open dialog, and
// never losing what the user typed or chose. The other program is a real
// second process that saves as an atomic save does: a temporary file in the
// folder, renamed over the dictionary. And the session tells each change of
// the lines once, whoever made it.

#include "CheckU.h"
#include "DictionarySession.h"
#include "FindU.h"
#include "TestSupport.h"
#include "ui_AddU.h"
#include "ui_CheckU.h"
#include "ui_FindU.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace testsupport;

namespace
{

const QString kBefore = QStringLiteral("aaaoj= \r\n"
                                       "aaaojDesc=буквы;\r\n"
                                       "кот= \r\n"
                                       "котDesc=зверь;\r\n"
                                       "кошка= \r\n"
                                       "в домеVir=внутри;\r\n"
                                       "на улицеVir=снаружи;\r\n");
// Another copy deleted «aaaoj» and gave «кот» a synonym.
const QString kAfter = QStringLiteral("кот= \r\n"
                                      "котDesc=зверь;\r\n"
                                      "котSin=кошка;\r\n"
                                      "кошка= \r\n"
                                      "в домеVir=внутри;\r\n"
                                      "на улицеVir=снаружи;\r\n");

// Long enough for a loaded machine; the catch-up itself comes within a
// fraction of it.
constexpr int kPatienceMs = 5000;

class CatchUp : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sh")).isEmpty())
            GTEST_SKIP() << "no sh to play the other program";
    }

    // Another process replaces the dictionary with \a text, as an atomic
    // save does.
    void writeByAnotherProgram(const QString &text)
    {
        const QString source = box.path(QStringLiteral("next.dic"));
        writeFile(source, cp(text));
        QProcess sh;
        sh.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("cat \"$0\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\""), source,
                  dictPath});
        ASSERT_TRUE(sh.waitForFinished(10000));
        ASSERT_EQ(sh.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(sh.exitCode(), 0);
        ASSERT_EQ(readFile(dictPath), cp(text));
    }

    bool listsAaaoj() const { return wordListTexts(main()).contains(QStringLiteral("aaaoj")); }
};

TEST_F(CatchUp, IdleWindowsFollowAnotherProgramsWriteKeepingWhatTheUserTypedAndChose)
{
    open(kBefore);
    ASSERT_TRUE(showActive(main()));
    // An expression chosen with its explanation shown, and a word being
    // typed after another was looked up.
    clickListRow(ui().VirList, 1);
    ASSERT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("снаружи")});
    typeText(ui().WordEdit, QStringLiteral("кот"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    ASSERT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("зверь"));
    ui().WordEdit->clear();
    typeText(ui().WordEdit, QStringLiteral("кош"));
    ASSERT_EQ(selectedWord(main()), QStringLiteral("кошка"));

    // The search and the check, open beside it.
    QTest::keyClick(ui().WordEdit, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(main().Find, nullptr);
    TFind &find = *main().Find;
    find.ui->FindEdit->setText(QStringLiteral("aaa"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find.searching(); }, kPatienceMs));
    ASSERT_EQ(find.resultModel()->rowCount(), 1);
    main().N22Click();
    ASSERT_NE(main().Check, nullptr);
    TCheck &check = *main().Check;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return check.ui->StatusLabel->text().startsWith(QStringLiteral("Проверено строк: 7."));
        },
        kPatienceMs));

    writeByAnotherProgram(kAfter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listsAaaoj(); }, kPatienceMs));
    EXPECT_EQ(wordListTexts(main()), (QStringList{QStringLiteral("кот"), QStringLiteral("кошка")}));
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("кош"));
    EXPECT_EQ(selectedWord(main()), QStringLiteral("кошка"));
    EXPECT_EQ(TMain::selectedRow(ui().VirList), 1);
    EXPECT_EQ(listItems(main(), "ObList"), QStringList{QStringLiteral("снаружи")});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !find.searching() && find.resultModel()->rowCount() == 0; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return check.ui->StatusLabel->text().startsWith(QStringLiteral("Проверено строк: 6."));
        },
        kPatienceMs))
        << check.ui->StatusLabel->text().toStdString();
    EXPECT_EQ(readFile(dictPath), cp(kAfter));
}

TEST_F(CatchUp, WaitsWhileADialogIsOpenAndComesOnceItCloses)
{
    open(kBefore);
    ASSERT_TRUE(showActive(main()));
    bool sawDialog = false;
    bool listedWhileOpen = false;
    QTimer::singleShot(100, &main(), [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        sawDialog = dialog != nullptr;
        writeByAnotherProgram(kAfter);
        QTest::qWait(DictionarySession::watchDelayMs + 800);
        listedWhileOpen = listsAaaoj();
        if (dialog)
            dialog->close();
    });
    main().N7Click(); // the About box, after which the window reads nothing itself
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(listedWhileOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listsAaaoj(); }, kPatienceMs));
}

TEST_F(CatchUp, ASearchEndingUnderADialogLeavesTheCatchUpUntilItCloses)
{
    open(kBefore);
    ASSERT_TRUE(showActive(main()));
    main().N21Click();
    TFind &find = *main().Find;
    // The search waits after its first line until the other program has
    // written, then ends while the About box is open.
    std::atomic<bool> written{false};
    TFind::linesPerPart = 1;
    TFind::afterEachPart = [&] {
        QDeadlineTimer deadline(20000);
        while (!written.load() && !deadline.hasExpired())
            QThread::msleep(2);
    };
    const auto unhook = qScopeGuard([&] {
        written = true;
        TFind::afterEachPart = nullptr;
        TFind::linesPerPart = qsizetype(1) << 15;
    });
    find.ui->FindEdit->setText(QStringLiteral("кот"));
    ASSERT_TRUE(find.searching());
    bool endedWhileOpen = false;
    bool listedWhileOpen = false;
    QTimer::singleShot(100, &main(), [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        writeByAnotherProgram(kAfter);
        written = true;
        endedWhileOpen = QTest::qWaitFor([&] { return !find.searching(); }, kPatienceMs);
        QTest::qWait(DictionarySession::watchDelayMs + 500);
        listedWhileOpen = listsAaaoj();
        if (dialog)
            dialog->close();
    });
    main().N7Click();
    EXPECT_TRUE(endedWhileOpen);
    EXPECT_TRUE(listedWhileOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listsAaaoj(); }, kPatienceMs));
}

using SessionSignal = MainWindowTest;

TEST_F(SessionSignal, EachChangeIsToldOnceAndNothingIsToldWhenNothingChanged)
{
    open(kBefore);
    QSignalSpy changed(&main().session(), &DictionarySession::changed);
    struct Step {
        const char *what;
        std::function<void()> run;
        int told;
    };
    const Step steps[] = {
        {"a delete",
         [&] {
             ui().WordEdit->setText(QStringLiteral("aaaoj"));
             ModalScript yes;
             yes.then(ModalScript::pressButton(QStringLiteral("&Yes")));
             main().N9Click();
         },
         1},
        {"its undo", [&] { main().UndoItemClick(); }, 1},
        {"the word dialog closed with nothing added",
         [&] {
             ModalScript ok;
             ok.then([this](QWidget *) { add().ui->OkBtn->click(); });
             main().N3Click();
         },
         0},
        {"a catch-up with a file no one wrote", [&] { main().session().catchUp(); }, 0},
        {"the search window's catch-up after another program's write",
         [&] {
             writeFile(dictPath, cp(kAfter));
             main().N21Click();
             main().Find->ui->FindEdit->setText(QStringLiteral("кот"));
         },
         1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        changed.clear();
        step.run();
        QTest::qWait(20);
        // The search window catches up when its search thread ends, which on a loaded machine
        // can be well after the step.
        (void)QTest::qWaitFor(
            [&] {
                return changed.size() >= step.told && !(main().Find && main().Find->searching());
            },
            kPatienceMs);
        EXPECT_EQ(changed.size(), step.told);
    }
}

} // namespace
