#include "AddU.h"

#include "ErrorReport.h"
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
    const QString word = ui->WordEdit1->text();
    if (dialogs::isBlank(word)) {
        const bool typed = !ui->DescMemo1->toPlainText().isEmpty() ||
                           !ui->SinMemo->toPlainText().isEmpty() ||
                           !ui->AntMemo->toPlainText().isEmpty();
        if (!typed) {
            ClearBtnClick();
            return;
        }
        // What was typed stays in the fields for the word to be added to.
        showErrorBox(this, QStringLiteral("Не указано слово: значение, синонимы и антонимы "
                                          "сохраняются только вместе со словом. Введите слово "
                                          "и нажмите «Добавить» ещё раз."));
        return;
    }

    const bool written = guarded(this, [&] {
        const QByteArray w =
            dialogs::encodeEntryName(word, QStringLiteral("Слово"), QStringLiteral("Слово"));
        const dict::Items meaning = dialogs::fieldItems(*ui->DescMemo1, QStringLiteral("Значение"));
        const dict::Items synonyms = dialogs::fieldItems(*ui->SinMemo, QStringLiteral("Синонимы"));
        const dict::Items antonyms = dialogs::fieldItems(*ui->AntMemo, QStringLiteral("Антонимы"));
        changeDictionary(
            [&](LineList &lines) { dict::writeWord(lines, w, meaning, synonyms, antonyms); });
    });
    if (written)
        ClearBtnClick();
}

void TAdd::ClearBtnClick()
{
    ui->WordEdit1->clear();
    ui->DescMemo1->clear();
    ui->SinMemo->clear();
    ui->AntMemo->clear();
}

void TAdd::showEntry(QByteArrayView word, const dict::WordEntry &entry)
{
    ui->WordEdit1->setText(cp1251::toUnicode(word));
    dialogs::setFieldItems(*ui->DescMemo1, entry.meaning);
    dialogs::setFieldItems(*ui->SinMemo, entry.synonyms);
    dialogs::setFieldItems(*ui->AntMemo, entry.antonyms);
}

QWidget *TAdd::firstField() const
{
    return ui->WordEdit1;
}
