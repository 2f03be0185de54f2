// Writes whose new file stands though the system could not confirm that it
// reached the disk (the folder's sync after the rename fails): through the
// real windows, each is a change made. The lists and Отменить / Вернуть
// follow the file, the warning box says the change is written but not
// confirmed, and the next undo or redo goes through instead of being refused.

#include "AddU.h"
#include "CheckU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "store/DictCheck.h"
#include "store/SafeFile.h"
#include "ui_AddU.h"
#include "ui_CheckU.h"
#include "ui_MainU.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

using namespace testsupport;

namespace
{

// Two words, «дом» with a meaning and «кот» without, then two expressions. Each line ends in CR
// LF, so an expected file can be built by adding whole lines at the end or leaving whole lines
// out.
const QString kOpened = QStringLiteral("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n"
                                       "бегVir=движение;\r\n");
// A new word's lines are expected at the end of the file, although the word list shows «аист»
// first.
const QString kAdded = kOpened + QStringLiteral("аист= \r\nаистDesc=птица;\r\n");

// Fixture for changes made while FileReplace::InjectedFault makes the SyncFolder step fail. A test
// must keep the fault object alive around exactly the saves that should go unconfirmed, because
// its scope decides which of them meet the failure.
class UnconfirmedWrite : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        open(kOpened);
        // Qt matches a menu shortcut in the active window, so without this the Ctrl keys sent by
        // press() might not reach Отменить and Вернуть.
        ASSERT_TRUE(showActive(main()));
        ui().WordEdit->setFocus();
    }

    /// Ctrl+<key> in the word field, back in the main window after any
    /// modal one, as a user presses it.
    void press(Qt::Key key)
    {
        EXPECT_TRUE(showActive(main()));
        ui().WordEdit->setFocus();
        QTest::keyClick(ui().WordEdit, key, Qt::ControlModifier);
    }

    /// Checks that exactly one box came, the warning naming \a done.
    static void expectWarning(const QList<SeenBox> &boxes, const QString &done)
    {
        // ASSERT_EQ leaves this helper before front() could touch an empty list, but the calling
        // test runs on. A caller that indexes its own list of boxes has to check the size itself.
        ASSERT_EQ(boxes.size(), 1);
        const SeenBox &box = boxes.front();
        EXPECT_EQ(box.title, QStringLiteral("Veltrano Lexomir"));
        EXPECT_EQ(box.icon, int(QMessageBox::Warning));
        EXPECT_TRUE(box.text.contains(done)) << box.text.toStdString();
        // The text must tell an unconfirmed write from a failed one: it names the change and the
        // missing confirmation, and must not carry the «Stream write error» wording.
        EXPECT_TRUE(box.text.contains(QStringLiteral("не подтвердила, что запись дошла до диска")))
            << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QStringLiteral("Stream write error")));
        EXPECT_TRUE(box.text.endsWith(u'.')) << box.text.toStdString();
    }

    QString undoText() const { return ui().UndoItem->text(); }
    QString redoText() const { return ui().RedoItem->text(); }
};

