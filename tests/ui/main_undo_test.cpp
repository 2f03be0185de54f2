// Правка → Отменить and Вернуть through the real windows: each kind of change
// taken back and made again, the file compared byte for byte, the menu naming
// the change, and an undo refused once another program changed those lines.

#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"
#include "ui_MainU.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace
{

// A lone LF and no last CR LF: a save writes neither, and undoing every
// change must still give back exactly these bytes.
const QString kOpened = QStringLiteral("дом= \r\nдомDesc=здание;\nкот= \r\nидтиVir=шагать;\r\n"
                                       "бегVir=движение;");

// Fixture for the undo journal. Its helpers make each change through the same windows and keys a
// user has, and end in backInMain(), so that a following press() finds the word field focused in
// the active window.
class Undo : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        open(kOpened);
        ASSERT_TRUE(showActive(main()));
        // Taken from the disk and not from kOpened, so an undo is compared with the file's real
        // bytes, mixed line ends included.
        opened = readFile(dictPath);
        ui().WordEdit->setFocus();
    }

    /// Back in the main window after a modal window, as the desktop puts the
    /// user there, with the focus in the word field.
    void backInMain()
    {
        EXPECT_TRUE(showActive(main()));
        ui().WordEdit->setFocus();
    }
    /// Ctrl+Z or Ctrl+Y in the word field, as a user presses them.
    void press(Qt::Key key) { QTest::keyClick(ui().WordEdit, key, Qt::ControlModifier); }

    // Serves for adding and for editing: a word that is already in the file has its meaning
    // replaced, and the journal then calls the change an «изменение». AddBtn makes the change and
    // OkBtn closes the window. Any box raised on the way counts as unexpected and fails the test.
    void addWord(const QString &word, const QString &meaning)
    {
        ModalScript script;
        script.then([&](QWidget *) {
            add().ui->WordEdit1->setText(word);
            add().ui->DescMemo1->setPlainText(meaning);
            add().ui->AddBtn->click();
            add().ui->OkBtn->click();
        });
        main().N3Click();
        EXPECT_EQ(script.unexpected(), 0);
        backInMain();
    }
    // The counterpart of addWord() for expressions, with the same double use: an expression that
    // already exists is edited, a new one is added at the end.
    void addExpression(const QString &expression, const QString &explanation)
    {
        ModalScript script;
        script.then([&](QWidget *) {
            addVir().ui->VirEdit->setText(expression);
            addVir().ui->VirMemo->setPlainText(explanation);
            addVir().ui->AddVirBtn->click();
            addVir().ui->BitBtn1->click();
        });
        main().N12Click();
        EXPECT_EQ(script.unexpected(), 0);
        backInMain();
    }
    // Ctrl+D acts on the word in the field, so old text is cleared before typing. The script is
    // set up before the key, since the question appears during the key press; no pending step
    // afterwards proves that it was asked.
    void deleteWord(const QString &word)
    {
        ui().WordEdit->clear();
        typeText(ui().WordEdit, word);
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        QTest::keyClick(ui().WordEdit, Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(script.pending(), 0);
        backInMain();
    }
    // The row counts from zero in the list as it stands now, so earlier adds and deletes shift
    // what a number means. The list's page must be current for the click, and the first page is
    // restored before the focus goes back to the word field.
    void deleteExpression(int row)
    {
        ui().PageCnt->setCurrentWidget(ui().TabSheet2);
        clickListRow(ui().VirList, row);
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        main().N13Click();
        EXPECT_EQ(script.pending(), 0);
        ui().PageCnt->setCurrentWidget(ui().TabSheet1);
        backInMain();
    }

    QString undoText() const { return ui().UndoItem->text(); }
    QString redoText() const { return ui().RedoItem->text(); }

    std::optional<QByteArray> opened;
};

// One row of the EachChange table: how to make the change, how the journal names it, and the file
// and lists expected after it. The same expectations serve again after the redo, which must lead
// to the very same state.
struct ChangeCase {
    const char *name;
    // Takes the base type because EachChange is declared further down. The cases cast it back,
    // which is valid since the test that runs them passes an EachChange.
    std::function<void(Undo &)> change;
    const char *what;
    const char *changed; // the file after the change (UTF-8)
    QStringList words;   // the word list after the change
    QStringList expressions;
};

