// The main window's side of the entry dialogs and the About box: what it puts
// into a dialog, and the rebuilt lists once the dialog has closed.

#include "AboutU.h"
#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"
#include "NameListModel.h"
#include "TestSupport.h"
#include "store/LineList.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"
#include "ui_MainU.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Fixture for commands that open an entry dialog or the About box from the main window. Such a
// command runs its dialog modally and returns after the dialog has closed, so the tests queue
// their answers in a ModalScript first, then call the click handler, and compare lists, panels and
// the dictionary file last. Answers are used in the order they were queued: pending() counts those
// that no dialog took, unexpected() the dialogs that found no answer waiting.
class EntryCommands : public MainWindowTest
{
  protected:
    // Rows count from 0. Making the expression page current is part of the selection: N15Click
    // edits a word or an expression according to the page on show.
    void selectVir(int row)
    {
        ui().PageCnt->setCurrentWidget(ui().TabSheet2);
        clickListRow(ui().VirList, row);
    }
};

TEST_F(EntryCommands, AddWordClearsTheDialogAndRebuildsTheWordListWhenItCloses)
{
    open(QStringLiteral("дом= \r\nидтиVir=шагать;\r\n"));
    // Text left over from an earlier use of the same dialog object. The answer reads the field
    // before it types, so a dialog that was not cleared would hand back this word.
    add().ui->WordEdit1->setText(QStringLiteral("остаток"));
    QString fieldOnShow;
    ModalScript script;
    script.then([&](QWidget *dialog) {
        EXPECT_EQ(dialog, &add());
        fieldOnShow = add().ui->WordEdit1->text();
        add().ui->WordEdit1->setText(QStringLiteral("аист"));
        add().ui->DescMemo1->setPlainText(QStringLiteral("птица"));
        add().ui->AddBtn->click();
        // The name ends in "Vir", so its line would also count as the expression «ель» if the
        // expression list were rebuilt, just as "xVir= " does in a later test. That is what gives
        // the check for «идти» alone its force. Two presses of AddBtn before OkBtn also show that
        // one visit can add several words.
        add().ui->WordEdit1->setText(QStringLiteral("ельVir"));
        add().ui->AddBtn->click();
        add().ui->OkBtn->click();
    });
    main().N3Click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_TRUE(fieldOnShow.isEmpty());
    // The word list is sorted, not in order of entry: «аист» was added after «дом» and stands
    // before it.
    EXPECT_EQ(wordListTexts(main()), (QStringList{QStringLiteral("аист"), QStringLiteral("дом"),
                                                  QStringLiteral("ельVir")}));
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 3"));
    // The expression list waits for its own rebuild.
    EXPECT_EQ(virListTexts(main()), QStringList{QStringLiteral("идти")});
    // The lines in memory must match the file byte for byte after the save.
    EXPECT_EQ(main().DictLines.text(), readFile(dictPath));
}

TEST_F(EntryCommands, EditWordFillsTheDialogFromTheSelectedWord)
{
    // In a stored value each ";" ends one line of the memo. "здание;;жилище;" therefore gives
    // «здание», an empty line and «жилище», which the dialog shows as "здание\n\nжилище".
    open(QStringLiteral("дом= \r\nдомDesc=здание;;жилище;\r\nдомAnt=улица;\r\nкот= \r\n"));
    // Only part of the word is typed. The selection moves to «дом», and the dialog must take its
    // word from there, not the two letters in the field.
    typeText(ui().WordEdit, QStringLiteral("до"));
    QString word, meaning, synonyms, antonyms;
    ModalScript script;
    script.then([&](QWidget *) {
        word = add().ui->WordEdit1->text();
        meaning = add().ui->DescMemo1->toPlainText();
        synonyms = add().ui->SinMemo->toPlainText();
        antonyms = add().ui->AntMemo->toPlainText();
        add().ui->SinMemo->setPlainText(QStringLiteral("жильё"));
        add().ui->AddBtn->click();
        add().ui->OkBtn->click();
    });
    main().N15Click();
    EXPECT_EQ(word, QStringLiteral("дом"));
    EXPECT_EQ(meaning, QStringLiteral("здание\n\nжилище"));
    EXPECT_TRUE(synonyms.isEmpty());
    EXPECT_EQ(antonyms, QStringLiteral("улица"));
    // Existing lines keep their places and their bytes. «дом» had no "Sin" line, so the new one
    // goes to the end of the file, behind «кот», and not next to the other lines of its word.
    EXPECT_EQ(readFile(dictPath),
              cp(QStringLiteral("дом= \r\nдомDesc=здание;;жилище;\r\nдомAnt=улица;\r\nкот= \r\n"
                                "домSin=жильё;\r\n")));
    EXPECT_EQ(main().DictLines.text(), readFile(dictPath));
}

