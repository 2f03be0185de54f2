#pragma once

#include "EntryDialog.h"

#include <memory>

namespace Ui
{
class TAddVir;
}

/// The expression entry dialog: the user types an expression and, one item
/// per line, its explanation; "Добавить" writes them straight into the
/// dictionary file and empties the fields.
class TAddVir : public EntryDialog
{
    Q_OBJECT

  public:
    explicit TAddVir(DictionarySession &session, QWidget *parent = nullptr);
    ~TAddVir() override;

    std::unique_ptr<Ui::TAddVir> ui;

    /// Writes the expression into the current dictionary file and empties
    /// the dialog; an empty explanation removes the expression. An empty
    /// expression writes nothing; a refused entry or a failed write is shown
    /// in the error box and the fields keep their contents.
    void AddVirBtnClick();
    /// Empties the expression and its explanation.
    void Button1Click();
    /// Fills the dialog with \a expression (see entries::storedExpression),
    /// ready for editing.
    void showEntry(const entries::Shown &expression);

  protected:
    QLineEdit *nameField() const override;
    QList<QPlainTextEdit *> listFields() const override;
};

extern TAddVir *AddVir;
