#pragma once

#include "EntryDialog.h"
#include "store/Dictionary.h"

#include <QByteArrayView>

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
    explicit TAdd(QWidget *parent = nullptr);
    ~TAdd() override;

    std::unique_ptr<Ui::TAdd> ui;

    /// Writes the entry into the current dictionary file and empties the
    /// dialog. An empty word writes nothing; a refused entry or a failed write
    /// is shown in the error box and the fields keep their contents.
    void AddBtnClick();
    /// Empties the word field and the three lists.
    void ClearBtnClick();
    /// Fills the dialog with the word \a word (dictionary bytes) and its
    /// stored lists, ready for editing.
    void showEntry(QByteArrayView word, const dict::WordEntry &entry);

  protected:
    QLineEdit *nameField() const override;
    QList<QPlainTextEdit *> listFields() const override;

  private:
    // What Правка → Отменить calls a press of "Добавить" for \a word.
    static QString changeName(QByteArrayView word);
};

extern TAdd *Add;