TEST_F(EntryCommands, AfterTheWordDialogClosesTheSelectionAndTheEntryFollowTheWordField)
{
    // «абрикос» sorts before «кот», so a selection that fell back to the first row after the
    // rebuild would be noticed.
    open(QStringLiteral("абрикос= \r\nкот= \r\nкотDesc=зверь;\r\n"));
    typeText(ui().WordEdit, QStringLiteral("кот"));
    // Return brings the entry into DescMemo. Without an old meaning on show, the last check could
    // not tell a refreshed entry from one that was empty before.
    QTest::keyClick(ui().WordEdit, Qt::Key_Return);
    ASSERT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("зверь"));
    ModalScript script;
    script.then([this](QWidget *) {
        add().ui->DescMemo1->setPlainText(QStringLiteral("домашний зверь"));
        add().ui->AddBtn->click();
        add().ui->OkBtn->click();
    });
    main().N15Click();
    EXPECT_EQ(script.pending(), 0);
    // Not the first word of the rebuilt list, and not the meaning as it was.
    EXPECT_EQ(selectedWord(main()), QStringLiteral("кот"));
    EXPECT_EQ(ui().WordEdit->text(), QStringLiteral("кот"));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("домашний зверь"));
}

TEST_F(EntryCommands, EditWithoutPressingAddLeavesTheFileAsItWas)
{
    const QString text = QStringLiteral("дом= \r\nдомDesc=здание;\r\n");
    open(text);
    ModalScript script;
    // OkBtn only closes the dialog; the writing is done by AddBtn. Nothing is pressed but OkBtn
    // here, so the file must keep its bytes.
    script.then([this](QWidget *) { add().ui->OkBtn->click(); });
    main().N15Click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(readFile(dictPath), cp(text));
}

TEST_F(EntryCommands, AddExpressionRebuildsTheExpressionListOnly)
{
    open(QStringLiteral("дом= \r\nидтиVir=шагать;\r\n"));
    ModalScript script;
    script.then([&](QWidget *dialog) {
        EXPECT_EQ(dialog, &addVir());
        EXPECT_TRUE(addVir().ui->VirEdit->text().isEmpty());
        addVir().ui->VirEdit->setText(QStringLiteral("бить баклуши"));
        addVir().ui->VirMemo->setPlainText(QStringLiteral("бездельничать"));
        addVir().ui->AddVirBtn->click();
        addVir().ui->BitBtn1->click();
    });
    main().N12Click();
    // Unlike the words, expressions are not sorted: «бить баклуши» was added last and stays behind
    // «идти».
    EXPECT_EQ(virListTexts(main()),
              (QStringList{QStringLiteral("идти"), QStringLiteral("бить баклуши")}));
    EXPECT_EQ(main().panelText(2), QStringLiteral("Выражений: 2"));
    EXPECT_EQ(main().DictLines.text(), readFile(dictPath));
}

TEST_F(EntryCommands, EditExpressionTakesTheSpellingOfTheFirstLineWithTheName)
{
    // The two names differ only in case, and the lookup takes them as equal. Row 1 is «X», but the
    // search from the top meets "xVir=a;;b;" first, so the dialog gets the spelling «x» and the
    // explanation of that line.
    open(QStringLiteral("xVir=a;;b;\r\nXVir=c;\r\n"));
    selectVir(1); // «X»
    QString expression, explanation;
    ModalScript script;
    script.then([&](QWidget *) {
        expression = addVir().ui->VirEdit->text();
        explanation = addVir().ui->VirMemo->toPlainText();
        addVir().ui->VirMemo->setPlainText(QStringLiteral("новое"));
        addVir().ui->AddVirBtn->click();
        addVir().ui->BitBtn1->click();
    });
    main().N15Click();
    EXPECT_EQ(expression, QStringLiteral("x"));
    EXPECT_EQ(explanation, QStringLiteral("a\n\nb"));
    // The save follows the same rule as the lookup: the first matching line is replaced and
    // "XVir=c;" stays as it was.
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("xVir=новое;\r\nXVir=c;\r\n")));
    EXPECT_EQ(virListTexts(main()), (QStringList{QStringLiteral("x"), QStringLiteral("X")}));
    // -1 means that no row is selected; the rebuilt expression list does not restore the earlier
    // choice.
    EXPECT_EQ(TMain::selectedRow(ui().VirList), -1);
}

