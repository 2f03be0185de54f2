// The one list of the main window's shortcuts against what uses or tells it:
// the menus themselves, both manual pages and the README's key table.

#include "MenuKeys.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// Checks that the shortcuts in menukeys::entries() agree with the menus of the running window, the
// two manual pages and the README. Each source is turned into rows of keys, menu and item, and
// these are compared with the rows from listed(). The menus are compared after sorting, the
// documents in the order in which they stand.
struct Row {
    QString keys, menu, item;
    bool operator==(const Row &) const = default;
};

// Lets GoogleTest print a readable row when a comparison fails. It has to be in the namespace of
// Row to be found.
std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << (row.keys + QStringLiteral(" = ") + row.menu + QStringLiteral(" → ") + row.item)
                      .toStdString();
}

QList<Row> listed()
{
    QList<Row> rows;
    for (const menukeys::Entry &e : menukeys::entries())
        rows.append(
            {QString::fromLatin1(e.keys), QString::fromUtf8(e.menu), QString::fromUtf8(e.item)});
    return rows;
}

QString sourceFile(const char *path)
{
    QFile file(QDir(QStringLiteral(LEXOMIR_SOURCE_DIR)).filePath(QString::fromLatin1(path)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

// The rows of a manual page's key list: ".B keys", then «menu» → «item».
QList<Row> manualRows(const QString &page)
{
    // Takes a «.B» line only if the next line holds a menu and an item in quotes joined by an
    // arrow, so other bold lines give no row.
    static const QRegularExpression row(QStringLiteral(
        R"(\n\.B ([^\n]+)\n\\\[Fo\]([^\\\n]+)\\\[Fc\] \\\(-> \\\[Fo\]([^\\\n]+)\\\[Fc\])"));
    QList<Row> rows;
    for (const QRegularExpressionMatch &m : row.globalMatch(page))
        rows.append({m.captured(1), m.captured(2), m.captured(3)});
    return rows;
}

// The README's table: | keys[, more] | menu → item[: what it does] |.
QList<Row> readmeRows(const QString &readme)
{
    // Only the first key of a cell is taken: «| Ctrl+K, F8 | Меню → Пункт: текст |» gives
    // «Ctrl+K», «Меню» and «Пункт». The menu's name may hold no blanks.
    static const QRegularExpression row(
        QStringLiteral(R"(\n\| ([^|,\n]+)(?:, [^|\n]*)? \| (\S+) → ([^:|(\n]+?)(?::| \(| \|))"));
    QList<Row> rows;
    for (const QRegularExpressionMatch &m : row.globalMatch(readme))
        rows.append({m.captured(1), m.captured(2), m.captured(3)});
    return rows;
}

class KeyTables : public MainWindowTest
{
  protected:
    void SetUp() override { open(QStringLiteral("дом= \r\n")); }
};

TEST_F(KeyTables, EveryMenuShortcutIsTheListsAndNoOther)
{
    QList<Row> inMenus;
    // findChildren also goes into nested menus, so shortcuts in submenus are checked too.
    for (QMenu *menu : ui().MainMenu1->findChildren<QMenu *>()) {
        for (QAction *action : menu->actions()) {
            if (action->shortcut().isEmpty())
                continue;
            // PortableText gives the same spelling on every platform and in every language, as the
            // fixed list needs.
            inMenus.append({action->shortcut().toString(QKeySequence::PortableText),
                            menukeys::plainCaption(menu->title()),
                            menukeys::plainCaption(action->text())});
        }
    }
    QList<Row> expected = listed();
    // Orders by keys alone, so two rows with the same keys would have no fixed order between them.
    auto order = [](const Row &a, const Row &b) { return a.keys < b.keys; };
    std::sort(inMenus.begin(), inMenus.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    EXPECT_EQ(inMenus, expected);
}

TEST_F(KeyTables, ManualPagesAndReadmeListTheMenusKeys)
{
    const QList<std::pair<const char *, QList<Row>>> documents{
        {"resources/lexomir.1", manualRows(sourceFile("resources/lexomir.1"))},
        {"man/ru/man1/lexomir.1", manualRows(sourceFile("man/ru/man1/lexomir.1"))},
        {"README.md", readmeRows(sourceFile("README.md"))},
    };
    // Nothing is sorted here: a document with the right keys in another order fails too.
    for (const auto &[path, rows] : documents)
        EXPECT_EQ(rows, listed()) << path << " lists other keys than the menus";
}

} // namespace
