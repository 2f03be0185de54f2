#include "EntryDialog.h"

#include "AppPaths.h"
#include "DictionarySession.h"
#include "ErrorReport.h"
#include "Prompts.h"
#include "SpellFields.h"
#include "SpellLanguages.h"
#include "Speller.h"
#include "StressKey.h"
#include "store/DictionaryFile.h"
#include "store/Messages.h"
#include "store/StoreError.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>

namespace dialogs
{

QStringList fieldLines(const QPlainTextEdit &field)
{
    QStringList lines;
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        // A soft break (Shift+Enter) is a typed line break too; the file knows
        // no other kind.
        lines += block.text().split(QChar::LineSeparator);
    }
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void setFieldItems(QPlainTextEdit &field, const QStringList &items)
{
    field.setPlainText(items.join(QLatin1Char('\n')));
}

} // namespace dialogs

EntryDialog::EntryDialog(DictionarySession &session, QWidget *parent)
    : QDialog(parent), session_(session)
{
}

EntryDialog::~EntryDialog()
{
    if (forgetGlobal_)
        forgetGlobal_();
}

void EntryDialog::installStressKey()
{
    stresskey::install(nameField());
    for (QPlainTextEdit *field : listFields())
        stresskey::install(field);
}

void EntryDialog::clearFields()
{
    nameField()->clear();
    for (QPlainTextEdit *field : listFields())
        field->clear();
    shown_.reset();
    baseline_ = typed();
}

void EntryDialog::rememberShown(const QString &name)
{
    // Read back from the fields, so that a field the user leaves alone counts
    // as unchanged however its items went in.
    shown_ = entries::Shown{name, fieldsTyped()};
    baseline_ = typed();
}

EntryDialog::Typed EntryDialog::typed() const
{
    return Typed{nameField()->text(), fieldsTyped()};
}

bool EntryDialog::hasUnaddedText() const
{
    const Typed now = typed();
    const bool empty =
        now.name.isEmpty() && std::all_of(now.fields.begin(), now.fields.end(),
                                          [](const QStringList &lines) { return lines.isEmpty(); });
    // An empty dialog has nothing to lose, whatever it showed before.
    if (empty)
        return false;
    return !baseline_ || now != *baseline_;
}

void EntryDialog::done(int result)
{
    if (isVisible() && hasUnaddedText()) {
        switch (prompts::askSaveChanges(this)) {
        case prompts::UnsavedAnswer::Save:
            addClick_();
            // A refused or failed add keeps the fields, and the dialog with
            // them; the error box has said why.
            if (hasUnaddedText())
                return;
            break;
        case prompts::UnsavedAnswer::Discard:
            break;
        case prompts::UnsavedAnswer::Stay:
            return;
        }
    }
    QDialog::done(result);
}

void EntryDialog::setUpSpelling()
{
    spell::Speller &speller = spell::Speller::shared();
    // The dictionary's own names are right however a language spells them.
    const spell::OwnWord ownWord = [this](const QString &word) {
        return entries::isWord(session_.lines(), word);
    };
    const spell::Report report = [](QWidget *window, const QString &message) {
        showErrorBox(window, message);
    };
    spell::attach(nameField(), speller, ownWord, report);
    for (QPlainTextEdit *field : listFields())
        spell::attach(field, speller, ownWord, report);
}

entries::Fields EntryDialog::fieldsTyped() const
{
    entries::Fields fields;
    for (const QPlainTextEdit *field : listFields())
        fields.push_back(dialogs::fieldLines(*field));
    return fields;
}

void EntryDialog::addEntry(const QString &noName, const std::function<void()> &write)
{
    if (entries::isBlank(nameField()->text())) {
        const QList<QPlainTextEdit *> lists = listFields();
        const bool typed = std::any_of(lists.begin(), lists.end(), [](const QPlainTextEdit *f) {
            return !f->toPlainText().isEmpty();
        });
        if (!typed) {
            clearFields();
            return;
        }
        // What was typed stays in the fields for the entry to be added to.
        showErrorBox(this, noName);
        return;
    }
    guarded(this, [&] {
        try {
            writeAndShow(this, write, [&] { clearFields(); });
        } catch (const StoreError &e) {
            // A character that Windows-1251 lacks fits once the dictionary is
            // UTF-8: the refusal offers that, and No leaves it a refusal.
            const auto *lacking = e.factsAs<failure::NotInCodePage>();
            if (!lacking || lacking->encoding != TextEncoding::Windows1251 ||
                QChar::isSurrogate(lacking->character))
                throw;
            if (!prompts::refusedAsk(this, e.message(),
                                     QStringLiteral("Преобразовать словарь в UTF-8 и записать?"),
                                     QStringLiteral("&Yes"), QStringLiteral("&No")))
                return;
            // Two changes, so two steps of undo: the entry, then the conversion.
            writeAndShow(
                this,
                [&] {
                    dictionary().convertTo(TextEncoding::Utf8,
                                           messages::changeName(messages::Change::Convert,
                                                                codec::nameOf(TextEncoding::Utf8)));
                },
                [] {});
            writeAndShow(this, write, [&] { clearFields(); });
        }
    });
}

DictionaryFile &EntryDialog::dictionary()
{
    return session_.file();
}

void EntryDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EntryDialog::showEvent(QShowEvent *event)
{
    // Each showing starts a new entry or an edit: typing goes to its name.
    nameField()->setFocus(Qt::OtherFocusReason);
    // The languages load on their own thread: the dialog opens at once and
    // the underline follows when they are ready.
    spell::Speller &speller = spell::Speller::shared();
    const QString data = appPaths::userDataDir();
    speller.usePersonalList(
        data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("spelling-words.txt")));
    speller.useLanguages(spell::languagesFor(session_.file().path()));
    QDialog::showEvent(event);
}
