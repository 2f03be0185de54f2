#pragma once

#include "EntryDialog.h"

#include <memory>

namespace Ui
{
class TAdd;
}

/// The word entry dialog: the user types a word and, one per line, its
/// meaning, synonyms and antonyms; "Добавить" writes them straight into the
/// dictionary file and empties the fields for the next word.
class TAdd : public EntryDialog
{
    Q_OBJECT

  public:
    explicit TAdd(DictionarySession &session, QWidget *parent = nullptr);
    ~TAdd() override;

    std::unique_ptr<Ui::TAdd> ui;

    /// Writes the entry into the current dictionary file and empties the
    /// dialog. An empty word writes nothing; a refused entry or a failed write
    /// is shown in the error box and the fields keep their contents.
    void AddBtnClick();
    /// Empties the word field and the three lists.
    void ClearBtnClick();
    /// Fills the dialog with \a word (see entries::storedWord), ready for
    /// editing.
    void showEntry(const entries::Shown &word);

  protected:
    QLineEdit *nameField() const override;
    QList<QPlainTextEdit *> listFields() const override;
};

extern TAdd *Add;
