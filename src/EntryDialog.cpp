#include "EntryDialog.h"

#include "DictionarySession.h"
#include "ErrorReport.h"
#include "StressKey.h"
#include "store/DictionaryFile.h"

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
}

void EntryDialog::rememberShown(const QString &name)
{
    // Read back from the fields, so that a field the user leaves alone counts
    // as unchanged however its items went in.
    shown_ = entries::Shown{name, fieldsTyped()};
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
    guarded(this, [&] { writeAndShow(this, write, [&] { clearFields(); }); });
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
    QDialog::showEvent(event);
}
