// The word entry dialog writing into the dictionary file: what "Добавить"
// stores and what it refuses.

#include "TestSupport.h"

#include "AddU.h"
#include "AddVirU.h"
#include "MainU.h"
#include "NameListModel.h"
#include "store/DictLock.h"
#include "store/Messages.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <iterator>

using namespace testsupport;

namespace
{

class AddWord : public DialogTest
{
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ui = add().ui.get();
        add().show();
    }

    void type(const char *word, const char *meaning, const char *synonyms = "",
              const char *antonyms = "")
    {
        ui->WordEdit1->setText(QString::fromUtf8(word));
        ui->DescMemo1->setPlainText(QString::fromUtf8(meaning));
        ui->SinMemo->setPlainText(QString::fromUtf8(synonyms));
        ui->AntMemo->setPlainText(QString::fromUtf8(antonyms));
    }

    QStringList fields() const
    {
        return {ui->WordEdit1->text(), ui->DescMemo1->toPlainText(), ui->SinMemo->toPlainText(),
                ui->AntMemo->toPlainText()};
    }

    /// Presses "Добавить" and returns the texts of the error boxes it showed.
    QStringList pressAdd() { return press(ui->AddBtn); }

    /// Presses "Добавить" expecting one error box containing every one of
    /// \a needles, with the file and the fields left as they were.
    void expectRefused(const QStringList &needles)
    {
        expectRefusedBy(
            &add(), ui->AddBtn, [this] { return fields(); }, needles);
    }

    Ui::TAdd *ui = nullptr;
};

const QStringList kEmptyFields{QString(), QString(), QString(), QString()};

TEST_F(AddWord, NewWordAppendsItsLineAndOnlyTheFilledLists)
{
    writeFile(dictPath, cp("кот= \r\nкотDesc=зверь;\r\n"));
    type("дом", "", "жилище\nкров", "");

    EXPECT_EQ(pressAdd(), QStringList());
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp("кот= \r\nкотDesc=зверь;\r\nдом= \r\nдомSin=жилище;кров;\r\n")));
    EXPECT_EQ(fields(), kEmptyFields);
    EXPECT_TRUE(add().isVisible());
    EXPECT_FALSE(QFileInfo::exists(DictLock::lockPathFor(dictPath)));
}

TEST_F(AddWord, ExistingWordInAnotherCaseIsRewrittenWhereItStands)
{
    // The meaning is rewritten in place, the emptied synonyms lose their line
    // and the newly filled antonyms go to the end, away from the word.
    writeFile(dictPath, cp("Дом= \r\nдомDESC=старое;\r\nдомSin=s;\r\nкот= \r\n"));
    type("ДОМ", "новое\nещё", "", "улица");

    EXPECT_EQ(pressAdd(), QStringList());
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp("ДОМ= \r\nДОМDesc=новое;ещё;\r\nкот= \r\nДОМAnt=улица;\r\n")));
}

TEST_F(AddWord, EachTypedLineIsOneItemAsTyped)
{
    struct Case {
        const char *typed;
        const char *stored; // the meaning line; "" for none
    };
    const Case cases[] = {
        {"", ""},
        {"a\n\nb", "wDesc=a;;b;"},
        {"a\n\nb\n", "wDesc=a;;b;"}, // a line break after the last line adds nothing
        {"\n", "wDesc=;"},
        {"a;b", "wDesc=a;b;"},               // the ";" is the file's own separator
        {"x=y", "wDesc=x=y;"},               // only the name ends at "="
        {"  отступ  ", "wDesc=  отступ  ;"}, // nothing trimmed
        {"№ 5 € ё\u00a0Ё",
         "wDesc=№ 5 € ё\u00a0Ё;"},  // the code page's own rarities, no-break space kept
        {"a\u2028b", "wDesc=a;b;"}, // a soft line break (Shift+Enter) is a line break too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        writeFile(dictPath, QByteArray());
        type("w", c.typed);
        EXPECT_EQ(pressAdd(), QStringList());
        const QByteArray stored = *c.stored ? cp(c.stored) + "\r\n" : QByteArray();
        EXPECT_EQ(visible(readFile(dictPath)), visible("w= \r\n" + stored));
    }
}

