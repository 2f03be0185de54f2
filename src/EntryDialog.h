#pragma once

// What the two entry dialogs share (the EntryDialog base: Escape, focus and
// the locked read-change-save of one press of "Добавить") and the dialogs
// helpers: reading the entry fields as dictionary bytes, filling them from a
// stored entry, and the fixed frame that the About box uses as well.

#include "store/Dictionary.h"
#include "store/EntryEdit.h"
#include "store/LineList.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

/// The base of the word and expression entry dialogs: no cancel button, so
/// Escape does nothing (the close box still closes); each showing starts with
/// the focus in the first field.
class EntryDialog : public QDialog
{
  public:
    using QDialog::QDialog;

  protected:
    /// The entry's name field, which takes the focus on every showing.
    virtual QLineEdit *nameField() const = 0;
    /// The multi-line fields in form order.
    virtual QList<QPlainTextEdit *> listFields() const = 0;

    /// Empties the name and every list; the dialog then holds a new entry.
    void clearFields();
    /// Remembers the entry \a name (dictionary bytes, as the file spells it)
    /// with the fields as they show now, just filled from the file: the
    /// base that "Добавить" merges against (see dict::writeEditedWord).
    void rememberShown(const QByteArray &name);
    /// What the dialog was filled with, if it holds an entry from the file.
    const std::optional<dict::ShownEntry> &shown() const noexcept { return shown_; }
    /// One press of "Добавить". A blank name with nothing typed in the lists
    /// only empties the dialog; with something typed it is refused with
    /// \a noName and every field kept. Otherwise \a write runs, its failure
    /// shown in the error box with the fields kept, and the dialog is emptied
    /// once it succeeded.
    void addEntry(const QString &noName, const std::function<void()> &write);
    /// Loads the current dictionary, applies \a change and saves it, all
    /// under the dictionary's lock; Правка → Отменить then names it \a what.
    /// When \a change refuses an edit that another program overtook, the
    /// dialog takes the file's entry as its new base, so that the next press
    /// writes the user's version.
    void changeDictionary(const std::function<void(LineList &)> &change, const QString &what);
    /// The dictionary's lines as the main window last saw them; empty
    /// without one.
    static const LineList &currentLines();

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  private:
    std::optional<dict::ShownEntry> shown_;
};

/// What the dialogs share: reading the entry fields and turning them into
/// dictionary bytes, refusing what the file cannot hold, and the dialog frame.
namespace dialogs
{

/// The lines of a multi-line field as the user typed them, however the field
/// wraps them on screen. The empty last line after a final line break is not
/// a line, so an empty field has none.
QStringList fieldLines(const QPlainTextEdit &field);

/// Fills \a field with \a items, one item a line.
void setFieldItems(QPlainTextEdit &field, const dict::Items &items);

/// \a text in Windows-1251, composed first (NFC). Throws StoreError naming the
/// field \a fieldName and the first character that the code page cannot hold.
QByteArray encodeField(const QString &text, const QString &fieldName);

/// The lines of \a field as list items in Windows-1251; throws as encodeField.
dict::Items fieldItems(const QPlainTextEdit &field, const QString &fieldName);

/// The name of a word or an expression in Windows-1251. Throws StoreError
/// when it holds "=", which would cut the name short in the file, or a
/// character that the code page cannot hold. \a what is "Слово" or
/// "Выражение", \a fieldName the field it was typed in.
QByteArray encodeEntryName(const QString &name, const QString &what, const QString &fieldName);

/// Whether a typed word or expression counts as none: empty, or blanks only,
/// which would be stored as an invisible entry.
bool isBlank(const QString &name);

/// The fixed dialog frame of the entry and About dialogs: a title and a close
/// box, no resizing, at the screen position \a topLeft.
void fixDialogFrame(QDialog *dialog, QPoint topLeft);

} // namespace dialogs
