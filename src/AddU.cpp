#include "AddU.h"

#include "store/Cp1251.h"
#include "store/LineList.h"
#include "ui_AddU.h"

#include <QStyle>

TAdd *Add = nullptr;

TAdd::TAdd(QWidget *parent) : EntryDialog(parent), ui(std::make_unique<Ui::TAdd>())
{
    ui->setupUi(this);
    dialogs::fixDialogFrame(this, QPoint(335, 206));
    ui->OkBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));

    connect(ui->AddBtn, &QPushButton::clicked, this, &TAdd::AddBtnClick);
    connect(ui->ClearBtn, &QPushButton::clicked, this, &TAdd::ClearBtnClick);
    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    Add = this;
}

TAdd::~TAdd()
{
    if (Add == this)
        Add = nullptr;
}

void TAdd::AddBtnClick()
{
    addEntry(QStringLiteral("Не указано слово: значение, синонимы и антонимы сохраняются только "
                            "вместе со словом. Введите слово и нажмите «Добавить» ещё раз."),
             [&] {
                 const QByteArray w = dialogs::encodeEntryName(
                     ui->WordEdit1->text(), QStringLiteral("Слово"), QStringLiteral("Слово"));
                 const dict::Items meaning =
                     dialogs::fieldItems(*ui->DescMemo1, QStringLiteral("Значение"));
                 const dict::Items synonyms =
                     dialogs::fieldItems(*ui->SinMemo, QStringLiteral("Синонимы"));
                 const dict::Items antonyms =
                     dialogs::fieldItems(*ui->AntMemo, QStringLiteral("Антонимы"));
                 const auto write = [&](LineList &lines) {
                     dict::writeEditedWord(lines, w, {meaning, synonyms, antonyms}, shown());
                 };
                 changeDictionary(write, changeName(w));
             });
}

QString TAdd::changeName(QByteArrayView word)
{
    // Told by the word as last loaded; the file itself decides what is written.
    return (dict::hasWord(currentLines(), word) ? QStringLiteral("изменение слова «%1»")
                                                : QStringLiteral("добавление слова «%1»"))
        .arg(cp1251::toUnicode(word));
}

void TAdd::ClearBtnClick()
{
    clearFields();
}

void TAdd::showEntry(QByteArrayView word, const dict::WordEntry &entry)
{
    ui->WordEdit1->setText(cp1251::toUnicode(word));
    dialogs::setFieldItems(*ui->DescMemo1, entry.meaning);
    dialogs::setFieldItems(*ui->SinMemo, entry.synonyms);
    dialogs::setFieldItems(*ui->AntMemo, entry.antonyms);
    rememberShown(word.toByteArray());
}

QLineEdit *TAdd::nameField() const
{
    return ui->WordEdit1;
}

QList<QPlainTextEdit *> TAdd::listFields() const
{
    return {ui->DescMemo1, ui->SinMemo, ui->AntMemo};
}
