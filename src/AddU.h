#pragma once

#include "store/Dictionary.h"
#include "store/LineList.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QPlainTextEdit;

namespace Ui
{
class TAdd;
}

/// What the two entry dialogs share: no cancel button, so Escape does
/// nothing (the close box still closes); the focus returns on each showing to
/// the control that had it when the dialog last closed.
class EntryDialog : public QDialog
{
  public:
    using QDialog::QDialog;

  protected:
    /// The control that takes the focus on the first showing.
    virtual QWidget *firstField() const = 0;
    /// Loads the current dictionary, applies \a change and saves it, all
    /// under the dictionary's lock.
    static void changeDictionary(const std::function<void(LineList &)> &change);

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    QPointer<QWidget> lastFocus_;
};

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

  protected:
    QWidget *firstField() const override;
};

extern TAdd *Add;

/// What the dialogs share: reading the entry fields and turning them into
/// dictionary bytes, refusing what the file cannot hold, and the dialog frame.
namespace dialogs
{

/// The lines of a multi-line field as the user typed them, however the field
/// wraps them on screen. The empty last line after a final line break is not
/// a line, so an empty field has none.
QStringList fieldLines(const QPlainTextEdit &field);

/// \a text in Windows-1251. Throws StoreError naming the field \a fieldName
/// and the first character that the code page cannot hold.
QByteArray encodeField(const QString &text, const QString &fieldName);

/// The lines of \a field as list items in Windows-1251; throws as encodeField.
dict::Items fieldItems(const QPlainTextEdit &field, const QString &fieldName);

/// The name of a word or an expression in Windows-1251. Throws StoreError
/// when it holds "=", which would cut the name short in the file, or a
/// character that the code page cannot hold. \a what is "Слово" or
/// "Выражение", \a fieldName the field it was typed in.
QByteArray encodeEntryName(const QString &name, const QString &what, const QString &fieldName);

/// The dictionary that the main window has open; empty when none is.
QString currentDictFile();

/// The fixed dialog frame of the entry and About dialogs: a title and a close
/// box, no resizing, at the screen position \a topLeft.
void fixDialogFrame(QDialog *dialog, QPoint topLeft);

} // namespace dialogs