// The using lines make the protected helpers public, as the lambdas in the table below are not
// members and could not call them otherwise.
class EachChange : public Undo, public ::testing::WithParamInterface<ChangeCase>
{
  public:
    using Undo::addExpression;
    using Undo::addWord;
    using Undo::deleteExpression;
    using Undo::deleteWord;
};

TEST_P(EachChange, IsUndoneToTheOpenedBytesAndRedone)
{
    const ChangeCase &c = GetParam();
    // The lists are remembered as the window shows them before the change, to be compared again
    // after the undo.
    const QStringList words = wordListTexts(main());
    const QStringList expressions = virListTexts(main());
    EXPECT_FALSE(ui().UndoItem->isEnabled());
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить"));
    EXPECT_FALSE(ui().RedoItem->isEnabled());
    EXPECT_EQ(redoText(), QStringLiteral("&Вернуть"));

    c.change(*this);
    const QString what = QString::fromUtf8(c.what);
    // The expected text has CR LF on every line, because saving rewrites the lone LF after
    // «здание;» and ends the last line. A mismatch stops the test here, since the undo checks
    // would then say nothing useful.
    ASSERT_EQ(visible(readFile(dictPath)), visible(cp(c.changed)));
    EXPECT_TRUE(ui().UndoItem->isEnabled());
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить: ") + what);
    EXPECT_FALSE(ui().RedoItem->isEnabled());

    // Reversing the edit alone would not be enough: the undo also has to bring back the line ends
    // that the save had changed in lines the user never touched.
    press(Qt::Key_Z);
    EXPECT_EQ(visible(readFile(dictPath)), visible(opened));
    EXPECT_EQ(wordListTexts(main()), words);
    EXPECT_EQ(virListTexts(main()), expressions);
    EXPECT_FALSE(ui().UndoItem->isEnabled());
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить"));
    EXPECT_TRUE(ui().RedoItem->isEnabled());
    EXPECT_EQ(redoText(), QStringLiteral("&Вернуть: ") + what);
    press(Qt::Key_Z); // nothing left: nothing happens
    EXPECT_EQ(visible(readFile(dictPath)), visible(opened));

    // The redo must give the bytes of the first save, not just the same entries, and must use up
    // the one change that Вернуть had to offer.
    press(Qt::Key_Y);
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp(c.changed)));
    EXPECT_EQ(wordListTexts(main()), c.words);
    EXPECT_EQ(virListTexts(main()), c.expressions);
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить: ") + what);
    EXPECT_FALSE(ui().RedoItem->isEnabled());
    EXPECT_EQ(ui().WordEdit->cursorPosition(), ui().WordEdit->text().size())
        << "the word field took the keys itself";
}

// Lists for the cases that leave words or expressions as they were. The words are in alphabetical
// order, while the expressions keep file order, with «идти» before «бег».
const QStringList kWords = {QStringLiteral("дом"), QStringLiteral("кот")};
const QStringList kExpressions = {QStringLiteral("идти"), QStringLiteral("бег")};