TEST_F(UnconfirmedWrite, AnAddAndItsUndoAndRedoAreShownInTheListsAndTheHistoryWithAWarning)
{
    // Lives to the end of the test, so the add, the undo and the redo below all run with the
    // folder's sync failing.
    const FileReplace::InjectedFault unsynced(FileReplace::Step::SyncFolder, 0, EIO);
    {
        ModalScript script;
        QString leftInDialog;
        QList<SeenBox> boxes;
        // Queued before N3Click() opens the add window, since the step has to run while that
        // window is up.
        script.then([&](QWidget *) {
            add().ui->WordEdit1->setText(QStringLiteral("аист"));
            add().ui->DescMemo1->setPlainText(QStringLiteral("птица"));
            {
                // The warning comes up while the add window is still open, so a second script
                // answers it. Its boxes are copied out because the script ends with this block.
                ModalScript inDialog(ModalScript::pressDefault());
                add().ui->AddBtn->click();
                boxes = inDialog.boxes();
            }
            // Read before OkBtn closes the window. An empty field shows that the entry was taken
            // as saved, whereas a failed add would leave the word there.
            leftInDialog = add().ui->WordEdit1->text();
            add().ui->OkBtn->click();
        });
        main().N3Click();
        EXPECT_EQ(script.unexpected(), 0);
        expectWarning(boxes, QStringLiteral("добавление слова «аист»"));
        EXPECT_EQ(leftInDialog, QString()) << "the dialog kept the entry as if it had failed";
    }
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp(kAdded)));
    // The list is in alphabetical order, not file order: «аист» stands last in the file and first
    // here.
    EXPECT_EQ(wordListTexts(main()),
              (QStringList{QStringLiteral("аист"), QStringLiteral("дом"), QStringLiteral("кот")}));
    EXPECT_TRUE(ui().UndoItem->isEnabled());
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить: добавление слова «аист»"));

    {
        ModalScript script(ModalScript::pressDefault());
        press(Qt::Key_Z);
        expectWarning(script.boxes(), QStringLiteral("отменено: добавление слова «аист»"));
    }
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp(kOpened)));
    EXPECT_EQ(wordListTexts(main()), (QStringList{QStringLiteral("дом"), QStringLiteral("кот")}));
    // The add was the single change made, so undoing it empties the undo side and moves the same
    // name over to Вернуть.
    EXPECT_FALSE(ui().UndoItem->isEnabled());
    EXPECT_EQ(redoText(), QStringLiteral("&Вернуть: добавление слова «аист»"));

    {
        ModalScript script(ModalScript::pressDefault());
        press(Qt::Key_Y);
        expectWarning(script.boxes(), QStringLiteral("возвращено: добавление слова «аист»"));
    }
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp(kAdded)));
    EXPECT_EQ(wordListTexts(main()).size(), 3);
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить: добавление слова «аист»"));
    // One failed sync for each of the three saves: add, undo and redo. Another number would mean
    // that a save skipped the sync or ran it again.
    EXPECT_EQ(unsynced.fired(), 3);
}

