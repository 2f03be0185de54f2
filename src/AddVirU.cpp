#include "AddVirU.h"

#include "store/Cp1251.h"
#include "store/Dictionary.h"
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
                 const QByteArray e = dialogs::encodeEntryName(
                     ui->VirEdit->text(), QStringLiteral("Выражение"), QStringLiteral("Выражение"));
                 const dict::Items explanation =
                     dialogs::fieldItems(*ui->VirMemo, QStringLiteral("Разъяснение"));
                 const auto write = [&](LineList &lines) {
                     dict::writeEditedExpression(lines, e, {explanation}, shown());
                 };
                 changeDictionary(write, changeName(e, explanation));
             });
}

QString TAddVir::changeName(QByteArrayView expression, const dict::Items &explanation)
{
    // Told by the expression as last loaded; the file decides what is written.
    const QString name = explanation.isEmpty() ? QStringLiteral("удаление выражения «%1»")
                         : dict::storedExpression(currentLines(), expression)
                             ? QStringLiteral("изменение выражения «%1»")
                             : QStringLiteral("добавление выражения «%1»");
    return name.arg(cp1251::toUnicode(expression));
}

void TAddVir::Button1Click()
{
    clearFields();
}

void TAddVir::showEntry(QByteArrayView expression, const dict::Items &explanation)
{
    ui->VirEdit->setText(cp1251::toUnicode(expression));
    dialogs::setFieldItems(*ui->VirMemo, explanation);
    rememberShown(expression.toByteArray());
}

QLineEdit *TAddVir::nameField() const
{
    return ui->VirEdit;
}

QList<QPlainTextEdit *> TAddVir::listFields() const
{
    return {ui->VirMemo};
}
