/*
 * Binds the word form to the entry-dialog base: the add button gives addEntry() a writer that
 * reads the widgets, and nameField() and listFields() name those widgets.
 */
#include "AddU.h"

#include "ui_AddU.h"

TAdd *Add = nullptr;

TAdd::TAdd(DictionarySession &session, QWidget *parent)
    : EntryDialog(session, parent), ui(std::make_unique<Ui::TAdd>())
{
    ui->setupUi(this);
    setUpEntryDialog(this, Add, QPoint(335, 206), ui->AddBtn, &TAdd::AddBtnClick, ui->ClearBtn,
                     &TAdd::ClearBtnClick, ui->OkBtn);
}

// Defined here because destroying the unique_ptr needs the complete Ui::TAdd, which the header
// only declares.
TAdd::~TAdd() = default;

void TAdd::AddBtnClick()
{
    addEntry(
        QStringLiteral("Не указано слово: значение, синонимы и антонимы сохраняются только "
                       "вместе со словом. Введите слово и нажмите «Добавить» ещё раз."),
        [&] { entries::writeWord(dictionary(), ui->WordEdit1->text(), fieldsTyped(), shown()); });
}

void TAdd::ClearBtnClick()
{
    clearFields();
}

void TAdd::showEntry(const entries::Shown &word)
{
    ui->WordEdit1->setText(word.name);
    const QList<QPlainTextEdit *> fields = listFields();
    // word.fields is matched by position, so it must keep the order of listFields(): DescMemo1,
    // SinMemo, AntMemo.
    for (qsizetype k = 0; k < fields.size(); ++k)
        dialogs::setFieldItems(*fields[k], word.fields.at(std::size_t(k)));
    rememberShown(word.name);
}

QLineEdit *TAdd::nameField() const
{
    return ui->WordEdit1;
}

QList<QPlainTextEdit *> TAdd::listFields() const
{
    return {ui->DescMemo1, ui->SinMemo, ui->AntMemo};
}
