// The main window's two deletes with the save failing at each step: the
// error box says so, the file keeps its old bytes, no temporary file is left,
// and the same command succeeds once the fault is gone. (The entry dialogs'
// saves fail the same way in their own shared tests.)

#include "MainU.h"
#include "TestSupport.h"
#include "store/SafeFile.h"
#include "support/SaveFaultPoints.h"
#include "ui_MainU.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

using namespace testsupport;

namespace
{

class SaveFault : public MainWindowTest
{
  protected:
    // The commands, each as a user gives it; the scripts answer its question.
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
        script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        if (failing)
            script.then(ModalScript::pressButton(QStringLiteral("OK")));
        if (command == 0)
            deleteWord();
        else
            deleteExpression();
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

TEST_F(SaveFault, EachDeleteReportsTheFailedStepAndKeepsTheOldBytes)
{
    const char *const commands[] = {"delete word", "delete expression"};
    const QString text = largeDictionary();
    for (int command = 0; command < 2; ++command) {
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
