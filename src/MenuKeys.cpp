/*
 * Keeps the shortcut table and gives it out in two forms: entries() shows the rows as they stand,
 * and applyTo() turns them into shortcuts on a window's actions. plainCaption() does not read the
 * table; it brings a caption to the form of the table's menu and item columns.
 */
#include "MenuKeys.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace menukeys
{

namespace
{

constexpr Entry kEntries[] = {
    {"N8", "Файл", "Новый словарь", "Ctrl+N"},
    {"N2", "Файл", "Открыть словарь", "Ctrl+O"},
    {"N3", "Файл", "Добавить слово", "Ctrl+S"},
    {"N9", "Файл", "Удалить слово", "Ctrl+D"},
    {"N12", "Файл", "Добавить выражение", "Ctrl+Alt+S"},
    {"N13", "Файл", "Удалить выражение", "Ctrl+Alt+D"},
    {"N15", "Файл", "Редактировать", "Ctrl+E"},
    {"N5", "Файл", "Выход", "Ctrl+X"},
    {"UndoItem", "Правка", "Отменить", "Ctrl+Z"},
    {"RedoItem", "Правка", "Вернуть", "Ctrl+Y"},
    {"BackItem", "Правка", "Назад", "Alt+Left"},
    {"ForwardItem", "Правка", "Вперёд", "Alt+Right"},
    {"N21", "Сервис", "Найти в тексте", "Ctrl+F"},
    {"N22", "Сервис", "Проверить словарь", "F7"},
};

} // namespace

std::span<const Entry> entries()
{
    return kEntries;
}

void applyTo(QWidget *window)
{
    for (const Entry &entry : kEntries) {
        // An entry without a matching action is passed over silently, so the window's actions must
        // exist and bear their object names by now.
        if (auto *action = window->findChild<QAction *>(QString::fromLatin1(entry.action)))
            action->setShortcut(
                QKeySequence(QString::fromLatin1(entry.keys), QKeySequence::PortableText));
    }
}

QString plainCaption(const QString &caption)
{
    QString plain = caption;
    // "&&" stands for an ampersand that is shown.
    plain.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    // "&&" was set aside first, so this takes the access letter's mark alone: "A&&B &C" ends as
    // "A&B C".
    plain.remove(QLatin1Char('&'));
    plain.replace(QChar(0xE000), QLatin1Char('&'));
    while (plain.endsWith(QChar(0x2026)) || plain.endsWith(QLatin1Char('.')))
        plain.chop(1);
    return plain;
}

} // namespace menukeys
