#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui
{
class TSpellLangs;
}

/// «Сервис → Языки проверки орфографии…»: which installed Hunspell
/// dictionaries check the spelling of one dictionary file, several at once.
/// With none installed the window says so and offers nothing to choose.
class TSpellLangs : public QDialog
{
    Q_OBJECT

  public:
    /// Shows the installed languages, the ones in \a chosen ticked.
    explicit TSpellLangs(const QStringList &chosen, QWidget *parent = nullptr);
    ~TSpellLangs() override;

    std::unique_ptr<Ui::TSpellLangs> ui;

    /// Whether any language is installed to be chosen.
    bool offersLanguages() const;
    /// The ticked languages' codes, in the list's order.
    QStringList chosen() const;
};
