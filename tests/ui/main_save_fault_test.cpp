// Every command that writes the dictionary, with the save failing at each
// step: the error box says so, the file keeps its old bytes, no temporary
// file is left, and the same command succeeds once the fault is gone.

#include "../SaveFaultPoints.h"
#include "AddU.h"
#include "MainU.h"
#include "TestSupport.h"
#include "store/SafeFile.h"
#include "ui_AddU.h"
#include "ui_MainU.h"

#include <QDir>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using namespace testsupport;

namespace
{

/// Large enough that a save goes out in several writes and its last 16 KiB
/// is a small part of it.
QString bigDictionary()
{
    QString text;
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("слово%1= \r\nслово%1Desc=значение номер %1;\r\n").arg(i);
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("выражение%1Vir=пояснение %1;\r\n").arg(i);
    return text;
}

class SaveFault : public MainWindowTest
{
  protected:
    // The commands, each as a user gives it; the scripts answer its question.
    void addWord(const QString &word)
    {
        Add->ui->WordEdit1->setText(word);
        Add->ui->DescMemo1->setPlainText(QStringLiteral("новое значение"));
        Add->ui->AddBtn->click();
    }
    void deleteWord()
    {
        ui().WordEdit->setText(QStringLiteral("слово700"));
        main().N9Click();
    }
    void deleteExpression()
    {
        ui().PageCnt->setCurrentWidget(ui().TabSheet2);
        clickListRow(ui().VirList, 20);
        main().N13Click();
    }

    /// Gives command number \a command, answering its question with Yes and,
    /// when \a failing, the error box with OK; returns the boxes seen.
    QList<SeenBox> run(int command, bool failing)
    {
        ModalScript script;
        if (command >= 2)
            script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        if (failing)
            script.then(ModalScript::pressButton(QStringLiteral("OK")));
        switch (command) {
        case 0:
            addWord(QStringLiteral("новоеслово"));
            break;
        case 1:
            addWord(QStringLiteral("слово300")); // an edit: the word is there
            break;
        case 2:
            deleteWord();
            break;
        default:
            deleteExpression();
            break;
        }
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(script.unexpected(), 0);
        return script.boxes();
    }

    QStringList dictFolder() const
    {
        return QDir(box.dictDir())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
};

TEST_F(SaveFault, EveryCommandReportsTheFailedStepAndKeepsTheOldBytes)
{
    const char *const commands[] = {"add", "edit", "delete word", "delete expression"};
    const QString text = bigDictionary();
    for (int command = 0; command < 4; ++command) {
        // What the command writes when nothing fails.
        open(text);
        const auto old = readFile(dictPath);
        run(command, false);
        const auto expected = readFile(dictPath);
        ASSERT_TRUE(old && expected) << commands[command];
        ASSERT_NE(expected, old) << commands[command];
        w.reset();

        for (const savefault::Point &fault : savefault::kPoints) {
            SCOPED_TRACE(std::string(commands[command]) + ", " + fault.name);
            open(text);
            {
                const FileReplace::InjectedFault injected(fault.step,
                                                          fault.byteFor(expected->size()), EIO);
                const QList<SeenBox> boxes = run(command, true);
                ASSERT_FALSE(boxes.isEmpty());
                EXPECT_EQ(boxes.back().text, QStringLiteral("Stream write error."));
                EXPECT_EQ(injected.fired(), 1);
            }
            EXPECT_EQ(readFile(dictPath), old);
            EXPECT_EQ(dictFolder(), QStringList{QStringLiteral("main.dic")});

            run(command, false);
            EXPECT_EQ(readFile(dictPath), expected);
            EXPECT_EQ(dictFolder(), QStringList{QStringLiteral("main.dic")});
            w.reset();
        }
    }
}

} // namespace
