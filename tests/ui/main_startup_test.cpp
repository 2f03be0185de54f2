// Start-up and close of the main window: which dictionary opens, the lists and
// panels it shows, and the remembered dictionary.

#include "MainU.h"
#include "NameListModel.h"
#include "TestSupport.h"
#include "ui_MainU.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace testsupport;

namespace
{

// Checks what the main window does as it starts and as it closes, and how it is laid out. A start
// takes the remembered dictionary or the default one, loads it into the word and expression lists
// and writes their counts into the status bar; a close stores the current path for the next start.
// Most tests prepare a Sandbox with files and a remembered path first and create ProgramWindows
// after it, since the choice and the loading happen while the windows are being constructed. For
// the same reason a ModalScript that answers or counts error boxes is declared before the windows.
const QByteArray kMain =
    cp(QStringLiteral("дом= \r\nдомDesc=здание;жилище;\r\nсидетьVir=сесть;\r\n"));
// Two words against the one in kMain, so the lists and the counts tell which file was opened.
const QByteArray kOther = cp(QStringLiteral("кот= \r\nпёс= \r\n"));

// One start-up situation: which files exist, what is remembered, and what the window must then
// show. The name ends up in the test's name and must be a valid, unique identifier.
struct StartCase {
    const char *name;
    bool defaultExists;
    bool otherExists;
    // Other remembers the path of other.dic, Missing a path where no file is, and NotString a list
    // in place of a single string.
    enum { None, Other, Missing, NotString } remembered;
    const char *expectedPanel0;
    QStringList expectedWords;
};

class StartUp : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(StartUp, PicksTheDictionaryAndFillsBothLists)
{
    const StartCase &c = GetParam();
    Sandbox box;
    if (c.defaultExists)
        box.writeDict(QStringLiteral("main.dic"), kMain);
    // Without the file, other is still a full path, one where nothing was written.
    const QString other = c.otherExists ? box.writeFile(QStringLiteral("other.dic"), kOther)
                                        : box.path(QStringLiteral("other.dic"));
    switch (c.remembered) {
    case StartCase::None:
        break;
    case StartCase::Other:
        box.setLastDict(other);
        break;
    case StartCase::Missing:
        box.setLastDict(box.path(QStringLiteral("gone.dic")));
        break;
    case StartCase::NotString:
        // Both strings name an existing file, so taking either of them would open other.dic. The
        // case expects main.dic, which shows that the whole value is ignored.
        box.setLastDict(QStringList{other, other});
        break;
    }

    ModalScript script;
    ProgramWindows w;
    // No script step was added, so a single box during the start would already count as
    // unexpected.
    EXPECT_EQ(script.unexpected(), 0) << "no error box expected";
    EXPECT_EQ(w.main.panelText(0), QString::fromUtf8(c.expectedPanel0));
    EXPECT_EQ(wordListTexts(w.main), c.expectedWords);
    // The count follows from the expected list, so a case cannot contradict itself: two words give
    // «Слов: 2», none give «Слов: 0».
    EXPECT_EQ(w.main.panelText(1), QStringLiteral("Слов: %1").arg(c.expectedWords.size()));
    EXPECT_EQ(w.main.ui->PageCnt->currentWidget(), w.main.ui->TabSheet1);
}

// kMain also holds the expression «сидеть», which must not appear among the words; that is why the
// main.dic cases expect only «дом».
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUp,
    ::testing::Values(
        StartCase{"RememberedFileWinsOverDefault",
                  true,
                  true,
                  StartCase::Other,
                  "Словарь: other.dic",
                  {QStringLiteral("кот"), QStringLiteral("пёс")}},
        StartCase{"DefaultWhenNothingRemembered",
                  true,
                  false,
                  StartCase::None,
                  "Словарь: main.dic",
                  {QStringLiteral("дом")}},
        StartCase{"DefaultWhenRememberedIsGone",
                  true,
                  false,
                  StartCase::Missing,
                  "Словарь: main.dic",
                  {QStringLiteral("дом")}},
        StartCase{"NonStringValueCountsAsAbsent",
                  true,
                  true,
                  StartCase::NotString,
                  "Словарь: main.dic",
                  {QStringLiteral("дом")}},
        StartCase{"NeitherGivesEmptyLists", false, false, StartCase::None, "Словарь: ", {}}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return info.param.name; });

