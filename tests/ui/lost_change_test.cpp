// No change is lost between two copies of the program: the entry dialog of
// this copy against another copy (a real second program) that changes,
// deletes or holds the same dictionary, with the bytes on disk checked.

#include "TestSupport.h"

#include "AddU.h"
#include "AddVirU.h"
#include "LockWaitBox.h"
#include "store/DictLock.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "ui_AddU.h"
#include "ui_AddVirU.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <iostream>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using namespace testsupport;

namespace
{

class TwoCopies : public DialogTest
{
  protected:
    /// Starts another copy whose word dialog shows \a word as the file holds
    /// it now; it stores \a fields (meaning, synonyms, antonyms; items split
    /// at "|", "-" for none) when finishOther() tells it to.
    void startOther(QProcess &other, const QString &word, const QStringList &fields)
    {
        other.start(QStringLiteral(DICT_WRITER),
                    QStringList{QStringLiteral("edit"), dictPath, word} + fields);
        ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().constData();
        ASSERT_EQ(other.readAllStandardOutput(), QByteArray("shown\n"));
    }
    /// The other copy presses "Добавить": "saved" or its message.
    static std::string finishOther(QProcess &other)
    {
        other.write("go\n");
        other.closeWriteChannel();
        if (!other.waitForFinished(60000))
            return "did not finish";
        return other.exitCode() == 0 ? "saved" : other.readAllStandardError().toStdString();
    }
    /// Runs the other copy's command \a args to its end.
    void runOther(const QStringList &args)
    {
        QProcess other;
        other.start(QStringLiteral(DICT_WRITER), args);
        ASSERT_TRUE(other.waitForFinished(60000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    }

    /// "Редактировать" on the selected word of this copy: \a inDialog runs
    /// while the word dialog is open, then OK closes it. Error boxes are
    /// answered with their default button; returns their texts.
    QStringList editSelectedWord(const std::function<void()> &inDialog)
    {
        // The question on closing with text that was not added lets it go;
        // the tests of that question are the entry dialogs' own.
        ModalScript script([](QWidget *modal) {
            const auto *box = qobject_cast<QMessageBox *>(modal);
            if (box && box->text() == QStringLiteral("Сохранить изменения?"))
                ModalScript::pressButton(QStringLiteral("Нет"))(modal);
            else
                ModalScript::pressDefault()(modal);
        });
        // Run after the script's own tick, which must go on to answer the
        // boxes that the dialog shows.
        script.then([&](QWidget *) {
            QTimer::singleShot(0, &add(), [&] {
                inDialog();
                add().ui->OkBtn->click();
            });
        });
        main().N15Click();
        EXPECT_EQ(script.pending(), 0);
        QStringList texts = script.texts();
        texts.removeAll(QStringLiteral("Сохранить изменения?"));
        return texts;
    }

    QStringList fieldsOfAdd() const
    {
        return {add().ui->WordEdit1->text(), add().ui->DescMemo1->toPlainText(),
                add().ui->SinMemo->toPlainText(), add().ui->AntMemo->toPlainText()};
    }

    void openHouse()
    {
        writeFile(dictPath, cp("дом= \r\nдомDesc=здание;\r\n"));
        openInMain();
        ASSERT_EQ(selectedWord(main()), QStringLiteral("дом"));
    }
};

TEST_F(TwoCopies, BothEditOneWordAndEachKeepsWhatTheOtherWrote)
{
    openHouse();
    const QStringList boxes = editSelectedWord([&] {
        QProcess other;
        startOther(other, QStringLiteral("дом"),
                   {QStringLiteral("строение"), QStringLiteral("-"), QStringLiteral("-")});
        EXPECT_EQ(finishOther(other), "saved");
        EXPECT_EQ(visible(readFile(dictPath)), visible(cp("дом= \r\nдомDesc=строение;\r\n")));

        // This copy still shows «здание», and only adds a synonym.
        EXPECT_EQ(add().ui->DescMemo1->toPlainText(), QStringLiteral("здание"));
        add().ui->SinMemo->setPlainText(QStringLiteral("хата"));
        add().ui->AddBtn->click();
        EXPECT_EQ(visible(readFile(dictPath)),
                  visible(cp("дом= \r\nдомDesc=строение;\r\nдомSin=хата;\r\n")));
    });
    EXPECT_EQ(boxes, QStringList());
    // The main window caught up with both.
    EXPECT_EQ(listItems(main(), "SinList"), QStringList());
    main().WordListClick();
    EXPECT_EQ(ui().DescMemo->toPlainText(), QStringLiteral("строение"));
    EXPECT_EQ(listItems(main(), "SinList"), QStringList{QStringLiteral("хата")});
}

// Lists that another program wrote without a last ";": the dialog shows
// their items, and the fields the user leaves alone keep their lines byte
// for byte when the meaning is edited and «Добавить» pressed.
TEST_F(TwoCopies, EditingTheMeaningKeepsTheListLinesItDidNotTouch)
{
    writeFile(dictPath, cp("дом= \r\nдомDesc=здание;\r\nдомSin=кот;b\r\nдомAnt=x;yz\r\n"));
    openInMain();
    ASSERT_EQ(selectedWord(main()), QStringLiteral("дом"));
    const QStringList boxes = editSelectedWord([&] {
        EXPECT_EQ(add().ui->SinMemo->toPlainText(), QStringLiteral("кот"));
        EXPECT_EQ(add().ui->AntMemo->toPlainText(), QStringLiteral("x\nyz"));
        add().ui->DescMemo1->setPlainText(QStringLiteral("жилище"));
        add().ui->AddBtn->click();
        EXPECT_EQ(visible(readFile(dictPath)),
                  visible(cp("дом= \r\nдомDesc=жилище;\r\nдомSin=кот;b\r\nдомAnt=x;yz\r\n")));
    });
    EXPECT_EQ(boxes, QStringList());
    // An antonym added goes after the line's tail, with its own ";".
    const QStringList again = editSelectedWord([&] {
        add().ui->AntMemo->setPlainText(QStringLiteral("x\nyz\nулица"));
        add().ui->AddBtn->click();
        EXPECT_EQ(visible(readFile(dictPath)),
                  visible(cp("дом= \r\nдомDesc=жилище;\r\nдомSin=кот;b\r\nдомAnt=x;yz;улица;"
                             "\r\n")));
    });
    EXPECT_EQ(again, QStringList());
}

TEST_F(TwoCopies, OtherCopyStoringLastMergesToo)
{
    openHouse();
    editSelectedWord([&] {
        QProcess other;
        startOther(other, QStringLiteral("дом"),
                   {QStringLiteral("здание"), QStringLiteral("-"), QStringLiteral("улица")});
        add().ui->SinMemo->setPlainText(QStringLiteral("хата"));
        add().ui->AddBtn->click();
        EXPECT_EQ(finishOther(other), "saved");
    });
    EXPECT_EQ(visible(readFile(dictPath)),
              visible(cp("дом= \r\nдомDesc=здание;\r\nдомSin=хата;\r\nдомAnt=улица;\r\n")));
}

TEST_F(TwoCopies, BothChangingOneFieldIsRefusedNamingItAndKeepsTheFields)
{
    openHouse();
    QStringList afterRefusal;
    const QStringList boxes = editSelectedWord([&] {
        QProcess other;
        startOther(other, QStringLiteral("дом"),
                   {QStringLiteral("строение"), QStringLiteral("-"), QStringLiteral("-")});
        EXPECT_EQ(finishOther(other), "saved");
        const QByteArray theirs = cp("дом= \r\nдомDesc=строение;\r\n");

        add().ui->DescMemo1->setPlainText(QStringLiteral("хата"));
        const QStringList typed = fieldsOfAdd();
        add().ui->AddBtn->click();
        EXPECT_EQ(visible(readFile(dictPath)), visible(theirs)) << "the other copy's change undone";
        afterRefusal = fieldsOfAdd();
        EXPECT_EQ(afterRefusal, typed);

        // Told what the file holds, the user may write their version over it.
        add().ui->AddBtn->click();
        EXPECT_EQ(visible(readFile(dictPath)), visible(cp("дом= \r\nдомDesc=хата;\r\n")));
    });
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    for (const QString &needle :
         {QStringLiteral("«дом»"), QStringLiteral("«Значение»"), QStringLiteral("«строение»")})
        EXPECT_TRUE(boxes.front().contains(needle)) << boxes.front().toStdString();
}

TEST_F(TwoCopies, WordDeletedByTheOtherCopyIsNotSilentlyRecreated)
{
    openHouse();
    const QStringList boxes = editSelectedWord([&] {
        runOther({QStringLiteral("delete"), dictPath, QStringLiteral("дом")});
        EXPECT_EQ(visible(readFile(dictPath)), visible(QByteArray()));
        add().ui->SinMemo->setPlainText(QStringLiteral("хата"));
        const QStringList typed = fieldsOfAdd();
        add().ui->AddBtn->click();
        EXPECT_EQ(visible(readFile(dictPath)), visible(QByteArray()));
        EXPECT_EQ(fieldsOfAdd(), typed);
    });
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(boxes.front().contains(QStringLiteral("«дом»")));
    EXPECT_TRUE(boxes.front().contains(QStringLiteral("удалила")));
}

TEST_F(TwoCopies, NewWordTypedIntoAnEmptyDialogRewritesAsBefore)
{
    openHouse();
    add().show();
    add().ClearBtnClick();
    add().ui->WordEdit1->setText(QStringLiteral("дом"));
    add().ui->DescMemo1->setPlainText(QStringLiteral("хата"));
    EXPECT_EQ(press(add().ui->AddBtn), QStringList());
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp("дом= \r\nдомDesc=хата;\r\n")));
}

TEST_F(TwoCopies, ExpressionDialogMergesAsTheWordDialog)
{
    writeFile(dictPath, cp("в путьVir=пожелание;\r\n"));
    openInMain();
    addVir().show();
    addVir().Button1Click();
    addVir().showEntry({QStringLiteral("в путь"), {{QStringLiteral("пожелание")}}});
    // Another program changes the explanation while the dialog shows it.
    DictionaryFile other;
    other.path() = dictPath;
    other.changeOnDisk(
        [](LineList &lines) { dict::writeExpression(lines, cp("в путь"), {cp("напутствие")}); });

    addVir().ui->VirMemo->setPlainText(QStringLiteral("удачи"));
    const QStringList boxes = press(addVir().ui->AddVirBtn);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front().contains(QStringLiteral("«Разъяснение»")))
        << boxes.front().toStdString();
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp("в путьVir=напутствие;\r\n")));
    EXPECT_EQ(addVir().ui->VirMemo->toPlainText(), QStringLiteral("удачи"));
}

