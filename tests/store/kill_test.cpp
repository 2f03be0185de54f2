// Saves killed part way, by a real second program: the dictionary is always
// whole (its old bytes or its new ones), and the temporary copies a killed
// save leaves are removed by the next program that takes the lock, while
// every other file in the folder stays.

#include "StoreTestSupport.h"
#include "store/DictLock.h"
#include "store/LineList.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

using storetest::readFile;
using storetest::writeFile;

namespace
{

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

/// The temporary copies of main.dic in \a folder.
QStringList copiesIn(const QString &folder)
{
    static const QRegularExpression copy(QStringLiteral("\\Amain\\.dic\\.[0-9a-f]{6}\\.tmp\\z"));
    return entriesOf(folder).filter(copy);
}

/// What dict_writer's add writes for one word.
QByteArray addedWord(const QByteArray &word)
{
    return word + "= \r\n" + word + "Desc=meaning of " + word + ";\r\n" + word + "Sin=like " +
           word + ";\r\n";
}

/// Starts dict_writer with \a args. Under Wine a new process now and then
/// fails to start at all ("Internal error") while others are being killed;
/// the start is not what these tests are about, so it is tried again.
bool startWriter(QProcess &writer, const QStringList &args)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        writer.start(QStringLiteral(DICT_WRITER), args);
        if (writer.waitForStarted(30000))
            return true;
    }
    return false;
}

/// Runs dict_writer to its end and returns its exit code (-1 when it did
/// not end normally); its stderr goes to \a err.
int runWriter(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess writer;
    if (!startWriter(writer, args))
        return -1;
    if (!writer.waitForFinished(120000) || writer.exitStatus() != QProcess::NormalExit)
        return -1;
    if (err)
        *err = writer.readAllStandardError();
    return writer.exitCode();
}

void killNow(QProcess &process)
{
    process.kill(); // SIGKILL: no destructor, no unlock, nothing cleaned
    process.waitForFinished(30000);
}

class KilledSave : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("main.dic"));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(KilledSave, KillAtEachStepKeepsTheOldBytesAndTheNextWriterRemovesTheCopy)
{
    const QByteArray old = storetest::dictionaryOf(3000);
    // Files of the user's that look like copies but are not this program's.
    const QStringList namesakes{
        QStringLiteral("main.dic.backup.tmp"), QStringLiteral("main.dic.12345g.tmp"),
        QStringLiteral("main.dic.abcdef.tmp.keep"), QStringLiteral("other.dic.abcdef.tmp"),
        QStringLiteral("main.dic.ABCDEF.tmp")};
    for (const QString &name : namesakes)
        writeFile(dir.filePath(name), "mine\r\n");

    struct Case {
        const char *step;
        qint64 atByte;
    };
    const Case cases[] = {{"write", 0}, {"write", 40000}, {"sync", 0}, {"close", 0}, {"rename", 0}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.step) + " at byte " + std::to_string(c.atByte));
        writeFile(path, old);
        QProcess stopped;
        stopped.start(
            QStringLiteral(DICT_WRITER),
            {QStringLiteral("stop"), path, QString::fromLatin1(c.step), QString::number(c.atByte)});
        ASSERT_TRUE(stopped.waitForReadyRead(30000)) << stopped.readAllStandardError().constData();
        ASSERT_EQ(stopped.readAllStandardOutput(), QByteArray("reached\n"));
        killNow(stopped);

        EXPECT_EQ(readFile(path), old) << "the killed save changed the dictionary";
        EXPECT_EQ(copiesIn(dir.path()).size(), 1)
            << entriesOf(dir.path()).join(QStringLiteral(", ")).toStdString();

        // The next writer takes over the dead one's lock and its copy.
        const QByteArray word = "next" + QByteArray::number(round++);
        QByteArray err;
        ASSERT_EQ(
            runWriter({QStringLiteral("add"), path, QString::fromLatin1(word), QStringLiteral("1")},
                      &err),
            0)
            << err.constData();
        EXPECT_EQ(readFile(path), old + addedWord(word + "0"));
        QStringList expected = namesakes;
        expected << QStringLiteral("main.dic");
        expected.sort();
        EXPECT_EQ(entriesOf(dir.path()), expected);
    }
}

TEST_F(KilledSave, RandomKillsDuringSavesCorruptNothingAndLeaveNoCopyBehind)
{
    // Large enough that a save takes a while and a kill often lands in it.
    const QByteArray old = storetest::dictionaryOf(40000);
    writeFile(path, old);
    constexpr int kKills = 30;
    int corrupt = 0;
    int leftAfterKill = 0;
    int leftAfterNextWriter = 0;
    int wordsSaved = 0;
    QByteArray expected = old;
    for (int k = 0; k < kKills; ++k) {
        const QByteArray prefix = "k" + QByteArray::number(k) + "w";
        QProcess writer;
        ASSERT_TRUE(startWriter(writer, {QStringLiteral("add"), path, QString::fromLatin1(prefix),
                                         QStringLiteral("1000")}))
            << writer.errorString().toStdString();
        QThread::msleep(50 + QRandomGenerator::global()->bounded(400u));
        killNow(writer);

        // Whole: the lines before, then whole words of this writer, in order.
        const QByteArray now = readFile(path).value_or(QByteArray());
        bool whole = now.startsWith(expected);
        QByteArray rest = now.mid(expected.size());
        int words = 0;
        while (whole && !rest.isEmpty()) {
            const QByteArray word = addedWord(prefix + QByteArray::number(words));
            whole = rest.startsWith(word);
            rest = rest.mid(word.size());
            ++words;
        }
        corrupt += !whole;
        wordsSaved += words;
        expected = now;
        leftAfterKill += int(copiesIn(dir.path()).size());
    }
    // One more writer, left to finish: it sweeps what the last kill left.
    QByteArray err;
    ASSERT_EQ(
        runWriter({QStringLiteral("add"), path, QStringLiteral("last"), QStringLiteral("1")}, &err),
        0)
        << err.constData();
    leftAfterNextWriter = int(copiesIn(dir.path()).size());
    EXPECT_EQ(corrupt, 0);
    EXPECT_EQ(leftAfterNextWriter, 0);
    EXPECT_EQ(readFile(path), expected + addedWord("last0"));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("main.dic")});
    std::cout << "[ figures ] kills " << kKills << ", corrupt files " << corrupt
              << ", words saved before the kills " << wordsSaved << ", copies left by kills "
              << leftAfterKill << ", left after the next writer " << leftAfterNextWriter << "\n";
}

} // namespace