/// The windows as a start-up leaves them, before anything is done.
class StartUpPanels : public MainWindowTest
{
};

TEST_F(StartUpPanels, NoDictionaryShowsTheInitialPanelsAndNothingIsOpen)
{
    ModalScript script;
    // No dictionary has been written or remembered at this point, so the window starts with
    // nothing to load.
    start();
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_TRUE(main().DictFile.isEmpty());
    EXPECT_EQ(main().panelText(0), QStringLiteral("Словарь: "));
    EXPECT_EQ(main().panelText(1), QStringLiteral("Слов: 0"));
    EXPECT_EQ(main().panelText(2), QStringLiteral("Выражений: 0"));
    EXPECT_EQ(ui().DescMemo->toPlainText(), QString());
    // An empty text document still has one block, so 1 is the value for no text at all; a stray
    // line break would make it 2.
    EXPECT_EQ(ui().DescMemo->document()->blockCount(), 1);
}

TEST_F(StartUpPanels, ExpressionsListedInFileOrderWithNothingSelected)
{
    // Three of the five lines are expressions: «я», «а» and the one with an empty name, «Vir=3».
    // «слово» is a word, and «xVIR» does not count because the ending is matched with its case.
    open(QStringLiteral("яVir=1;\r\nаVir=2;\r\nслово= \r\nVir=3;\r\nxVIR=4;\r\n"));
    EXPECT_EQ(virListTexts(main()),
              (QStringList{QStringLiteral("я"), QStringLiteral("а"), QString()}));
    EXPECT_EQ(main().panelText(2), QStringLiteral("Выражений: 3"));
    // -1 stands for no selected row, unlike the word list, which starts with its first row
    // selected.
    EXPECT_EQ(TMain::selectedRow(ui().VirList), -1);
}

TEST_F(StartUpPanels, WordsSortedWithoutRegardToCaseAndFirstSelectedWithoutShowing)
{
    // The file has the order «в», «а», «Б». A sort by character code would put the capital «Б»
    // first; without regard to case it falls between the other two.
    open(QStringLiteral("в= \r\nа= \r\nаDesc=буква;\r\nБ= \r\n"));
    EXPECT_EQ(wordListTexts(main()),
              (QStringList{QStringLiteral("а"), QStringLiteral("Б"), QStringLiteral("в")}));
    // The selection is there from the start, but the field and the meaning stay empty until the
    // user acts.
    EXPECT_EQ(selectedWord(main()), QStringLiteral("а"));
    EXPECT_EQ(ui().WordList->sizeHintForRow(0), 13);
    // Selecting by code shows nothing.
    EXPECT_TRUE(ui().WordEdit->text().isEmpty());
    EXPECT_TRUE(ui().DescMemo->toPlainText().isEmpty());
}

// Differs from the case DefaultWhenRememberedIsGone in that there is no main.dic to fall back on,
// so the missing remembered file itself is tried and the load fails.
TEST(StartUpFailure, FailedLoadShowsTheErrorBoxThenEmptyLists)
{
    Sandbox box;
    const QString gone = box.path(QStringLiteral("gone.dic"));
    box.setLastDict(gone);
    ModalScript script;
    // Must be ready before the windows exist: the box appears while they are being constructed and
    // would block there.
    script.then(ModalScript::pressButton(QStringLiteral("OK")));
    ProgramWindows w;

    ASSERT_EQ(script.boxes().size(), 1);
    const SeenBox &seen = script.boxes().constFirst();
    EXPECT_EQ(seen.title, QStringLiteral("Veltrano Lexomir"));
    EXPECT_EQ(seen.icon, int(QMessageBox::Critical));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    // The path appears in the message with the system's own separators and is followed by a full
    // stop.
    EXPECT_EQ(seen.text, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(gone) +
                             QStringLiteral("."));

    EXPECT_EQ(w.main.DictFile, gone) << "the missing file stays current";
    // The panel names no file although DictFile is set, so the two must not be taken for the same
    // thing.
    EXPECT_EQ(w.main.panelText(0), QStringLiteral("Словарь: "));
    EXPECT_EQ(w.main.panelText(1), QStringLiteral("Слов: 0"));
    EXPECT_EQ(w.main.panelText(2), QStringLiteral("Выражений: 0"));
    EXPECT_EQ(w.main.wordListModel()->rowCount(), 0);
    EXPECT_EQ(w.main.DictLines.count(), 0);
}