TEST_F(AddWord, EditingAndAddingUnchangedLeavesTheFileByteForByte)
{
    // The main window opens the word for editing; the long meaning wraps in
    // its field but is still one item when written back.
    const QByteArray dictionary = cp(
        "кот= \r\nслово= \r\nсловоDesc=длинное значение, которое не помещается в одну строку "
        "поля и переносится на экране;;коротко;\r\nсловоSin=a;b;\r\nсловоAnt=;x;\r\nzVir=e;\r\n");
    writeFile(dictPath, dictionary);
    openInMain();
    main().ui->PageCnt->setCurrentWidget(main().ui->TabSheet1);
    main().ui->WordList->setCurrentIndex(main().wordListModel()->index(1));
    add().hide();

    int shownLines = 0;
    QStringList boxes;
    QTimer::singleShot(0, &add(), [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&add()));
        const QTextBlock first = ui->DescMemo1->document()->firstBlock();
        shownLines = first.layout()->lineCount();
        ModalScript answer(ModalScript::pressDefault());
        ui->AddBtn->click();
        boxes = answer.texts();
        ui->OkBtn->click();
    });
    main().N15Click();

    EXPECT_GE(shownLines, 2) << "the long meaning should wrap on screen";
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(visible(readFile(dictPath)), visible(dictionary));
}

TEST_F(AddWord, DecomposedLettersAreStoredComposedAndBlanksOfARealWordKept)
{
    // «мой» with «й» as и + U+0306, «ёж» with «ё» as е + U+0308.
    writeFile(dictPath, QByteArray());
    ui->WordEdit1->setText(QStringLiteral("мои\u0306 "));
    ui->DescMemo1->setPlainText(QStringLiteral("е\u0308ж"));
    EXPECT_EQ(pressAdd(), QStringList());
    EXPECT_EQ(readFile(dictPath), QByteArray("\xEC\xEE\xE9 = \r\n\xEC\xEE\xE9 Desc=\xB8\xE6;\r\n"));
}

TEST_F(AddWord, SecondEnterAfterAddStoresNoEmptyWord)
{
    writeFile(dictPath, QByteArray());
    ASSERT_TRUE(showActive(add()));
    type("дом", "здание");
    QTest::mouseClick(ui->AddBtn, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), ui->AddBtn);
    ModalScript boxes(ModalScript::pressDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(boxes.texts(), QStringList());
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp("дом= \r\nдомDesc=здание;\r\n")));
    EXPECT_TRUE(add().isVisible());
}

TEST_F(AddWord, AWordNeverOverwritesAnotherEntrysLine)
{
    // Names compare without regard to case and the suffixes are glued on:
    // «assist» + "Ant" is the word «assistant», «ten» + "Ant" is «tenant».
    struct Case {
        const char *before;
        const char *word, *meaning, *synonyms, *antonyms;
        const char *first, *second; // the two entries the message names
    };
    const char *pairs = "assistant= \r\nassistantDesc=помощник;\r\nten= \r\ntenAnt=one;\r\n";
    const Case cases[] = {
        {pairs, "assist", "помогать", "", "hinder", "«assist»", "«assistant»"},
        {pairs, "tenant", "жилец", "", "", "«tenant»", "«ten»"},
        {"дом= \r\nдомSin=хата;\r\n", "домSin", "изба", "", "", "«домSin»", "«дом»"},
        {"домSin= \r\n", "дом", "", "хата", "", "«дом»", "«домSin»"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        writeFile(dictPath, cp(c.before));
        type(c.word, c.meaning, c.synonyms, c.antonyms);
        expectRefused({QString::fromUtf8(c.first), QString::fromUtf8(c.second)});
    }

    // Without antonyms «assist» has no line in common with «assistant».
    writeFile(dictPath, cp(pairs));
    type("assist", "помогать");
    EXPECT_EQ(pressAdd(), QStringList());
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp(pairs) + cp("assist= \r\nassistDesc=помогать;\r\n")));
}

TEST_F(AddWord, WordWithEqualsSignIsRefused)
{
    writeFile(dictPath, cp("a= \r\n"));
    type("a=b", "значение");
    expectRefused({QStringLiteral("«=»")});
}

TEST_F(AddWord, RefusalsNameTheFieldsByTheCaptionsTheDialogsShow)
{
    const std::pair<const QLabel *, dict::Field> labels[] = {
        {ui->Label1, dict::Field::Word},
        {ui->Label2, dict::Field::Meaning},
        {ui->Label3, dict::Field::Synonyms},
        {ui->Label4, dict::Field::Antonyms},
        {addVir().ui->Label1, dict::Field::Expression},
        {addVir().ui->Label2, dict::Field::Explanation},
    };
    for (const auto &[label, field] : labels)
        EXPECT_EQ(label->text(), messages::fieldCaption(field) + u':');
}