/// Another copy that took the lock and then stopped (a hung writer).
class HeldByAStoppedCopy : public TwoCopies
{
  protected:
    void SetUp() override
    {
        TwoCopies::SetUp();
        writeFile(dictPath, cp("кот= \r\n"));
        holder.start(QStringLiteral(DICT_WRITER),
                     {QStringLiteral("hold"), dictPath, QStringLiteral("-1")});
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().constData();
        ASSERT_EQ(holder.readAllStandardOutput(), QByteArray("locked\n"));
#ifdef Q_OS_UNIX
        // Stopped with the lock taken, as a hung writer; elsewhere it just sleeps.
        ASSERT_EQ(::kill(pid_t(holder.processId()), SIGSTOP), 0);
#endif
        ASSERT_TRUE(showActive(add()));
        add().ui->WordEdit1->setText(QStringLiteral("дом"));
        add().ui->DescMemo1->setPlainText(QStringLiteral("здание"));
        add().ui->SinMemo->setFocus();
    }
    void TearDown() override
    {
        holder.kill(); // a stopped process dies of SIGKILL too
        holder.waitForFinished(30000);
        TwoCopies::TearDown();
    }

    /// Runs on the event loop while "Добавить" waits: the longest gap
    /// between its ticks, and how often the dialog painted.
    struct Meter : QObject {
        explicit Meter(QWidget *watched) : watched(watched)
        {
            watched->installEventFilter(this);
            clock.start();
            tick.setInterval(5);
            QObject::connect(&tick, &QTimer::timeout, this, [this] {
                longestGapMs = std::max(longestGapMs, clock.restart());
                this->watched->update();
            });
            tick.start();
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
        QWidget *watched;
        QTimer tick;
        QElapsedTimer clock;
        qint64 longestGapMs = 0;
        int paints = 0;
    };