TEST(Close, RemembersTheCurrentDictionaryAndTheNextStartOpensIt)
{
    Sandbox box;
    box.writeDict(QStringLiteral("main.dic"), kMain);
    const QString other = box.writeFile(QStringLiteral("other.dic"), kOther);
    {
        // The first windows live in this block and are destroyed before the second start, as when
        // the program is run twice.
        ProgramWindows w;
        // Set directly, without loading the file, since closing only needs the path.
        w.main.DictFile = other;
        w.main.show();
        EXPECT_TRUE(w.main.close());
    }
    EXPECT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(other)));
    ProgramWindows again;
    // main.dic exists as well, so only the remembered path can lead to the other file.
    EXPECT_EQ(again.main.DictFile, other);
}

TEST(Close, WithNoDictionaryWritesAnEmptyValue)
{
    Sandbox box;
    // A path that names no file, and the sandbox has no main.dic either, so the start shows an
    // error box that has to be answered.
    box.setLastDict(QStringLiteral("/somewhere/else.dic"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("OK"))); // that file is gone
    ProgramWindows w;
    // The failed start left the missing path as the current one; clearing it makes the state in
    // which no dictionary is open.
    w.main.DictFile.clear();
    w.main.show();
    EXPECT_TRUE(w.main.close());
    // The old path is replaced by an empty string, so the next start does not try it again.
    EXPECT_EQ(box.lastDict(), QVariant(QString()));
}

TEST(Close, FailureToRememberDoesNotKeepTheWindowOpen)
{
    Sandbox box;
    // The settings folder is a plain file: nothing can be written below it.
    QDir(box.settingsDir()).removeRecursively();
    // The file takes the folder's own path, so creating the folder again fails too.
    writeFile(box.settingsDir(), "not a folder");
    ModalScript script;
    ProgramWindows w;
    w.main.show();
    EXPECT_TRUE(w.main.close());
    EXPECT_FALSE(w.main.isVisible());
    // The failure is silent: a box on closing would be counted here.
    EXPECT_EQ(script.unexpected(), 0);
}

TEST(Close, RemembersTheDictionaryInTheRegistryValueThatTheUserAlreadyHas)
{
#ifndef Q_OS_WIN
    GTEST_SKIP() << "the registry is Windows' own; elsewhere the setting is the file that the "
                    "tests above read through QSettings";
#else
    Sandbox box; // HKEY_CURRENT_USER is the sandbox's own key
    const wchar_t *const key = L"Software\\Veltrano\\Lexomir";
    // As a user's registry holds it: a string value, backslashes, Cyrillic and spaces.
    const QString mine =
        QDir::toNativeSeparators(box.writeFile(QStringLiteral("мой словарь.dic"), kOther));
    // Kept in a variable because the call below uses both its characters and its length.
    const std::wstring value = mine.toStdWString();
    // The size is in bytes and includes the closing null, as a REG_SZ value needs: a path of 10
    // characters takes (10 + 1) * 2 = 22 bytes.
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"LastDict", REG_SZ, value.c_str(),
                                DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    const QString other = box.writeFile(QStringLiteral("другой словарь.dic"), kMain);
    {
        ProgramWindows w;
        // Both sides are brought to forward slashes, so the comparison is about the file and not
        // about how its path is written.
        EXPECT_EQ(QDir::fromNativeSeparators(w.main.DictFile), QDir::fromNativeSeparators(mine));
        // The two words of kOther show that the file was really loaded, not only named.
        EXPECT_EQ(w.main.wordListModel()->rowCount(), 2);
        w.main.DictFile = other;
        w.main.show();
        EXPECT_TRUE(w.main.close());
    }
    wchar_t stored[1024] = {};
    // In bytes, not characters. The call reads it as the room available and writes back the size
    // it used.
    DWORD size = sizeof stored;
    ASSERT_EQ(
        ::RegGetValueW(HKEY_CURRENT_USER, key, L"LastDict", RRF_RT_REG_SZ, nullptr, stored, &size),
        ERROR_SUCCESS);
    // As the user reads it in the registry editor: backslashes.
    EXPECT_EQ(QString::fromWCharArray(stored), QDir::toNativeSeparators(other));
#endif
}

