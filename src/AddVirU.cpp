/*
 * Binds the expression form to the entry-dialog base: the add button gives addEntry() a writer for
 * the name and its one list, and showEntry() loads a stored expression back into the same widgets.
 */
#include "AddVirU.h"

#include "ui_AddVirU.h"

TAddVir *AddVir = nullptr;

TAddVir::TAddVir(DictionarySession &session, QWidget *parent)
    : EntryDialog(session, parent), ui(std::make_unique<Ui::TAddVir>())
{
    ui->setupUi(this);
    setUpEntryDialog(this, AddVir, QPoint(284, 263), ui->AddVirBtn, &TAddVir::AddVirBtnClick,
                     ui->Button1, &TAddVir::Button1Click, ui->BitBtn1);
}

// Stays in this file, where Ui::TAddVir is complete and the unique_ptr can delete it.
TAddVir::~TAddVir() = default;

void TAddVir::AddVirBtnClick()
{
    addEntry(QStringLiteral("Не указано выражение: разъяснение сохраняется только вместе с "
                            "выражением. Введите выражение и нажмите «Добавить» ещё раз."),
             [&] {
                 entries::writeExpression(dictionary(), ui->VirEdit->text(),
                                          dialogs::fieldLines(*ui->VirMemo), shown());
             });
}

void TAddVir::Button1Click()
{
    clearFields();
}

void TAddVir::showEntry(const entries::Shown &expression)
{
    ui->VirEdit->setText(expression.name);
    // An expression has one list, so only the first of the shown fields is used.
    dialogs::setFieldItems(*ui->VirMemo, expression.fields.at(0));
    rememberShown(expression.name);
}

QLineEdit *TAddVir::nameField() const
{
    return ui->VirEdit;
}

QList<QPlainTextEdit *> TAddVir::listFields() const
{
    return {ui->VirMemo};
}