    /// Finds the wait box while it shows.
    static QMessageBox *waitBox()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("LockWaitBox") && w->isVisible())
                return qobject_cast<QMessageBox *>(w);
        }
        return nullptr;
    }

    QProcess holder;
};

TEST_F(HeldByAStoppedCopy, WindowPaintsTheBoxCancelsAndTypedKeysAreKept)
{
    const QByteArray before = readFile(dictPath).value_or(QByteArray());
    Meter meter(&add());
    int cursorAtOnce = -1;
    int paintsBeforeBox = -1;
    bool boxShown = false;
    QTimer::singleShot(150, [&] {
        cursorAtOnce =
            QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1;
        // Typed before the box: held, and handed to the field afterwards.
        QTest::keyClicks(add().ui->SinMemo, QStringLiteral("abc"));
    });
    QTimer::singleShot(900, [&] {
        QMessageBox *box = waitBox();
        boxShown = box != nullptr;
        paintsBeforeBox = meter.paints;
        // Typed while the box is up: the box takes it, the field does not.
        QTest::keyClick(add().ui->SinMemo, Qt::Key_X);
        if (QAbstractButton *cancel = box ? findButton(box, QStringLiteral("Отмена")) : nullptr)
            cancel->click();
    });
    // The box is left to the timers above; any other box is answered.
    ModalScript script(ModalScript::pressDefault());
    script.then([](QWidget *) {});
    QElapsedTimer took;
    took.start();
    add().ui->AddBtn->click();
    const qint64 waitedMs = took.elapsed();
    QTest::qWait(50);

    EXPECT_TRUE(boxShown);
    EXPECT_EQ(cursorAtOnce, int(Qt::WaitCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_GT(paintsBeforeBox, 5) << "the dialog did not paint while waiting";
    ASSERT_EQ(script.boxes().size(), 1) << script.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(script.boxes().front().text, LockWaitBox::text());
    EXPECT_EQ(script.boxes().front().buttons, QStringList{QStringLiteral("Отмена")});
    EXPECT_LT(waitedMs, 5000) << "Cancel did not end the wait";
    EXPECT_EQ(visible(readFile(dictPath)), visible(before));
    EXPECT_EQ(fieldsOfAdd(), (QStringList{QStringLiteral("дом"), QStringLiteral("здание"),
                                          QStringLiteral("abc"), QString()}));
    EXPECT_TRUE(add().isVisible());
    std::cout << "[ figures ] held lock, cancelled after " << waitedMs
              << " ms: longest pause of the event loop " << meter.longestGapMs
              << " ms (the wait's own " << main().lockWait()->longestPauseMs() << " ms), "
              << meter.paints << " paints\n";
}

TEST_F(HeldByAStoppedCopy, WaitEndsAfterTheLimitWithTheBusyMessage)
{
    const QByteArray before = readFile(dictPath).value_or(QByteArray());
    const DictLock::ScopedWait shortWait(std::chrono::milliseconds(1500));
    Meter meter(&add());
    ModalScript script(ModalScript::pressDefault());
    script.then([](QWidget *) {}); // the wait box: left alone
    add().ui->AddBtn->click();
    const QStringList texts = script.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(texts[0], LockWaitBox::text());
    EXPECT_TRUE(texts[1].contains(QStringLiteral("сейчас изменяет другая программа")))
        << texts[1].toStdString();
    EXPECT_EQ(visible(readFile(dictPath)), visible(before));
    EXPECT_EQ(fieldsOfAdd()[0], QStringLiteral("дом"));
    EXPECT_EQ(waitBox(), nullptr);
    std::cout << "[ figures ] held lock, 1.5 s limit: longest pause of the event loop "
              << meter.longestGapMs << " ms, " << meter.paints << " paints\n";
}

TEST_F(HeldByAStoppedCopy, WaitEndsByItselfWhenTheLockFrees)
{
    Meter meter(&add());
    QTimer::singleShot(800, [&] {
        holder.kill();
        holder.waitForFinished(30000);
    });
    ModalScript script(ModalScript::pressDefault());
    script.then([](QWidget *) {});
    add().ui->AddBtn->click();
    EXPECT_EQ(script.texts(), QStringList{LockWaitBox::text()});
    EXPECT_EQ(visible(readFile(dictPath)), visible(cp("кот= \r\nдом= \r\nдомDesc=здание;\r\n")));
    EXPECT_EQ(fieldsOfAdd(), (QStringList{QString(), QString(), QString(), QString()}));
    EXPECT_EQ(waitBox(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    std::cout << "[ figures ] held lock freed after 0.8 s: longest pause of the event loop "
              << meter.longestGapMs << " ms, " << meter.paints << " paints\n";
}

} // namespace
