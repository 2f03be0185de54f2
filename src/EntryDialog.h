#pragma once

// What the two entry dialogs share (the EntryDialog base: Escape, focus and
// one press of "Добавить") and the dialogs helpers: reading the entry fields
// as the user typed them and filling them from a stored entry. What a field
// may hold is the store's to say (store/Entries.h).

#include "DialogFrame.h"
#include "store/Entries.h"

#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QStyle>

#include <functional>
#include <optional>

class DictionaryFile;
class DictionarySession;
class QLineEdit;
class QPlainTextEdit;

/// The base of the word and expression entry dialogs: no cancel button, so
/// Escape does nothing (the close box still closes); each showing starts with
/// the focus in the first field. "Добавить" writes into the session's
/// dictionary file; the main window catches up when the dialog closes.
/// Typed text is never lost without a word: closing while the fields differ
/// from what was last added, cleared or filled in asks «Сохранить
/// изменения?» first. Every field checks its spelling as the user types.
class EntryDialog : public QDialog
{
  public:
    EntryDialog(DictionarySession &session, QWidget *parent);
    ~EntryDialog() override;

  protected:
    /// What both dialogs do once their form is set up: the fixed frame at
    /// \a topLeft, the OK icon on \a ok, \a add and \a clear calling
    /// \a addClick and \a clearClick, \a ok closing the dialog, and the
    /// program's global \a global (Add, AddVir) pointing at \a self while it
    /// lives.
    template <class Dialog>
    void setUpEntryDialog(Dialog *self, Dialog *&global, QPoint topLeft, QPushButton *add,
                          void (Dialog::*addClick)(), QPushButton *clear,
                          void (Dialog::*clearClick)(), QPushButton *ok)
    {
        dialogs::fixDialogFrame(this, topLeft);
        ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));
        connect(add, &QPushButton::clicked, self, addClick);
        connect(clear, &QPushButton::clicked, self, clearClick);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        addClick_ = [self, addClick] { (self->*addClick)(); };
        setUpSpelling();
        installStressKey();
        global = self;
        forgetGlobal_ = [&global, self] {
            if (global == self)
                global = nullptr;
        };
    }

    /// The entry's name field, which takes the focus on every showing.
    virtual QLineEdit *nameField() const = 0;
    /// The multi-line fields in form order.
    virtual QList<QPlainTextEdit *> listFields() const = 0;

    /// Empties the name and every list; the dialog then holds a new entry.
    void clearFields();
    /// Remembers the entry \a name (as the file spells it) with the fields as
    /// they show now, just filled from the file: the base that "Добавить"
    /// merges against (see entries::writeWord).
    void rememberShown(const QString &name);
    /// What the dialog was filled with, if it holds an entry from the file;
    /// a write refused as overtaken makes the file's entry the new base.
    std::optional<entries::Shown> &shown() noexcept { return shown_; }
    /// The lines of each list field, in form order.
    entries::Fields fieldsTyped() const;
    /// One press of "Добавить". A blank name with nothing typed in the lists
    /// only empties the dialog; with something typed it is refused with
    /// \a noName and every field kept. Otherwise \a write runs, its failure
    /// shown in the error box with the fields kept, and the dialog is emptied
    /// once it succeeded (also when the change stands unconfirmed on disk,
    /// which the warning box then says).
    void addEntry(const QString &noName, const std::function<void()> &write);
    /// The current dictionary, which "Добавить" writes into.
    DictionaryFile &dictionary();

    /// Whether the fields hold something that closing would lose: they
    /// differ from what was last added, cleared or filled in, and are not
    /// all empty.
    bool hasUnaddedText() const;

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

  public:
    /// Every way of closing (OK, Enter in the name field, the close box)
    /// comes here: with unadded text it asks first, and stays open for
    /// «Отмена» or when «Да» could not add.
    void done(int result) override;

  private:
    struct Typed {
        QString name;
        entries::Fields fields;
        bool operator==(const Typed &) const = default;
    };
    Typed typed() const;
    void setUpSpelling();
    // Every text field takes the stress mark from its key and context menu.
    void installStressKey();

    DictionarySession &session_;
    std::optional<entries::Shown> shown_;
    std::function<void()> forgetGlobal_;
    std::function<void()> addClick_;
    // What the fields held when last added, cleared or filled in.
    std::optional<Typed> baseline_;
};

/// What the entry dialogs share: reading and filling the entry fields.
namespace dialogs
{

/// The lines of a multi-line field as the user typed them, however the field
/// wraps them on screen. The empty last line after a final line break is not
/// a line, so an empty field has none.
QStringList fieldLines(const QPlainTextEdit &field);

/// Fills \a field with \a items, one item a line.
void setFieldItems(QPlainTextEdit &field, const QStringList &items);

} // namespace dialogs
