// «Файл → Экспорт…»: the export window, its target, its progress and «Отмена»
// after half a second, and what it shows when an export fails or is stopped.

#include "ExportU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "ui_ExportU.h"
#include "ui_MainU.h"

#include <QAccessible>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace testsupport;

namespace
{

// Drives the export window on a small dictionary of one word and one expression. Apart from the
// menu test, a test builds a TExport on the main window's session, picks a format and a target,
// presses the button and waits for exportFinished, then reads the status label and the files on
// disk. The export runs on another thread, and two static members of TExport, a hook before the
// export and the delay of the progress bar, let a test hold it and watch it; TearDown puts both
// back.
const char *const kDictionary = "дом= \r\nдомDesc=здание;\r\nдомSin=изба;\r\n"
                                "как по маслуVir=легко;\r\n";

class ExportWindow : public MainWindowTest
{
  protected:
    void SetUp() override { open(QString::fromUtf8(kDictionary)); }
    void TearDown() override
    {
        // Both members are static and would carry over into the next test; a hook left behind
        // would also refer to local variables of a test that has ended.
        TExport::beforeExport = nullptr;
        TExport::progressDelayMs = 500;
    }
    // Presses «Экспортировать» and waits for the export to end.
    static bool exportAndWait(TExport &window)
    {
        // The spy has to exist before the click, or a signal sent during the click would be lost.
        QSignalSpy finished(&window, &TExport::exportFinished);
        QTest::mouseClick(window.ui->ExportBtn, Qt::LeftButton);
        // wait() sees only signals that arrive after it is called, so those already counted are
        // looked at first.
        return finished.count() > 0 || finished.wait(20000);
    }
};

TEST_F(ExportWindow, TheFileMenuOpensItBesideOpenDictionary)
{
    // Among the dictionary file commands: after Открыть словарь, before the
    // first separator.
    const QList<QAction *> items = ui().N1->actions();
    const qsizetype open = items.indexOf(ui().N2);
    const qsizetype at = items.indexOf(ui().ExportItem);
    ASSERT_GE(open, 0);
    // An item missing from the menu has index -1 and fails here, since the index of the open
    // command was just found to be at least 0.
    EXPECT_GT(at, open);
    for (qsizetype i = open; i < at; ++i)
        EXPECT_FALSE(items[i]->isSeparator());
    EXPECT_EQ(ui().ExportItem->text(), QStringLiteral("&Экспорт…"));

    QString caption;
    int formats = 0;
    ModalScript script;
    // The window is modal, so trigger() returns only once it has closed; what it showed is
    // therefore copied into locals from inside the handler and compared afterwards.
    script.then([&](QWidget *window) {
        if (auto *exportWindow = qobject_cast<TExport *>(window)) {
            caption = exportWindow->windowTitle();
            formats = exportWindow->ui->FormatBox->count();
        }
        // Outside the condition, so that a window of another type is closed too and the test fails
        // on the caption instead of hanging.
        window->close();
    });
    ui().ExportItem->trigger();
    EXPECT_EQ(caption, QStringLiteral("Экспорт словаря"));
    EXPECT_EQ(formats, int(exportformats::all().size()));
    EXPECT_EQ(script.unexpected(), 0);
}

TEST_F(ExportWindow, SuggestsATargetBesideTheDictionaryThatFollowsTheFormat)
{
    TExport window(main().session(), &main());
    const QString folder = QFileInfo(dictPath).absolutePath();
    window.selectFormat(QStringLiteral("csv"));
    EXPECT_EQ(window.ui->TargetEdit->text(), folder + QStringLiteral("/main.csv"));
    window.selectFormat(QStringLiteral("stardict"));
    // A folder format is offered a name without an extension, a file format one with it.
    EXPECT_EQ(window.ui->TargetEdit->text(), folder + QStringLiteral("/main-stardict"));
    // What the user typed stays, whatever the format.
    window.ui->TargetEdit->setText(box.path(QStringLiteral("мой.dsl")));
    window.selectFormat(QStringLiteral("dsl"));
    EXPECT_EQ(window.ui->TargetEdit->text(), box.path(QStringLiteral("мой.dsl")));
}

TEST_F(ExportWindow, WritesTheChosenFormatAndSaysHowManyEntries)
{
    TExport window(main().session(), &main());
    window.selectFormat(QStringLiteral("csv"));
    const QString target = box.path(QStringLiteral("out.csv"));
    window.ui->TargetEdit->setText(target);
    ASSERT_TRUE(exportAndWait(window));
    // The word fills columns three and four with its meaning and synonym; the expression leaves
    // the middle three empty and puts its text in the sixth, the explanation.
    EXPECT_EQ(readFile(target),
              QByteArray("\xEF\xBB\xBF") +
                  QString::fromUtf8("вид,имя,значение,синонимы,антонимы,пояснение\r\n"
                                    "слово,\"дом\",\"здание\",\"изба\",,\r\n"
                                    "выражение,\"как по маслу\",,,,\"легко\"\r\n")
                      .toUtf8());
    // Two entries come from four lines: the Desc and Sin lines belong to the word and are not
    // counted apart.
    EXPECT_TRUE(window.ui->StatusLabel->text().startsWith(QStringLiteral("Статей записано: 2")))
        << window.ui->StatusLabel->text().toStdString();
    EXPECT_TRUE(window.ui->ExportBtn->isEnabled());
}

TEST_F(ExportWindow, EveryFormatOfTheListIsWrittenFromTheWindow)
{
    // The window runs each format off its own thread.
    for (const exportformats::Format &format : exportformats::all()) {
        SCOPED_TRACE(format.id.toStdString());
        // A new window for each format, so that a status left by the previous export cannot
        // satisfy the checks.
        TExport window(main().session(), &main());
        window.selectFormat(format.id);
        // The id in the name keeps the targets apart, so no export meets an existing file and
        // stops to ask about replacing it.
        const QString target = box.path(QStringLiteral("all-") + format.id + format.extension());
        window.ui->TargetEdit->setText(target);
        ASSERT_TRUE(exportAndWait(window));
        EXPECT_TRUE(window.ui->StatusLabel->text().startsWith(QStringLiteral("Статей записано")))
            << window.ui->StatusLabel->text().toStdString();
        const QFileInfo written(target);
        EXPECT_TRUE(written.exists());
        EXPECT_EQ(written.isDir(), format.toFolder());
    }
}

TEST_F(ExportWindow, ExportsWhatAnotherProgramWroteMeanwhile)
{
    TExport window(main().session(), &main());
    window.selectFormat(QStringLiteral("tsv"));
    // Written after the window was made and without telling the session; the export has to notice
    // by itself that the file is different.
    writeFile(dictPath, cp("кот= \r\nкотDesc=зверь;\r\n"));
    const QString target = box.path(QStringLiteral("out.tsv"));
    window.ui->TargetEdit->setText(target);
    ASSERT_TRUE(exportAndWait(window));
    // Unlike the CSV, this format has no header row, and nothing of the old dictionary may remain.
    EXPECT_EQ(readFile(target),
              QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("кот\tзверь\r\n").toUtf8());
}

TEST_F(ExportWindow, ShowsProgressAndCancelAfterADelayAndACancelWritesNothing)
{
    TExport::progressDelayMs = 100;
    // Atomic because the export's thread polls it while the test's thread sets it. It is declared
    // before the window, so it outlives it.
    std::atomic<bool> release{false};
    TExport::beforeExport = [&] {
        while (!release)
            QThread::msleep(5);
    };
    TExport window(main().session(), &main());
    window.selectFormat(QStringLiteral("csv"));
    const QString target = box.path(QStringLiteral("stopped.csv"));
    window.ui->TargetEdit->setText(target);
    // A child of a window that is not shown never counts as visible, so the isVisible() checks
    // below need this.
    window.show();
    QSignalSpy finished(&window, &TExport::exportFinished);
    QTest::mouseClick(window.ui->ExportBtn, Qt::LeftButton);
    // The hook still holds the export, so these checks see it running before the delay has passed.
    EXPECT_TRUE(window.exporting());
    EXPECT_TRUE(window.ui->ProgressBar->isHidden());
    EXPECT_TRUE(window.ui->CancelBtn->isHidden());
    EXPECT_FALSE(window.ui->ExportBtn->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.ui->CancelBtn->isVisible(), 5000);
    EXPECT_TRUE(window.ui->ProgressBar->isVisible());
    EXPECT_EQ(window.ui->CancelBtn->text(), QStringLiteral("Отмена"));
    QTest::mouseClick(window.ui->CancelBtn, Qt::LeftButton);
    // Released only after the click on cancel; in the other order this tiny export could finish
    // before the cancel reached it.
    release = true;
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(window.ui->StatusLabel->text(),
              QStringLiteral("Экспорт прерван; ничего не записано"));
    EXPECT_TRUE(window.ui->CancelBtn->isHidden());
    EXPECT_TRUE(window.ui->ExportBtn->isEnabled());
}

TEST_F(ExportWindow, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    TExport window(main().session(), &main());
    window.selectFormat(QStringLiteral("csv"));
    const QString target = box.writeFile(QStringLiteral("old.csv"), "old");
    window.ui->TargetEdit->setText(target);
    {
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&No")));
        // A plain click, not exportAndWait(): after "No" no export starts, and waiting for its
        // signal would use up the full twenty seconds.
        QTest::mouseClick(window.ui->ExportBtn, Qt::LeftButton);
        ASSERT_EQ(script.texts().size(), 1);
        EXPECT_TRUE(script.texts()[0].contains(QStringLiteral("уже есть. Заменить его?")));
    }
    EXPECT_FALSE(window.exporting());
    EXPECT_EQ(readFile(target), QByteArray("old"));
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
    ASSERT_TRUE(exportAndWait(window));
    // The byte order mark shows that new CSV content took the place of "old".
    EXPECT_TRUE(readFile(target)->startsWith("\xEF\xBB\xBF"));
}

TEST_F(ExportWindow, AFailureShowsTheErrorBoxAndLeavesTheTargetAlone)
{
    TExport window(main().session(), &main());
    window.selectFormat(QStringLiteral("stardict"));
    // A file where the folder is to be made.
    const QString blocker = box.writeFile(QStringLiteral("blocker"), "x");
    window.ui->TargetEdit->setText(blocker + QStringLiteral("/sd"));
    ModalScript script(ModalScript::pressDefault());
    ASSERT_TRUE(exportAndWait(window));
    // The box may come up after exportFinished, so its arrival is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(script.boxes().size(), 1, 5000);
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Veltrano Lexomir"));
    EXPECT_EQ(script.boxes()[0].icon, int(QMessageBox::Critical));
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("Не удалось создать папку")))
        << script.boxes()[0].text.toStdString();
    EXPECT_EQ(readFile(blocker), QByteArray("x"));
    EXPECT_EQ(window.ui->StatusLabel->text(), QStringLiteral("Экспорт не удался"));
}

TEST_F(ExportWindow, EveryControlHasANameAScreenReaderSpeaks)
{
    TExport window(main().session(), &main());
    window.show();
    // These two stay hidden until an export has run for a while, so they are shown by hand here.
    window.ui->ProgressBar->show();
    window.ui->CancelBtn->show();
    const std::vector<std::pair<QWidget *, const char *>> controls = {
        {window.ui->TargetEdit, "Куда:"},         {window.ui->BrowseBtn, "Обзор…"},
        {window.ui->ProgressBar, "Ход экспорта"}, {window.ui->CancelBtn, "Отмена"},
        {window.ui->ExportBtn, "Экспортировать"}, {window.ui->CloseBtn, "Закрыть"},
    };
    // A list box's name on Linux is its current text; the reader names it by
    // the label that stands for it.
    EXPECT_EQ(window.ui->FormatLabel->buddy(), window.ui->FormatBox);
    EXPECT_EQ(window.ui->FormatBox->accessibleName(), QStringLiteral("Формат экспорта"));
    for (const auto &[control, name] : controls) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(iface) << name;
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(name));
    }
}

} // namespace