INSTANTIATE_TEST_SUITE_P(
    Cases, EachChange,
    ::testing::Values(
        ChangeCase{"WordAdded",
                   [](Undo &t) {
                       // A new word goes to the end of the file but to the head of the sorted
                       // list.
                       static_cast<EachChange &>(t).addWord(QStringLiteral("аист"),
                                                            QStringLiteral("птица"));
                   },
                   "добавление слова «аист»",
                   "дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\n"
                   "аист= \r\nаистDesc=птица;\r\n",
                   {QStringLiteral("аист"), QStringLiteral("дом"), QStringLiteral("кот")},
                   kExpressions},
        ChangeCase{"WordEdited",
                   [](Undo &t) {
                       // «дом» exists already, so its Desc line is replaced where it stands and
                       // neither the line order nor the lists change.
                       static_cast<EachChange &>(t).addWord(QStringLiteral("дом"),
                                                            QStringLiteral("жилище"));
                   },
                   "изменение слова «дом»",
                   "дом= \r\nдомDesc=жилище;\r\nкот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\n",
                   kWords, kExpressions},
        ChangeCase{"ExpressionAdded",
                   [](Undo &t) {
                       // The expression list follows the file, so the appended «сесть» is also its
                       // last row.
                       static_cast<EachChange &>(t).addExpression(QStringLiteral("сесть"),
                                                                  QStringLiteral("опуститься"));
                   },
                   "добавление выражения «сесть»",
                   "дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\n"
                   "сестьVir=опуститься;\r\n",
                   kWords,
                   {QStringLiteral("идти"), QStringLiteral("бег"), QStringLiteral("сесть")}},
        ChangeCase{"ExpressionEdited",
                   [](Undo &t) {
                       static_cast<EachChange &>(t).addExpression(QStringLiteral("идти"),
                                                                  QStringLiteral("брести"));
                   },
                   "изменение выражения «идти»",
                   "дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=брести;\r\nбегVir=движение;\r\n",
                   kWords, kExpressions},
        ChangeCase{"WordDeleted",
                   [](Undo &t) { static_cast<EachChange &>(t).deleteWord(QStringLiteral("дом")); },
                   "удаление слова «дом»",
                   "кот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\n",
                   {QStringLiteral("кот")},
                   kExpressions},
        ChangeCase{"ExpressionDeleted",
                   [](Undo &t) { static_cast<EachChange &>(t).deleteExpression(1); },
                   "удаление выражения «бег»",
                   "дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n",
                   kWords,
                   {QStringLiteral("идти")}}),
    [](const ::testing::TestParamInfo<ChangeCase> &info) { return info.param.name; });

TEST_F(Undo, EveryChangeIsUndoneNewestFirstBackToTheOpenedFile)
{
    // Mixes adding, editing and deleting of both kinds, so that each undo has to work on a file
    // whose lines the neighbouring changes have moved.
    addWord(QStringLiteral("аист"), QStringLiteral("птица"));
    deleteWord(QStringLiteral("кот"));
    addExpression(QStringLiteral("идти"), QStringLiteral("брести"));
    // Editing «идти» left it in row 0, so row 1 is still «бег».
    deleteExpression(1);
    const auto changed = readFile(dictPath);

    QStringList undone;
    while (ui().UndoItem->isEnabled()) {
        // The name is noted before the trigger, because afterwards the item already offers the
        // next older change. The loop ends when the item greys out, so the list compared below
        // also proves how many changes there were.
        undone.append(undoText());
        ui().UndoItem->trigger();
    }
    EXPECT_EQ(undone, (QStringList{QStringLiteral("&Отменить: удаление выражения «бег»"),
                                   QStringLiteral("&Отменить: изменение выражения «идти»"),
                                   QStringLiteral("&Отменить: удаление слова «кот»"),
                                   QStringLiteral("&Отменить: добавление слова «аист»")}));
    EXPECT_EQ(visible(readFile(dictPath)), visible(opened));
    // Redo runs the other way, oldest change first, and must end at the bytes noted before the
    // first undo.
    while (ui().RedoItem->isEnabled())
        ui().RedoItem->trigger();
    EXPECT_EQ(visible(readFile(dictPath)), visible(changed));
}

TEST_F(Undo, IsRefusedNamingTheEntryWhenAnotherProgramChangedItsLines)
{
    // The journal now expects to find «жилище» in the file. The text written next holds «изба»
    // there, so the lines to take back no longer exist as this window wrote them.
    addWord(QStringLiteral("дом"), QStringLiteral("жилище"));
    const QByteArray theirs =
        cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\n");
    writeFile(dictPath, theirs);

    // The default button answers the refusal, and the last check of this test shows what that
    // means: the change stays on the list and Отменить still names it.
    ModalScript script(ModalScript::pressDefault());
    press(Qt::Key_Z);
    ASSERT_EQ(script.boxes().size(), 1);
    backInMain();
    EXPECT_EQ(script.boxes().front().title, QStringLiteral("Veltrano Lexomir"));
    EXPECT_EQ(script.boxes().front().icon, int(QMessageBox::Critical));
    EXPECT_TRUE(script.boxes().front().text.contains(QStringLiteral("изменение слова «дом»")))
        << script.boxes().front().text.toStdString();
    EXPECT_EQ(visible(readFile(dictPath)), visible(theirs)) << "the other program's change stays";
    // The window shows the file as the other program left it.
    ui().WordEdit->clear();
    // Looking the word up again shows «изба», so the refusal has also brought the window in line
    // with the file on disk.
    typeText(ui().WordEdit, QStringLiteral("дом"));
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("изба"));
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить: изменение слова «дом»"));
}

