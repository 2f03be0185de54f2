#include "AddVirU.h"

#include "ui_AddVirU.h"

#include <QStyle>

TAddVir *AddVir = nullptr;

TAddVir::TAddVir(QWidget *parent) : EntryDialog(parent), ui(std::make_unique<Ui::TAddVir>())
{
    ui->setupUi(this);
    dialogs::fixDialogFrame(this, QPoint(284, 263));
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));

    connect(ui->AddVirBtn, &QPushButton::clicked, this, &TAddVir::AddVirBtnClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TAddVir::Button1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    AddVir = this;
}

TAddVir::~TAddVir()
{
    if (AddVir == this)
        AddVir = nullptr;
}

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