TEST(Layout, WindowControlsAndMenuAsDesigned)
{
    Sandbox box;
    ProgramWindows w;
    TMain &m = w.main;
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Lexomir v1.0"));
    EXPECT_FALSE(m.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(m.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(m.width(), 415);
    // The menu bar's height depends on the font, so it is taken off and only the rest of the
    // window is fixed.
    EXPECT_EQ(m.height() - m.menuBar()->sizeHint().height(), 425);
    EXPECT_EQ(m.ui->PageCnt->tabText(0), QStringLiteral("Словарь"));
    EXPECT_EQ(m.ui->PageCnt->tabText(1), QStringLiteral("Выражения"));
    EXPECT_EQ(m.ui->WordEdit->geometry(), QRect(14, 30, 179, 21));
    EXPECT_EQ(m.ui->WordList->geometry(), QRect(14, 76, 179, 283));
    EXPECT_EQ(m.ui->DescMemo->geometry(), QRect(228, 30, 160, 89));
    EXPECT_EQ(m.ui->VirList->geometry(), QRect(8, 28, 390, 155));
    EXPECT_EQ(m.ui->ObList->geometry(), QRect(8, 211, 390, 97));
    EXPECT_TRUE(m.ui->DescMemo->isReadOnly());
    EXPECT_EQ(m.ui->StatusBar->height(), 19);

    // One menu command with its text, where & marks the access letter, and its shortcut, empty for
    // none.
    struct Item {
        QAction *action;
        const char *text;
        const char *keys;
    };
    const Item items[] = {
        {m.ui->N8, "&Новый словарь", "Ctrl+N"},
        {m.ui->N2, "&Открыть словарь", "Ctrl+O"},
        {m.ui->N3, "&Добавить слово", "Ctrl+S"},
        {m.ui->N9, "&Удалить слово", "Ctrl+D"},
        {m.ui->N12, "До&бавить выражение", "Ctrl+Alt+S"},
        {m.ui->N13, "Уд&алить выражение", "Ctrl+Alt+D"},
        {m.ui->N15, "&Редактировать", "Ctrl+E"},
        {m.ui->N5, "&Выход", "Ctrl+X"},
        {m.ui->N7, "&О программе", ""},
    };
    for (const Item &item : items) {
        EXPECT_EQ(item.action->text(), QString::fromUtf8(item.text));
        // An empty string makes an empty key sequence, so N7 must have no shortcut at all.
        EXPECT_EQ(item.action->shortcut(), QKeySequence(QString::fromLatin1(item.keys)))
            << item.text;
    }
    // The menu written as one line: a dash for a separator, the submenu's name for an entry that
    // opens one, and otherwise the action's name. A moved or added entry changes the line.
    QStringList fileMenu;
    for (QAction *action : m.ui->N1->actions())
        fileMenu.append(action->isSeparator() ? QStringLiteral("-")
                        : action->menu()      ? action->menu()->objectName()
                                              : action->objectName());
    // The stated items in their order; Импорт, Экспорт, Печать and Кодировка
    // словаря come beside them.
    EXPECT_EQ(fileMenu.join(u' '),
              QStringLiteral("N8 N2 ImportItem ExportItem PrintItem - N3 N9 - N12 N13 - N15 "
                             "EncodingMenu - N5"));
    EXPECT_EQ(m.ui->N1->title(), QStringLiteral("&Файл"));
    EXPECT_EQ(m.ui->N6->title(), QStringLiteral("&Помощь"));
}

TEST(Layout, TabStripHasTheFocusWhenTheWindowOpens)
{
    Sandbox box;
    box.writeDict(QStringLiteral("main.dic"), kMain);
    ProgramWindows w;
    ASSERT_TRUE(showActive(w.main));
    EXPECT_EQ(QApplication::focusWidget(), w.main.ui->PageCnt->tabBar());

    // Tab walks the word tab's controls in their order and comes back round.
    const auto &ui = *w.main.ui;
    // The start is the tab strip, so it comes last: six Tabs pass the five controls and end where
    // they began.
    const QList<QWidget *> expected = {ui.WordEdit, ui.WordList, ui.DescMemo,
                                       ui.SinList,  ui.AntList,  ui.PageCnt->tabBar()};
    QList<QWidget *> seen;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Sent to whichever control has the focus now, so each step starts where the last one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.append(QApplication::focusWidget());
    }
    EXPECT_EQ(seen, expected);

    // On the expressions tab: the list, then the explanation.
    ui.PageCnt->setCurrentWidget(ui.TabSheet2);
    // The focus is put back on the strip, so the order on this tab is counted from the same start.
    ui.PageCnt->tabBar()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.VirList);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui.ObList);
}

