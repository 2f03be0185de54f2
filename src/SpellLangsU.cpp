/*
 * Shows the installed spelling languages as a list of check boxes and reads the ticks back as
 * codes. The constructor fills the list once; chosen() and offersLanguages() then read the list
 * widget itself, so no second copy of the choice has to be kept in step.
 */
#include "SpellLangsU.h"

#include "SpellLanguages.h"

#include "ui_SpellLangsU.h"

#include <QPushButton>

TSpellLangs::TSpellLangs(const QStringList &chosen, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSpellLangs>())
{
    ui->setupUi(this);
    ui->Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    ui->Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(ui->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const QList<spell::Language> installed = spell::installedLanguages();
    if (installed.isEmpty()) {
        ui->PromptLabel->setText(spell::noLanguagesReason());
        // The hidden list stays empty, so offersLanguages() is false and chosen() returns no
        // codes.
        ui->LangList->hide();
        return;
    }
    for (const spell::Language &language : installed) {
        auto *item = new QListWidgetItem(language.caption(), ui->LangList);
        // The code travels with its row, because chosen() cannot get it back from the caption. A
        // code in the argument without an installed language gets no row.
        item->setData(Qt::UserRole, language.code);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(chosen.contains(language.code) ? Qt::Checked : Qt::Unchecked);
    }
    ui->LangList->setCurrentRow(0);
}

// Defined here, where Ui::TSpellLangs is a complete type, as the unique_ptr needs to delete it.
TSpellLangs::~TSpellLangs() = default;

bool TSpellLangs::offersLanguages() const
{
    return ui->LangList->count() > 0;
}

QStringList TSpellLangs::chosen() const
{
    QStringList codes;
    for (int row = 0; row < ui->LangList->count(); ++row) {
        const QListWidgetItem *item = ui->LangList->item(row);
        if (item->checkState() == Qt::Checked)
            codes += item->data(Qt::UserRole).toString();
    }
    return codes;
}
