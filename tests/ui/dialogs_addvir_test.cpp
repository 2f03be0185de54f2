// The expression entry dialog writing into the dictionary file.

#include "TestSupport.h"

#include "AddVirU.h"
#include "MainU.h"
#include "NameListModel.h"
#include "store/DictLock.h"
#include "ui_AddVirU.h"
#include "ui_MainU.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTimer>

using namespace testsupport;

namespace
{

// Tests here work through the dialog's own widgets: type() fills the two fields, a press of the
// add button follows, and the outcome is read back from the boxes that came up, the file and the
// fields.
class AddExpression : public DialogTest
{
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ui = addVir().ui.get();
        addVir().show();
    }

    void type(const char *expression, const char *explanation)
    {
        ui->VirEdit->setText(QString::fromUtf8(expression));
        // A line break in the argument splits the text into lines of the field, and each of those
        // becomes one stored item.
        ui->VirMemo->setPlainText(QString::fromUtf8(explanation));
    }

    QStringList fields() const { return {ui->VirEdit->text(), ui->VirMemo->toPlainText()}; }

    QStringList pressAdd() { return press(ui->AddVirBtn); }

    /// Presses "Добавить" expecting one error box containing every one of
    /// \a needles, with the file and the fields left as they were.
    void expectRefused(const QStringList &needles)
    {
        expectRefusedBy(
            &addVir(), ui->AddVirBtn, [this] { return fields(); }, needles);
    }

    Ui::TAddVir *ui = nullptr;
};

const QStringList kEmptyFields{QString(), QString()};

TEST_F(AddExpression, WritesOrRemovesTheExpressionLine)
{
    struct Case {
        const char *name;
        const char *before;
        const char *expression;
        const char *explanation;
        const char *after;
    };
    // Each typed line is stored with a semicolon after it, so «среди» and «деревьев» on two lines
    // become «среди;деревьев;». A blank line between two others gives an empty item, seen as «;;»
    // in the last case, while the line break that ends the text adds nothing more.
    const Case cases[] = {
        {"a new one goes to the end", "a= \r\nxVir=x;\r\n", "в лесу", "среди\nдеревьев",
         "a= \r\nxVir=x;\r\nв лесуVir=среди;деревьев;\r\n"},
        {"an existing one in another case is replaced where it stands, in the new case",
         "ПоЛеVir=старое;\r\nz= \r\n", "поле", "новое", "полеVir=новое;\r\nz= \r\n"},
        {"an empty explanation removes it", "a= \r\nполеVir=x;\r\nz= \r\n", "ПОЛЕ", "",
         "a= \r\nz= \r\n"},
        {"an empty explanation stores no new one", "a= \r\n", "поле", "", "a= \r\n"},
        {"typed lines are the items, wrapped or not", "", "даль",
         "очень длинное разъяснение, которое поле показывает на нескольких строках\n\nи ещё\n",
         "дальVir=очень длинное разъяснение, которое поле показывает на нескольких строках;;и "
         "ещё;\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog stays the same through the loop, so the file is rewritten and both fields are
        // filled anew for each case.
        writeFile(dictPath, cp(c.before));
        type(c.expression, c.explanation);
        EXPECT_EQ(pressAdd(), QStringList());
        EXPECT_EQ(visible(readFile(dictPath)), visible(cp(c.after)));
        EXPECT_EQ(fields(), kEmptyFields);
        EXPECT_FALSE(QFileInfo::exists(DictLock::lockPathFor(dictPath)));
    }
}

TEST_F(AddExpression, EditingTheExpressionOfAWordEndingInVirNeverTouchesTheWord)
{
    // The word «xVir» is listed as the expression «x»; editing it shows the
    // word line's value (one space) as an empty explanation. Adding that
    // leaves the word whole; adding an explanation is refused.
    const QByteArray dictionary = cp("xVir= \r\nxVirDesc=смысл;\r\n");
    writeFile(dictPath, dictionary);
    openInMain();
    main().ui->PageCnt->setCurrentWidget(main().ui->TabSheet2);
    main().ui->VirList->setCurrentIndex(main().virListModel()->index(0));
    addVir().hide();

    QStringList shown;
    QStringList boxes;
    // N15Click() does not return until the dialog is closed, so these steps are queued first and
    // run from the event loop inside that call. The last step has to close the dialog, or the test
    // would hang.
    QTimer::singleShot(0, &addVir(), [&] {
        shown = fields();
        boxes = pressAdd();
        EXPECT_EQ(visible(readFile(dictPath)), visible(dictionary));
        // The expression «x» would be stored under the key «xVir», which the word's own line
        // already has.
        type("x", "пояснение");
        expectRefused({QStringLiteral("«x»"), QStringLiteral("«xVir»")});
        ModalScript script;
        // The refused text is still in the fields, so closing asks about it.
        script.then(ModalScript::pressButton(QStringLiteral("Нет")));
        ui->BitBtn1->click();
    });
    main().N15Click();

    EXPECT_EQ(shown, (QStringList{QStringLiteral("x"), QString()}));
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(visible(readFile(dictPath)), visible(dictionary));
}

TEST_F(AddExpression, ExpressionWithEqualsSignIsRefused)
{
    writeFile(dictPath, cp("a= \r\n"));
    // A line of the file is a name, an equals sign and a value, so an equals sign inside the
    // expression would make the split ambiguous.
    type("один = два", "разъяснение");
    expectRefused({QStringLiteral("«=»")});
}

TEST_F(AddExpression, CharacterOutsideTheCodePageIsRefusedByName)
{
    writeFile(dictPath, cp("a= \r\n"));
    type("поле ☺", "разъяснение");
    expectRefused({QStringLiteral("«☺» (U+263A)"), QStringLiteral("«Выражение»")});
    // The bad character sits on the second line here, so the check has to look past the first.
    type("поле", "строка\nγ");
    expectRefused({QStringLiteral("«γ» (U+03B3)"), QStringLiteral("«Разъяснение»")});
}

TEST_F(AddExpression, LineBreakPastedIntoTheExpressionIsRefused)
{
    writeFile(dictPath, cp("a= \r\n"));
    type("поле", "разъяснение");
    ui->VirEdit->setText(QStringLiteral("поле\r\n"));
    expectRefused({QStringLiteral("U+000D"), QStringLiteral("«Выражение»")});
}

} // namespace