TEST_F(Undo, FindsItsLinesWhereAnotherCopyMovedThem)
{
    // Another copy deletes «дом» after this one added «аист»: the new lines
    // stand higher, byte for byte as written, and Ctrl+Z takes them out.
    addWord(QStringLiteral("аист"), QStringLiteral("птица"));
    QProcess other;
    // Runs as a separate process, so the file really changes from outside and this window's
    // journal knows nothing of it.
    other.start(QStringLiteral(DICT_WRITER),
                {QStringLiteral("delete"), dictPath, QStringLiteral("дом")});
    ASSERT_TRUE(other.waitForFinished(30000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    // Makes sure of the starting point: with the two lines of «дом» gone, the entry «аист» has
    // moved from the sixth line to the fourth. An undo that went by the old position would miss
    // it.
    ASSERT_EQ(visible(readFile(dictPath)),
              visible(cp("кот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\nаист= \r\n"
                         "аистDesc=птица;\r\n")));

    ModalScript script(ModalScript::pressDefault());
    press(Qt::Key_Z);
    // The text after << is evaluated only when the check fails, that is when there is a box, so
    // front() is not called on an empty list.
    EXPECT_TRUE(script.boxes().isEmpty()) << script.boxes().front().text.toStdString();
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp("кот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\n")));
    // «дом» is missing as well, so the window has taken over the other copy's delete along with
    // its own undo.
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("кот")});
    EXPECT_EQ(redoText(), QStringLiteral("&Вернуть: добавление слова «аист»"));
}

// A refused undo would stay first in line and bar every older change: the
// refusal offers to drop it, and only when the user agrees does Отменить
// go on to the change before it.
TEST_F(Undo, ARefusedUndoCanBeDroppedSoThatTheOlderChangeIsUndone)
{
    addWord(QStringLiteral("аист"), QStringLiteral("птица"));
    addWord(QStringLiteral("дом"), QStringLiteral("жилище"));
    // Differs from what this window wrote in the Desc line of «дом» alone. The newest change is
    // therefore blocked, while the lines of the older one, «аист», are intact and can still be
    // undone.
    const QByteArray theirs = cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\n"
                                 "бегVir=движение;\r\nаист= \r\nаистDesc=птица;\r\n");
    writeFile(dictPath, theirs);

    // Keeping has to come first: it leaves the journal as it was, so the second round meets the
    // same refusal. Dropping removes the change, and the order could not be turned round.
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "kept");
        ModalScript script;
        script.then(ModalScript::pressButton(drop ? QStringLiteral("&Убрать из списка")
                                                  : QStringLiteral("&Оставить")));
        press(Qt::Key_Z);
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(script.boxes().size(), 1);
        backInMain();
        const SeenBox &box = script.boxes().front();
        EXPECT_EQ(box.title, QStringLiteral("Veltrano Lexomir"));
        EXPECT_EQ(box.icon, int(QMessageBox::Critical));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Нельзя отменить изменение слова «дом»")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("Убрать это изменение из списка отмены?")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("«Отменить» предложит предыдущее изменение")))
            << box.text.toStdString();
        EXPECT_EQ(box.buttons,
                  (QStringList{QStringLiteral("&Убрать из списка"), QStringLiteral("&Оставить")}));
        // Neither answer touches the file; dropping alters just the journal, where Отменить moves
        // on from «дом» to «аист».
        EXPECT_EQ(visible(readFile(dictPath)), visible(theirs));
        EXPECT_EQ(undoText(), drop ? QStringLiteral("&Отменить: добавление слова «аист»")
                                   : QStringLiteral("&Отменить: изменение слова «дом»"));
    }
    EXPECT_FALSE(ui().RedoItem->isEnabled()) << "the dropped change came back as a redo";

    ModalScript none;
    press(Qt::Key_Z);
    EXPECT_EQ(none.boxes().size(), 0) << none.texts().join(u'\n').toStdString();
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\n"
                         "бегVir=движение;\r\n")))
        << "the other program's line stays, the older change is undone";
    EXPECT_EQ(wordListTexts(main()), kWords);
    // The journal has nothing further to undo: one change was dropped and the other has just been
    // undone, which leaves that one alone for Вернуть.
    EXPECT_FALSE(ui().UndoItem->isEnabled());
    EXPECT_EQ(redoText(), QStringLiteral("&Вернуть: добавление слова «аист»"));
}

