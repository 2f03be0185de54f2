#include "AddU.h"

#include "store/Cp1251.h"
#include "store/DictLock.h"
#include "ErrorReport.h"
#include "store/LineList.h"
#include "MainU.h"
#include "store/StoreError.h"
#include "ui_AddU.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>

TAdd *Add = nullptr;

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

QByteArray encodeField(const QString &text, const QString &fieldName)
{
    const auto codeOf = [](char32_t code) {
        return QString::number(uint(code), 16).toUpper().rightJustified(4, u'0');
    };

    QByteArray bytes;
    qsizetype bad = -1;
    if (!cp1251::fromUnicode(text, bytes, &bad)) {
        char32_t code = text.at(bad).unicode();
        qsizetype length = 1;
        if (text.at(bad).isHighSurrogate() && bad + 1 < text.size() &&
            text.at(bad + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(bad), text.at(bad + 1));
            length = 2;
        }
        throw StoreError(
            QStringLiteral("В поле «%1» есть символ «%2» (U+%3), которого нет в кодировке "
                           "словаря Windows-1251. Удалите или замените его.")
                .arg(fieldName, text.mid(bad, length), codeOf(code)));
    }

    // The file ends a line at CR or LF: pasted into a field, such a
    // character would split the entry.
    for (const char c : std::as_const(bytes)) {
        if (c != '\n' && c != '\r')
            continue;
        const QString what =
            c == '\n' ? QStringLiteral("перевод строки") : QStringLiteral("возврат каретки");
        throw StoreError(
            QStringLiteral("В поле «%1» есть управляющий символ U+%2 (%3), который разорвал "
                           "бы запись в файле словаря. Удалите его.")
                .arg(fieldName, codeOf(char32_t(c)), what));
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

QString currentDictFile()
{
    return Main ? Main->DictFile : QString();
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

void EntryDialog::changeDictionary(const std::function<void(LineList &)> &change)
{
    // The file on disk is the newest state: read, change and save it while
    // no other program may.
    const QString path = dialogs::currentDictFile();
    const DictLock lock(path);
    LineList lines;
    lines.loadFromFile(path);
    change(lines);
    lines.saveToFile(path);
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
    QWidget *target = lastFocus_ ? lastFocus_.data() : firstField();
    target->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void EntryDialog::hideEvent(QHideEvent *event)
{
    lastFocus_ = focusWidget();
    QDialog::hideEvent(event);
}

TAdd::TAdd(QWidget *parent) : EntryDialog(parent), ui(std::make_unique<Ui::TAdd>())
{
    ui->setupUi(this);
    dialogs::fixDialogFrame(this, QPoint(335, 206));
    ui->OkBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));

    connect(ui->AddBtn, &QPushButton::clicked, this, &TAdd::AddBtnClick);
    connect(ui->ClearBtn, &QPushButton::clicked, this, &TAdd::ClearBtnClick);
    connect(ui->OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    Add = this;
}

TAdd::~TAdd()
{
    if (Add == this)
        Add = nullptr;
}

void TAdd::AddBtnClick()
{
    const QString word = ui->WordEdit1->text();
    if (word.isEmpty()) {
        ClearBtnClick();
        return;
    }

    const bool written = guarded(this, [&] {
        const QByteArray w =
            dialogs::encodeEntryName(word, QStringLiteral("Слово"), QStringLiteral("Слово"));
        const dict::Items meaning = dialogs::fieldItems(*ui->DescMemo1, QStringLiteral("Значение"));
        const dict::Items synonyms = dialogs::fieldItems(*ui->SinMemo, QStringLiteral("Синонимы"));
        const dict::Items antonyms = dialogs::fieldItems(*ui->AntMemo, QStringLiteral("Антонимы"));
        changeDictionary(
            [&](LineList &lines) { dict::writeWord(lines, w, meaning, synonyms, antonyms); });
    });
    if (written)
        ClearBtnClick();
}

void TAdd::ClearBtnClick()
{
    ui->WordEdit1->clear();
    ui->DescMemo1->clear();
    ui->SinMemo->clear();
    ui->AntMemo->clear();
}

QWidget *TAdd::firstField() const
{
    return ui->WordEdit1;
}