TEST(Layout, CountPanelShowsASevenDigitCountAndTheEncodingPanelEndsTheBar)
{
    Sandbox box;
    ProgramWindows w;
    TMain &m = w.main;
    ASSERT_TRUE(showActive(m));
    // The widths below hold for this window width, so a different one ends the test here.
    ASSERT_EQ(m.width(), 415);
    QStatusBar *bar = m.ui->StatusBar;
    // Finds a panel's label by its object name, Panel0 to Panel3, and gives null when there is
    // none.
    const auto panel = [&](int i) {
        return bar->findChild<QLabel *>(QStringLiteral("Panel%1").arg(i));
    };
    ASSERT_TRUE(panel(0) && panel(1) && panel(2) && panel(3));
    EXPECT_EQ(panel(0)->width(), 200);
    EXPECT_EQ(panel(1)->width(), 90);
    // The count panel shows its whole text; the encoding's panel comes after
    // it in the short form the room allows and reaches the window's edge,
    // with the size grip over its corner.
    QLabel *count = panel(2);
    // The label's inner width less its indent is the room left for the text; anything wider would
    // be cut off.
    EXPECT_GE(count->contentsRect().width() - count->indent(),
              count->fontMetrics().horizontalAdvance(count->text()));
    QLabel *encoding = panel(3);
    ASSERT_TRUE(encoding->isVisible());
    EXPECT_EQ(encoding->text(), QStringLiteral("1251"));
    // The panel's full text is kept apart from what the label has room to show, so panelText()
    // gives the whole name while the label reads «1251».
    EXPECT_EQ(m.panelText(3), QStringLiteral("Windows-1251"));
    // Moved into the bar's coordinates, so the panels can be compared with the bar and with each
    // other.
    const QRect last(encoding->mapTo(bar, QPoint(0, 0)), encoding->size());
    // QRect::right() is the last column inside the rectangle, left + width - 1, so a panel that
    // reaches the edge of a 415 pixel bar ends at 414.
    EXPECT_EQ(last.right(), bar->width() - 1);
    const QRect third(count->mapTo(bar, QPoint(0, 0)), count->size());
    // One past the count panel's last column is the first column of the next panel: no gap and no
    // overlap.
    EXPECT_EQ(third.right() + 1, last.left());
    // In the window's normal width the font leaves room for a seven-digit
    // count in the third panel once the encoding's panel steps aside.
    EXPECT_LE(count->fontMetrics().horizontalAdvance(QStringLiteral("Выражений: 1234567")),
              bar->width() - 2 - 200 - 90 - 2 * count->frameWidth() - count->indent());

    auto *grip = bar->findChild<QSizeGrip *>();
    ASSERT_TRUE(grip);
    EXPECT_TRUE(grip->isVisible());
    // The grip has to sit exactly in the bar's lower right corner, above the encoding panel that
    // also reaches there.
    EXPECT_EQ(grip->geometry().bottomRight(), bar->rect().bottomRight());
}

} // namespace
