#include "EntryDialog.h"

#include "ErrorReport.h"
#include "MainU.h"
#include "store/Cp1251.h"
#include "store/DictionaryFile.h"
#include "store/LineList.h"
#include "store/StoreError.h"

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

void setFieldItems(QPlainTextEdit &field, const dict::Items &items)
{
    QStringList lines;
    lines.reserve(items.size());
    for (const QByteArray &item : items)
        lines.append(cp1251::toUnicode(item));
    field.setPlainText(lines.join(QLatin1Char('\n')));
}

QByteArray encodeField(const QString &text, const QString &fieldName)
{
    // A letter pasted from elsewhere may come as a base and a combining mark
    // (и + U+0306); composed, it is the one character the code page holds.
    const QByteArray bytes =
        cp1251::fromUnicodeOrThrow(text.normalized(QString::NormalizationForm_C), fieldName);

    // The file ends a line at CR or LF: pasted into a field, such a
    // character would split the entry.
    for (const char c : std::as_const(bytes)) {
        if (c != '\n' && c != '\r')
            continue;
        const bool lineFeed = c == '\n';
        throw StoreError(
            QStringLiteral("В поле «%1» есть управляющий символ U+%2 (%3), который разорвал "
                           "бы запись в файле словаря. Удалите его.")
                .arg(fieldName, lineFeed ? QStringLiteral("000A") : QStringLiteral("000D"),
                     lineFeed ? QStringLiteral("перевод строки")
                              : QStringLiteral("возврат каретки")));
    }
    return bytes;
}

dict::Items fieldItems(const QPlainTextEdit &field, const QString &fieldName)
{
    dict::Items items;
    for (const QString &line : fieldLines(field))
        items.append(encodeField(line, fieldName));
    return items;
}

QByteArray encodeEntryName(const QString &name, const QString &what, const QString &fieldName)
{
    // The file's name ends at the first "=": such an entry would be stored
    // under a shorter name and vanish from the lists.
    if (name.contains(u'='))
        throw StoreError(QStringLiteral("%1 не может содержать знак «=»: в файле словаря этот знак "
                                        "отделяет название от значения.")
                             .arg(what));
    return encodeField(name, fieldName);
}

bool isBlank(const QString &name)
{
    return name.trimmed().isEmpty();
}

void fixDialogFrame(QDialog *dialog, QPoint topLeft)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(dialog->size());
    dialog->move(topLeft);
    // The dialogs share the main window's font, as the rest of the program.
    if (Main)
        dialog->setFont(Main->font());
}

} // namespace dialogs

void EntryDialog::clearFields()
{
    nameField()->clear();
    for (QPlainTextEdit *field : listFields())
        field->clear();
    shown_.reset();
}

void EntryDialog::rememberShown(const QByteArray &name)
{
    // Read back from the fields, so that a field the user leaves alone counts
    // as unchanged however its items went in.
    dict::Fields fields;
    try {
        for (const QPlainTextEdit *field : listFields())
            fields.push_back(dialogs::fieldItems(*field, QString()));
    } catch (const StoreError &) {
        shown_.reset(); // cannot happen for items read from the file
        return;
    }
    shown_ = dict::ShownEntry{name, std::move(fields)};
}

void EntryDialog::addEntry(const QString &noName, const std::function<void()> &write)
{
    if (dialogs::isBlank(nameField()->text())) {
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
    if (guarded(this, write))
        clearFields();
}

void EntryDialog::changeDictionary(const std::function<void(LineList &)> &change,
                                   const QString &what)
{
    // Without the main window no dictionary is open, and the load fails as
    // for the empty path.
    DictionaryFile none;
    try {
        (Main ? Main->Dictionary : none).changeOnDisk(change, what);
    } catch (const dict::EditRefused &refused) {
        // The user has now been told what the file holds.
        if (refused.now() && shown_)
            shown_->fields = *refused.now();
        else
            shown_.reset();
        throw;
    }
}

const LineList &EntryDialog::currentLines()
{
    static const LineList none;
    return Main ? Main->DictLines : none;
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