TEST_F(Undo, ARefusedRedoCanBeDroppedToo)
{
    addWord(QStringLiteral("дом"), QStringLiteral("жилище"));
    // Puts the edit on the redo side. Redoing it needs the line with «здание» that the undo
    // restored, and the text written next has «изба» in its place.
    press(Qt::Key_Z);
    const QByteArray theirs =
        cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\nбегVir=движение;\r\n");
    writeFile(dictPath, theirs);

    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Убрать из списка")));
    press(Qt::Key_Y);
    ASSERT_EQ(script.boxes().size(), 1);
    backInMain();
    const QString &text = script.boxes().front().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Нельзя вернуть изменение слова «дом»")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Убрать это изменение из списка возврата?")))
        << text.toStdString();
    // This was the last change to redo, so the box says that nothing will remain, where the test
    // above was promised the previous change.
    EXPECT_TRUE(text.contains(QStringLiteral("возвращать больше будет нечего")))
        << text.toStdString();
    EXPECT_EQ(visible(readFile(dictPath)), visible(theirs));
    EXPECT_FALSE(ui().RedoItem->isEnabled());
    EXPECT_EQ(redoText(), QStringLiteral("&Вернуть"));
    // The dropped redo does not return to the undo side either, so both items are greyed.
    EXPECT_FALSE(ui().UndoItem->isEnabled());
}

TEST_F(Undo, OpenAndNewEmptyTheJournal)
{
    // Gives the journal an entry first, since an empty one would prove nothing about being
    // emptied.
    deleteWord(QStringLiteral("кот"));
    ASSERT_TRUE(ui().UndoItem->isEnabled());
    {
        ModalScript script;
        // Picks the very file that is open, so it is the act of opening that empties the journal,
        // not a change of path.
        script.then(ModalScript::chooseFile(dictPath));
        main().N2Click();
    }
    backInMain();
    EXPECT_FALSE(ui().UndoItem->isEnabled());
    EXPECT_EQ(undoText(), QStringLiteral("&Отменить"));

    // «кот» is already gone from the reopened file, so this part takes «дом». Undoing the delete
    // fills the redo side, which the first part left untested.
    deleteWord(QStringLiteral("дом"));
    press(Qt::Key_Z);
    ASSERT_TRUE(ui().RedoItem->isEnabled());
    {
        ModalScript script;
        script.then(ModalScript::typeAndOk(QStringLiteral("новый")));
        main().N8Click();
    }
    backInMain();
    EXPECT_FALSE(ui().UndoItem->isEnabled());
    EXPECT_FALSE(ui().RedoItem->isEnabled());
    EXPECT_EQ(redoText(), QStringLiteral("&Вернуть"));
}

TEST_F(Undo, AGreyedCtrlZLeavesTheWordFieldAlone)
{
    typeText(ui().WordEdit, QStringLiteral("до"));
    // A greyed action does not take its shortcut in Qt, so the keys would fall through to the line
    // edit, whose own Ctrl+Z removes typed text. The field must therefore hold them back.
    press(Qt::Key_Z);
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("до")) << "Ctrl+Z undid the typing";
    EXPECT_EQ(visible(readFile(dictPath)), visible(opened));
}

TEST_F(Undo, TheEditMenuComesAfterTheFileMenu)
{
    QStringList menus;
    for (QAction *action : ui().MainMenu1->actions())
        menus.append(action->text());
    // Compares the first two menus and leaves the rest free to change.
    EXPECT_EQ(menus.mid(0, 2), (QStringList{QStringLiteral("&Файл"), QStringLiteral("П&равка")}));
    QStringList items;
    for (QAction *action : ui().EditMenu->actions())
        items.append(action->isSeparator() ? QStringLiteral("-")
                                           : action->text() + u' ' + action->shortcut().toString());
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("&Отменить Ctrl+Z"), QStringLiteral("&Вернуть Ctrl+Y"),
                           QStringLiteral("-"), QStringLiteral("&Назад Alt+Left"),
                           QStringLiteral("В&перёд Alt+Right")}));
}

} // namespace