// Each delete with the folder's sync failing, then an undo once the disk
// answers again: no box but the warning, and the undo is not refused.
TEST_F(UnconfirmedWrite, EachDeleteIsShownAndItsUndoGoesThrough)
{
    // One kind of delete: done is the wording looked for in both the warning and the Отменить
    // item, written is the whole file expected afterwards, and the two lists are what the window
    // must then show.
    struct Case {
        const char *name;
        std::function<void()> remove;
        const char *done;
        const char *written;
        QStringList words, expressions;
    };
    // The actions capture this and call ui() and main() when they run, so they reach the window
    // opened for their own case and not the one that w.reset() dropped.
    const Case cases[] = {
        {"word",
         [this] {
             ui().WordEdit->clear();
             typeText(ui().WordEdit, QStringLiteral("кот"));
             press(Qt::Key_D);
         },
         "удаление слова «кот»",
         "дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\nбегVir=движение;\r\n",
         {QStringLiteral("дом")},
         {QStringLiteral("идти"), QStringLiteral("бег")}},
        {"expression",
         [this] {
             ui().PageCnt->setCurrentWidget(ui().TabSheet2);
             // Rows count from zero, so row 1 is «бег», after «идти». The page with the list has
             // to be the current one before its row can be clicked, and the first page is put back
             // for the Ctrl+Z that follows.
             clickListRow(ui().VirList, 1);
             main().N13Click();
             ui().PageCnt->setCurrentWidget(ui().TabSheet1);
         },
         "удаление выражения «бег»",
         "дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n",
         {QStringLiteral("дом"), QStringLiteral("кот")},
         {QStringLiteral("идти")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the window of SetUp or of the case before and starts again from kOpened, so the
        // second case sees neither the first one's history nor its file.
        w.reset();
        open(kOpened);
        ASSERT_TRUE(showActive(main()));
        {
            // The end of this inner block lifts the fault, which is why the undo stands outside it
            // and can expect no box.
            const FileReplace::InjectedFault unsynced(FileReplace::Step::SyncFolder, 0, EIO);
            ModalScript script;
            script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
            script.then(ModalScript::pressDefault());
            c.remove();
            // Nothing pending means that both queued answers were used, and nothing unexpected
            // means that no third box came.
            EXPECT_EQ(script.pending(), 0);
            EXPECT_EQ(script.unexpected(), 0);
            ASSERT_EQ(script.boxes().size(), 2);
            // The question, then the warning alone.
            EXPECT_EQ(script.boxes()[1].icon, int(QMessageBox::Warning));
            EXPECT_TRUE(script.boxes()[1].text.contains(QString::fromUtf8(c.done)))
                << script.boxes()[1].text.toStdString();
            EXPECT_EQ(unsynced.fired(), 1);
        }
        EXPECT_EQ(visible(readFile(dictPath)), visible(cp(c.written)));
        EXPECT_EQ(wordListTexts(main()), c.words);
        EXPECT_EQ(virListTexts(main()), c.expressions);
        EXPECT_EQ(undoText(), QStringLiteral("&Отменить: ") + QString::fromUtf8(c.done));

        // A script without steps: it still records any box, so the check below can print the text
        // of one that should not have come.
        ModalScript none;
        press(Qt::Key_Z);
        EXPECT_EQ(none.boxes().size(), 0) << none.texts().join(u'\n').toStdString();
        EXPECT_EQ(visible(readFile(dictPath)), visible(cp(kOpened)));
        EXPECT_EQ(wordListTexts(main()),
                  (QStringList{QStringLiteral("дом"), QStringLiteral("кот")}));
        EXPECT_EQ(virListTexts(main()),
                  (QStringList{QStringLiteral("идти"), QStringLiteral("бег")}));
    }
}

// The check window's back links, written with the folder's sync failing:
// the check and the main window follow the file, one undo takes them back.
TEST_F(UnconfirmedWrite, BackLinksAreShownInBothWindowsAndUndoneWithAWarning)
{
    // «дом» names «хата» as its Sin, but «хата» has no line pointing back. That makes exactly one
    // one-sided link for the check to count.
    const QString faulty = QStringLiteral("дом= \r\nдомSin=хата;\r\nхата= \r\n");
    w.reset();
    open(faulty);
    ASSERT_TRUE(showActive(main()));
    // Waits until the check has been seen idle three times in a row, 20 ms apart. A busy reading
    // starts the count again: idle, idle, busy gives 1, 2, 0. A single idle reading could fall
    // just before a new check begins.
    const auto settle = [](TCheck &check) {
        for (int quiet = 0; quiet < 3;) {
            QTest::qWait(20);
            quiet = check.checking() ? 0 : quiet + 1;
        }
    };
    // Reads the group's heading as the user sees it, so the tests compare the label together with
    // its count.
    const auto oneSided = [](TCheck &check) {
        return check.resultModel()
            ->data(check.resultModel()->groupIndex(dictcheck::Kind::OneSided))
            .toString();
    };
    QTest::keyClick(ui().WordEdit, Qt::Key_F7);
    // The pointer is checked before it is dereferenced, and the reference is used until the end of
    // the test, so the check window must stay in existence through the fix and the undo.
    ASSERT_NE(main().Check, nullptr);
    TCheck &check = *main().Check;
    settle(check);
    ASSERT_EQ(oneSided(check), QStringLiteral("Односторонние связи: 1"));
    {
        const FileReplace::InjectedFault unsynced(FileReplace::Step::SyncFolder, 0, EIO);
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        script.then(ModalScript::pressDefault());
        check.ui->FixBtn->click();
        EXPECT_EQ(script.unexpected(), 0);
        ASSERT_EQ(script.boxes().size(), 2);
        // The question comes first in the list, so the warning is passed on alone to satisfy the
        // single-box rule of expectWarning().
        expectWarning({script.boxes()[1]}, QStringLiteral("дополнение обратных связей"));
        EXPECT_EQ(unsynced.fired(), 1);
    }
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp(faulty + QStringLiteral("хатаSin=дом;\r\n"))));
    // The result changes only when the new check has run, so the heading is read after settling;
    // otherwise it could still show the count of 1 from before the fix.
    settle(check);
    EXPECT_EQ(oneSided(check), QStringLiteral("Односторонние связи: 0"));
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить: дополнение обратных связей"));
    // Opens the entry that gained the line, which shows that the main window works from the new
    // file too and not just the check window.
    ui().WordEdit->setText(QStringLiteral("хата"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    EXPECT_EQ(listItems(main(), "SinList"), QStringList{QStringLiteral("дом")});

    ModalScript none;
    // press() brings the main window to the front first, so the shortcut goes there and not to the
    // check window.
    press(Qt::Key_Z);
    EXPECT_EQ(none.boxes().size(), 0) << none.texts().join(u'\n').toStdString();
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp(faulty)));
    settle(check);
    EXPECT_EQ(oneSided(check), QStringLiteral("Односторонние связи: 1"));
}

} // namespace