TEST_F(AddWord, CharacterOutsideTheCodePageIsRefusedByName)
{
    struct Case {
        QPlainTextEdit *memo; // nullptr for the word field
        const char *text;
        const char *named;
    };
    const Case cases[] = {
        {nullptr, "дом☺", "«☺» (U+263A)"},
        {ui->DescMemo1, "строка\nā", "«ā» (U+0101)"},
        {ui->SinMemo, "smile 😀", "«😀» (U+1F600)"},
        {ui->AntMemo, "中", "«中» (U+4E2D)"},
    };
    const char *fieldNames[] = {"Слово", "Значение", "Синонимы", "Антонимы"};
    writeFile(dictPath, cp("a= \r\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        type("слово", "значение", "синоним", "антоним");
        if (c.memo)
            c.memo->setPlainText(QString::fromUtf8(c.text));
        else
            ui->WordEdit1->setText(QString::fromUtf8(c.text));
        const QPlainTextEdit *memos[] = {nullptr, ui->DescMemo1, ui->SinMemo, ui->AntMemo};
        const auto field =
            std::find(std::begin(memos), std::end(memos), c.memo) - std::begin(memos);
        expectRefused({QString::fromUtf8(c.named),
                       QStringLiteral("«%1»").arg(QString::fromUtf8(fieldNames[field]))});
    }
}

TEST_F(AddWord, LineBreakPastedIntoAFieldIsRefusedWhileNulIsStored)
{
    // A one-line field keeps a pasted line break; in the file it would split
    // the entry. A NUL is an ordinary character of the file.
    writeFile(dictPath, cp("a= \r\n"));
    type("дом", "значение");
    ui->WordEdit1->setText(QStringLiteral("дом\n"));
    expectRefused({QStringLiteral("U+000A"), QStringLiteral("«Слово»")});
    ui->WordEdit1->setText(QStringLiteral("дом\rкот"));
    expectRefused({QStringLiteral("U+000D"), QStringLiteral("«Слово»")});
    ui->WordEdit1->setText(QStringLiteral("дом"));
    ui->AntMemo->setPlainText(QStringLiteral("до") + QChar(0) + QStringLiteral("после"));
    EXPECT_TRUE(pressAdd().isEmpty());
    EXPECT_TRUE(readFile(dictPath)
                    .value_or(QByteArray())
                    .contains(cp("домAnt=до") + QByteArray(1, '\0') + cp("после;\r\n")));
}

TEST_F(AddWord, InterleavedWritersLoseNothing)
{
    // Two word dialogs typed at the same time (two program windows), an
    // expression dialog and the main window's delete, each working from what
    // it read earlier: every press and every delete starts from the file.
    writeFile(dictPath, cp("дом= \r\nдомDesc=здание;\r\nкот= \r\n"));
    openInMain();

    TAdd second(main().session());
    second.ui->WordEdit1->setText(QStringLiteral("пёс"));
    second.ui->SinMemo->setPlainText(QStringLiteral("собака"));
    type("лес", "деревья");
    addVir().ui->VirEdit->setText(QStringLiteral("в лесу"));
    addVir().ui->VirMemo->setPlainText(QStringLiteral("среди деревьев"));

    EXPECT_EQ(pressAdd(), QStringList());
    {
        ModalScript none(ModalScript::pressDefault());
        second.ui->AddBtn->click();
        EXPECT_EQ(none.texts(), QStringList());
    }
    {
        ModalScript answer(
            ModalScript::pressDefault()); // answers the confirmation with its default, "Yes"
        main().ui->WordEdit->setText(QStringLiteral("дом"));
        main().N9Click();
    }
    {
        ModalScript none(ModalScript::pressDefault());
        addVir().ui->AddVirBtn->click();
        EXPECT_EQ(none.texts(), QStringList());
    }
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp("кот= \r\nлес= \r\nлесDesc=деревья;\r\nпёс= \r\n"
                         "пёсSin=собака;\r\nв лесуVir=среди деревьев;\r\n")));
}

TEST_F(AddWord, ClearEmptiesEveryField)
{
    type("дом", "здание", "жилище", "улица");
    ui->ClearBtn->click();
    EXPECT_EQ(fields(), kEmptyFields);
}

} // namespace
