#pragma once

#include "EntryDialog.h"
#include "store/Dictionary.h"

#include <QByteArrayView>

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
    explicit TAddVir(QWidget *parent = nullptr);
    ~TAddVir() override;

    std::unique_ptr<Ui::TAddVir> ui;

    /// Writes the expression into the current dictionary file and empties
    /// the dialog; an empty explanation removes the expression. An empty
    /// expression writes nothing; a refused entry or a failed write is shown
    /// in the error box and the fields keep their contents.
    void AddVirBtnClick();
    /// Empties the expression and its explanation.
    void Button1Click();
    /// Fills the dialog with the expression \a expression (dictionary bytes)
    /// and its stored explanation, ready for editing.
    void showEntry(QByteArrayView expression, const dict::Items &explanation);

  protected:
    QLineEdit *nameField() const override;
    QList<QPlainTextEdit *> listFields() const override;

  private:
    // What Правка → Отменить calls a press of "Добавить" for \a expression.
    static QString changeName(QByteArrayView expression, const dict::Items &explanation);
};

extern TAddVir *AddVir;