TEST_F(EntryCommands, EditExpressionWithAnOutOfDateListSaysSoAndShowsNoDialog)
{
    // "xVir= " is listed twice, as the word «xVir» and as the expression «x». Deleting the word
    // therefore removes the line behind an expression that is still on show.
    open(QStringLiteral("кот= \r\nxVir= \r\n"));
    selectVir(0);
    // The word «xVir» goes; the expression list is not rebuilt by that.
    typeText(ui().WordEdit, QStringLiteral("xVir"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    main().N9Click();
    ASSERT_EQ(virListTexts(main()), QStringList{QStringLiteral("x")});
    ui().PageCnt->setCurrentWidget(ui().TabSheet2);
    script.then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N15Click();
    EXPECT_EQ(script.unexpected(), 0) << "no dialog";
    // Box 0 is the question asked by the delete, box 1 the message from the edit.
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(script.boxes()[1].text, QStringLiteral("Выражения «x» в словаре больше нет."));
    // Reporting the lost expression also rebuilds the list, so the row that no longer has a line
    // disappears.
    EXPECT_TRUE(virListTexts(main()).isEmpty());
}

/// Another program's write of \a text to \a path, after this window loaded it.
void otherProgramWrites(const QString &path, const QString &text)
{
    // A separate LineList writes the file, so the window's own DictLines still hold the old text
    // when the next command starts.
    LineList other;
    other.setText(cp(text));
    other.saveToFile(path);
}

TEST_F(EntryCommands, EditShowsTheEntryAsTheFileHoldsItNowAndKeepsTheOtherChange)
{
    open(QStringLiteral("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\n"));
    selectVir(0);
    // Both pages now have a selection. Going back to the word page makes the first N15Click edit
    // «дом» and not «идти».
    ui().PageCnt->setCurrentWidget(ui().TabSheet1);
    ASSERT_EQ(selectedWord(main()), QStringLiteral("дом"));
    otherProgramWrites(dictPath,
                       QStringLiteral("дом= \r\nдомDesc=строение;\r\nидтиVir=ходить;\r\n"));

    QString meaning, explanation;
    ModalScript script;
    script
        .then([&](QWidget *) {
            // «строение» exists only in the file, not in the lines the window loaded, so reading
            // it here shows that the edit loads the file again before it fills the dialog.
            meaning = add().ui->DescMemo1->toPlainText();
            add().ui->SinMemo->setPlainText(QStringLiteral("хата"));
            add().ui->AddBtn->click();
            add().ui->OkBtn->click();
        })
        .then([&](QWidget *) {
            explanation = addVir().ui->VirMemo->toPlainText();
            addVir().ui->BitBtn1->click();
        });
    main().N15Click();
    EXPECT_EQ(meaning, QStringLiteral("строение"));
    // The save must build on the reloaded lines. Saving the older ones would put «здание» and
    // «шагать» back over the other program's changes.
    EXPECT_EQ(readFile(dictPath), cp(QStringLiteral("дом= \r\nдомDesc=строение;\r\n"
                                                    "идтиVir=ходить;\r\nдомSin=хата;\r\n")));

    // A second outside write, so the expression command has to reload for itself and cannot live
    // on what the word command read.
    otherProgramWrites(dictPath, QStringLiteral("дом= \r\nидтиVir=бежать;\r\n"));
    selectVir(0);
    main().N15Click();
    EXPECT_EQ(explanation, QStringLiteral("бежать"));
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(EntryCommands, EditOfAnEntryThatIsNoLongerInTheFileSaysSoAndOpensNothing)
{
    open(QStringLiteral("дом= \r\nкот= \r\nидтиVir=шагать;\r\nсидетьVir=сесть;\r\n"));
    selectVir(0);
    ui().PageCnt->setCurrentWidget(ui().TabSheet1);
    ASSERT_EQ(selectedWord(main()), QStringLiteral("дом"));
    otherProgramWrites(dictPath, QStringLiteral("кот= \r\nсидетьVir=сесть;\r\n"));
    // Taken before the commands run. A window that saved its own old lines would bring «дом» and
    // «идти» back, and the last check would differ.
    const auto after = readFile(dictPath);

    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("OK")))
        .then(ModalScript::pressButton(QStringLiteral("OK")));
    main().N15Click();
    // Row 0 is still «идти», as the second message shows: reporting the lost word has not renewed
    // the expression list.
    selectVir(0);
    main().N15Click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.unexpected(), 0) << "a dialog was shown";
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Слова «дом» в словаре больше нет."));
    EXPECT_EQ(script.boxes()[1].text, QStringLiteral("Выражения «идти» в словаре больше нет."));
    // The lists now show what is there.
    EXPECT_EQ(wordListTexts(main()), QStringList{QStringLiteral("кот")});
    EXPECT_EQ(virListTexts(main()), QStringList{QStringLiteral("сидеть")});
    EXPECT_EQ(readFile(dictPath), after);
}

TEST_F(EntryCommands, EditDoesNothingWithoutASelection)
{
    // Covers two ways to have no selection: the word page with an empty list, then the expression
    // page with a row that nobody chose.
    open(QStringLiteral("идтиVir=шагать;\r\n")); // no words, nothing chosen
    ModalScript script;
    main().N15Click();
    ui().PageCnt->setCurrentWidget(ui().TabSheet2);
    main().N15Click();
    // No answer is queued, so a dialog or message of either kind would be counted here.
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(EntryCommands, AboutIsShownModally)
{
    open(QString());
    ModalScript script;
    QWidget *shown = nullptr;
    script.then([&](QWidget *dialog) {
        shown = dialog;
        // N7Click returns only once the dialog is closed, so the answer has to close it.
        static_cast<QDialog *>(dialog)->accept();
    });
    main().N7Click();
    // The dialog shown is the window's own member, not one made for the occasion.
    EXPECT_EQ(shown, &w->about);
}

} // namespace
