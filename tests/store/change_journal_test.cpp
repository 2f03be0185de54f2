// The journal of changes: every change saved through the dictionary's owner
// can be undone and redone, the file going back byte for byte, and an undo or
// a redo is refused whole, the file left as it is, when another program has
// changed the lines it would put back.

#include "StoreTestSupport.h"
#include "store/ChangeJournal.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using storetest::cp;
using storetest::cpEach;
using storetest::readFile;
using storetest::visible;
using storetest::writeFile;

namespace
{

using Change = DictionaryFile::Change;
using Items = dict::Items;

// Two words, one with a meaning and one with no lists, and one expression. All lines end in CR LF,
// so saving the file does not alter the bytes of lines a change leaves alone.
const QByteArray kHouse = cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n");

// Builds the change now and runs it later. The strings are converted inside the capture, so the
// change owns its bytes; keeping the initializer lists instead would leave it with arrays that are
// gone once the call's full expression ends.
Change writeWord(const char *w, std::initializer_list<const char *> meaning,
                 std::initializer_list<const char *> synonyms = {},
                 std::initializer_list<const char *> antonyms = {})
{
    return [w = cp(w), m = cpEach<Items>(meaning), s = cpEach<Items>(synonyms),
            a = cpEach<Items>(antonyms)](LineList &lines) { dict::writeWord(lines, w, m, s, a); };
}

// Takes the expression without its "Vir". An empty explanation is a valid argument and removes the
// expression, as one of the cases below relies on.
Change writeExpression(const char *e, std::initializer_list<const char *> explanation)
{
    return [e = cp(e), x = cpEach<Items>(explanation)](LineList &lines) {
        dict::writeExpression(lines, e, x);
    };
}

Change deleteWord(const char *w)
{
    // The dict:: prefix is needed: without it the call would name this helper, which takes other
    // arguments.
    return [w = cp(w)](LineList &lines) { dict::deleteWord(lines, w); };
}

Change deleteExpression(const char *e)
{
    return [e = cp(e)](LineList &lines) { dict::deleteExpression(lines, e); };
}

class Journal : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("main.dic"));
    }

    // Writes the bytes past the dictionary's owner and then opens them. Opening empties the
    // journal, so a test may call this again to start over from known bytes.
    void openWith(const QByteArray &bytes)
    {
        writeFile(path, bytes);
        file.open(path);
    }

    // Declared before the file so that it is destroyed after it: members go in reverse order, and
    // the directory is removed last.
    QTemporaryDir dir;
    QString path;
    DictionaryFile file;
};

// ---------------------------------------------------------------------------
// Each kind of change, undone and redone, the file compared byte for byte.

struct ChangeCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold just ASCII
    // letters, digits and underscores.
    const char *name;
    // The whole file before the change, and what each undo must bring back, line ends included.
    QByteArray opened;
    Change change;
    bool onDisk; // as the entry dialogs change the file; else as the deletes do
    QByteArray changed;
};

// Journal is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class EachChange : public Journal, public ::testing::WithParamInterface<ChangeCase>
{
};

// Makes one change, then goes back and forth over it, comparing the file, the loaded lines and
// what the journal offers after each step.
TEST_P(EachChange, UndoGivesBackTheOpenedBytesAndRedoTheChangedOnes)
{
    const ChangeCase &c = GetParam();
    openWith(c.opened);
    if (c.onDisk)
        file.changeOnDisk(c.change, QStringLiteral("правка"));
    else
        file.changeLoaded(c.change, QStringLiteral("правка"));
    // Stops the test here if the change itself went wrong, since the rounds below would then
    // compare against bytes that were never written.
    ASSERT_EQ(visible(readFile(path)), visible(c.changed));
    ASSERT_TRUE(file.journal().canUndo());
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("правка"));
    EXPECT_FALSE(file.journal().canRedo());

    // The second round starts from a redone change, so it shows that a redo leaves a step that can
    // be undone as exactly as the first one.
    for (int round = 0; round < 2; ++round) {
        file.undo();
        EXPECT_EQ(visible(readFile(path)), visible(c.opened)) << "round " << round;
        // Compares with a fresh load of the opened bytes rather than with the bytes themselves: an
        // opened file may have lone line ends or no last one, and the text of the loaded lines
        // need not repeat them.
        EXPECT_EQ(visible(file.lines().text()), visible(storetest::listOf(c.opened).text()));
        EXPECT_FALSE(file.journal().canUndo());
        EXPECT_EQ(file.journal().redoWhat(), QStringLiteral("правка"));
        // Nobody else has written the file, so there must be nothing to catch up with after our
        // own write.
        EXPECT_FALSE(file.catchUp()) << "the undo left the stamp stale";

        file.redo();
        EXPECT_EQ(visible(readFile(path)), visible(c.changed)) << "round " << round;
        EXPECT_TRUE(file.journal().canUndo());
        EXPECT_FALSE(file.journal().canRedo());
        EXPECT_FALSE(file.catchUp());
    }
}

// In the word edited in place, "Дом" replaces "дом" in the word and meaning lines where they
// stand, the antonym line goes, and the new synonym line lands at the end, after "кот". In the two
// namesakes, deleting "X" takes the upper "xVir" and leaves "XVir". The case with a NUL gives its
// lengths, 14 bytes opened and 12 changed, because a QByteArray made from the bare literal would
// end at the NUL; the lone LF before "c" becomes CR LF in the changed bytes and must be a lone LF
// again after the undo.
INSTANTIATE_TEST_SUITE_P(
    Cases, EachChange,
    ::testing::Values(
        ChangeCase{"NewWordAppended", kHouse, writeWord("аист", {"птица"}, {}, {"жаба", "уж"}),
                   true,
                   cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\nаист= \r\n"
                      "аистDesc=птица;\r\nаистAnt=жаба;уж;\r\n")},
        ChangeCase{"WordEditedInPlaceGainingAndLosingLists",
                   cp("дом= \r\nдомDesc=здание;\r\nдомAnt=улица;\r\nкот= \r\n"),
                   writeWord("Дом", {"жилище"}, {"хата"}), true,
                   cp("Дом= \r\nДомDesc=жилище;\r\nкот= \r\nДомSin=хата;\r\n")},
        ChangeCase{"WordDeleted",
                   cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nкотDesc=зверь;\r\nдомAnt=улица;\r\n"),
                   deleteWord("дом"), false, cp("кот= \r\nкотDesc=зверь;\r\n")},
        ChangeCase{"NewExpressionAppended", kHouse, writeExpression("сидеть", {"не стоять"}), true,
                   cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n"
                      "сидетьVir=не стоять;\r\n")},
        ChangeCase{"ExpressionEditedInPlace", kHouse,
                   writeExpression("ИДТИ", {"брести", "ступать"}), true,
                   cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nИДТИVir=брести;ступать;\r\n")},
        ChangeCase{"ExpressionRemovedByAnEmptyExplanation", kHouse, writeExpression("идти", {}),
                   true, cp("дом= \r\nдомDesc=здание;\r\nкот= \r\n")},
        ChangeCase{"ExpressionDeleted", kHouse, deleteExpression("идти"), false,
                   cp("дом= \r\nдомDesc=здание;\r\nкот= \r\n")},
        ChangeCase{"FirstOfTwoNamesakesDeleted", cp("xVir=a;\r\nXVir=b;\r\n"),
                   deleteExpression("X"), false, cp("XVir=b;\r\n")},
        ChangeCase{"LoneLineEndsAndNoLastTerminatorComeBack",
                   cp("дом= \nдомDesc=здание;\rкот= \r\n\nидтиVir=шагать;"),
                   writeWord("кот", {"зверь"}), true,
                   cp("дом= \r\nдомDesc=здание;\r\nкот= \r\n\r\nидтиVir=шагать;\r\n"
                      "котDesc=зверь;\r\n")},
        ChangeCase{"LinesAfterANulComeBack", QByteArray("a= \r\nb=\0x;\nc= ", 14), deleteWord("c"),
                   false, QByteArray("a= \r\nb=\0x;\r\n", 12)}),
    [](const ::testing::TestParamInfo<ChangeCase> &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Another program's change meanwhile: what undo and redo then do.

struct OtherProgramCase {
    // Also the name of the generated test, so it keeps to letters and digits and is not repeated.
    const char *name;
    Change change;                    // ours, made on kHouse as the deletes make theirs
    QByteArray other;                 // the file as the other program leaves it
    bool redo;                        // the other program writes after our undo; we redo
    std::optional<QByteArray> result; // the file afterwards; none: refused
};

class OtherProgram : public Journal, public ::testing::WithParamInterface<OtherProgramCase>
{
};

// Our change comes first, then the other program's whole file, then our undo or redo. It must
// either merge with that file or leave it alone and say which change was refused.
TEST_P(OtherProgram, KeepsItsChangeAndRefusesToPutLinesBackOverIt)
{
    const OtherProgramCase &c = GetParam();
    openWith(kHouse);
    // The label is the same in all the cases, whatever change they make; it matters only because a
    // refusal's message has to contain it.
    file.changeLoaded(c.change, QStringLiteral("удаление слова «кот»"));
    // For a redo our change is taken back before the other program writes, so its file is a
    // variation of kHouse and not of our changed file.
    if (c.redo)
        file.undo();
    writeFile(path, c.other);
    // Taken after the undo above, so that it is the count just before the step under test.
    const std::size_t undoable = file.journal().undoable();

    if (!c.result) {
        // Both the kind and the label are checked, so a StoreError raised for some other reason
        // does not pass as the refusal.
        storetest::expectRefused([&] { c.redo ? file.redo() : file.undo(); },
                                 StoreError::Kind::ChangedMeanwhile,
                                 QStringLiteral("удаление слова «кот»"));
        EXPECT_EQ(visible(readFile(path)), visible(c.other)) << "the file was touched";
        EXPECT_EQ(file.journal().undoable(), undoable) << "a refusal moved the journal";
        // A refusal still leaves the loaded lines showing what the other program wrote. The
        // comparison with raw bytes works because these files end all their lines in CR LF.
        EXPECT_EQ(visible(file.lines().text()), visible(c.other)) << "the lines left the file";
        return;
    }
    c.redo ? file.redo() : file.undo();
    EXPECT_EQ(visible(readFile(path)), visible(*c.result));
    // An undo lowers the count and a redo raises it, so one test for a difference serves both.
    EXPECT_NE(file.journal().undoable(), undoable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherProgram,
    ::testing::Values(
        OtherProgramCase{"UndoRefusedWhenTheWrittenLineChanged", writeWord("дом", {"жилище"}),
                         cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\n"), false,
                         std::nullopt},
        OtherProgramCase{"UndoFollowsAWrittenLineThatMoved", writeWord("дом", {"жилище"}),
                         cp("аист= \r\nдом= \r\nдомDesc=жилище;\r\nкот= \r\nидтиVir=шагать;\r\n"),
                         false,
                         cp("аист= \r\nдом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n")},
        OtherProgramCase{"UndoOfADeletePutsTheLineBackBeneathItsLineThatMoved", deleteWord("кот"),
                         cp("домDesc=здание;\r\nидтиVir=шагать;\r\n"), false,
                         cp("домDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n")},
        OtherProgramCase{"RedoFollowsTheReplacedLineThatMoved", writeWord("дом", {"жилище"}),
                         cp("аист= \r\nаистDesc=птица;\r\n") + kHouse, true,
                         cp("аист= \r\nаистDesc=птица;\r\nдом= \r\nдомDesc=жилище;\r\nкот= "
                            "\r\nидтиVir=шагать;\r\n")},
        OtherProgramCase{"RedoOfADeleteFollowsTheLineThatMoved", deleteWord("кот"),
                         cp("домDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n"), true,
                         cp("домDesc=здание;\r\nидтиVir=шагать;\r\n")},
        OtherProgramCase{"UndoRefusedWhenTheWrittenLineIsGone", writeWord("дом", {"жилище"}),
                         cp("аист= \r\nдом= \r\nкот= \r\nидтиVir=шагать;\r\n"), false,
                         std::nullopt},
        OtherProgramCase{"UndoKeepsALineChangedElsewhere", writeWord("дом", {"жилище"}),
                         cp("дом= \r\nдомDesc=жилище;\r\nкот= \r\nидтиVir=брести;\r\n"), false,
                         cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=брести;\r\n")},
        OtherProgramCase{"UndoKeepsALineAppended", writeWord("дом", {"жилище"}),
                         cp("дом= \r\nдомDesc=жилище;\r\nкот= \r\nидтиVir=шагать;\r\nкотDesc=зверь;"
                            "\r\n"),
                         false,
                         cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\nкотDesc=зверь;"
                            "\r\n")},
        OtherProgramCase{"UndoOfADeleteRefusedWhenTheNameCameBack", deleteWord("кот"),
                         cp("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\nКОТ= \r\n"), false,
                         std::nullopt},
        OtherProgramCase{"UndoOfADeletePutsTheLineBackBesideAnotherChange", deleteWord("кот"),
                         cp("дом= \r\nдомDesc=изба;\r\nидтиVir=шагать;\r\n"), false,
                         cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\n")},
        OtherProgramCase{"RedoRefusedWhenTheReplacedLineChanged", writeWord("дом", {"жилище"}),
                         cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\n"), true,
                         std::nullopt},
        OtherProgramCase{"RedoOfADeleteRefusedWhenTheLineChanged", deleteWord("кот"),
                         cp("дом= \r\nдомDesc=здание;\r\nкот=  \r\nидтиVir=шагать;\r\n"), true,
                         std::nullopt},
        OtherProgramCase{"RedoKeepsALineChangedElsewhere", deleteWord("кот"),
                         cp("дом= \r\nдомDesc=изба;\r\nкот= \r\nидтиVir=шагать;\r\n"), true,
                         cp("дом= \r\nдомDesc=изба;\r\nидтиVir=шагать;\r\n")}),
    [](const ::testing::TestParamInfo<OtherProgramCase> &info) { return info.param.name; });

// This copy adds a word; another deletes the word above it, so the new
// lines stand two lines higher, byte for byte as written: the undo finds
// them there, and so does every undo and redo after.
TEST_F(Journal, UndoAndRedoFindTheirLinesAfterAnotherCopyDeletedLinesAbove)
{
    const QByteArray opened = cp("дом= \r\nдомDesc=здание;\r\nкот= \r\n");
    openWith(opened);
    file.changeOnDisk(writeWord("аист", {"птица"}), QStringLiteral("добавление слова «аист»"));
    file.changeLoaded(deleteWord("кот"), QStringLiteral("удаление слова «кот»"));
    ASSERT_EQ(visible(readFile(path)),
              visible(cp("дом= \r\nдомDesc=здание;\r\nаист= \r\nаистDesc=птица;\r\n")));

    writeFile(path, cp("аист= \r\nаистDesc=птица;\r\n")); // another copy deleted «дом»
    file.undo();
    EXPECT_EQ(visible(readFile(path)), visible(cp("кот= \r\nаист= \r\nаистDesc=птица;\r\n")));
    file.undo();
    EXPECT_EQ(visible(readFile(path)), visible(cp("кот= \r\n")));
    EXPECT_EQ(visible(file.lines().text()), visible(cp("кот= \r\n")));
    EXPECT_FALSE(file.journal().canUndo());

    writeFile(path, cp("лес= \r\nкот= \r\n")); // and adds one above
    file.redo();
    EXPECT_EQ(visible(readFile(path)),
              visible(cp("лес= \r\nкот= \r\nаист= \r\nаистDesc=птица;\r\n")));
    file.redo();
    EXPECT_EQ(visible(readFile(path)), visible(cp("лес= \r\nаист= \r\nаистDesc=птица;\r\n")));
}

// Whether an unchanged stamp may be trusted depends on how long after the
// file's last write it was taken: within the grain of the coarsest file
// times (two seconds), a write of the same size could hide in it.
TEST(Stamp, ProvesTheSameFileOnlyWhenTakenWellAfterTheLastWrite)
{
    // One moment serves all the cases, so the differences are exact and do not depend on how fast
    // the test runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char *name;
        bool exists;
        // How long before the stamp was taken the file was last written; a negative number puts
        // the write after the stamp. The limit lies between 1999 ms, which proves nothing, and
        // 2000 ms, which does.
        qint64 writtenMsBefore;
        bool proves;
    } cases[] = {
        {"written long before", true, 60'000, true},
        {"written just over the grain before", true, 2'000, true},
        {"written within the grain", true, 1'999, false},
        {"written the same moment", true, 0, false},
        {"written after (a clock set back)", true, -5'000, false},
        {"no file", false, 0, true},
    };
    for (const Case &c : cases) {
        DictionaryFile::Stamp stamp;
        stamp.exists = c.exists;
        // With no file there is no time of writing, so the field keeps its default; the stamp must
        // still count as proof.
        if (c.exists)
            stamp.modified = now.addMSecs(-c.writtenMsBefore);
        stamp.takenAt = now;
        EXPECT_EQ(stamp.provesSameFile(), c.proves) << c.name;
    }
}

// A file system that keeps its times finer than FAT's lets a stamp taken
// soon after a big save prove the file, so that the next change need not
// read it back; the grain is the file system's, and where a file's time
// shows no part of a second the system cannot tell it is fine.
TEST(Stamp, TrustsAFineGrainOnlyWhereTheFileSystemKeepsOne)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &[writtenMsBefore, proves] : {std::pair{25, true}, {20, true}, {19, false}}) {
        DictionaryFile::Stamp stamp;
        stamp.exists = true;
        stamp.grainMs = 20;
        stamp.modified = now.addMSecs(-writtenMsBefore);
        stamp.takenAt = now;
        EXPECT_EQ(stamp.provesSameFile(), proves) << writtenMsBefore;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("whole.dic"));
    writeFile(path, cp("дом= \r\n"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QDateTime second = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - 60);
        ASSERT_TRUE(file.setFileTime(second, QFileDevice::FileModificationTime));
    }
    const DictionaryFile::Stamp whole = DictionaryFile::stampOf(path);
    EXPECT_EQ(whole.grainMs, 2000);
    EXPECT_EQ(DictionaryFile::stampOf(dir.filePath(QStringLiteral("missing.dic"))).grainMs, 2000);
}

// Another program rewrites the file in place with as many bytes, so soon
// after our save that the file's times do not move: the stamp alone would
// call the file unchanged, and the undo or delete would write the old line
// back over the other program's.
TEST_F(Journal, ASameSizeWriteTooSoonForTheFileTimesIsNotWrittenOver)
{
    // The other program turns "шагать" into "брести", six letters each and one byte per letter in
    // Windows-1251, so the size stays the same as after our own save.
    const QByteArray other = cp("дом= \r\nдомDesc=жилище;\r\nкот= \r\nидтиVir=брести;\r\n");
    struct Step {
        const char *name;
        std::function<void(DictionaryFile &)> act;
        QByteArray expected;
    };
    // Each step has to keep "брести" in the result, which it can do only by reading the file again
    // although its stamp looks unchanged.
    const Step steps[] = {
        {"undo", [](DictionaryFile &f) { f.undo(); },
         cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=брести;\r\n")},
        {"delete", [](DictionaryFile &f) { f.changeLoaded(deleteWord("кот")); },
         cp("дом= \r\nдомDesc=жилище;\r\nидтиVir=брести;\r\n")},
        // An entry dialog's add works on the loaded lines when it may.
        {"add", [](DictionaryFile &f) { f.changeOnDisk(writeWord("лес", {"деревья"})); },
         cp("дом= \r\nдомDesc=жилище;\r\nкот= \r\nидтиVir=брести;\r\nлес= \r\n"
            "лесDesc=деревья;\r\n")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        bool sameStamp = false;
        // Tries until both writes fall within one tick of the file's times. Each try opens kHouse
        // afresh, so the changes of failed tries do not pile up in the file or the journal. If no
        // try succeeds, the skip ends the whole test, the remaining steps included.
        for (int attempt = 0; attempt < 300 && !sameStamp; ++attempt) {
            openWith(kHouse);
            file.changeLoaded(writeWord("дом", {"жилище"}), QStringLiteral("изменение"));
            // Taken between the two writes: it describes the file as our save left it, to be
            // compared with the other program's.
            const DictionaryFile::Stamp ours = DictionaryFile::stampOf(path);
            writeFile(path, other);
            sameStamp = DictionaryFile::stampOf(path) == ours;
        }
        // The moment cannot be forced: a fast disk here may never give it.
        if (!sameStamp)
            GTEST_SKIP() << "every write here moved the file's times";
        // The last try left our change in the journal and the other program's bytes on disk, which
        // is the state each step starts from.
        step.act(file);
        EXPECT_EQ(visible(readFile(path)), visible(step.expected));
    }
}

// ---------------------------------------------------------------------------
// A save whose new file stands, though the folder's sync after the rename
// failed, has made its change: the lines, the stamp and the journal follow
// the file, and the caller gets a warning, not a failure.

TEST_F(Journal, AFolderSyncFailingAfterTheRenameLeavesEveryWriteMadeAndWarns)
{
    // Lone LFs and no last CR LF: undoing everything writes these bytes
    // back through their own path, which must follow as well.
    const QByteArray opened = cp("дом= \nдомDesc=здание;\nкот= \r\nидтиVir=шагать;");
    const QByteArray saved = cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n");
    const QByteArray added = saved + cp("аист= \r\nаистDesc=птица;\r\n");
    const QByteArray deleted = cp("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\n");
    using Act = std::function<void(DictionaryFile &)>;
    const Act add = [](DictionaryFile &f) {
        f.changeOnDisk(writeWord("аист", {"птица"}), QStringLiteral("добавление слова «аист»"));
    };
    const Act remove = [](DictionaryFile &f) {
        f.changeLoaded(deleteWord("кот"), QStringLiteral("удаление слова «кот»"));
    };
    const Act undo = [](DictionaryFile &f) { f.undo(); };
    const Act redo = [](DictionaryFile &f) { f.redo(); };
    const Act none = [](DictionaryFile &) {};
    struct Case {
        const char *name;
        Act before; // made while nothing fails
        Act act;    // made with the folder's sync failing
        const char *named;
        QByteArray written;
        bool undoable, redoable; // after the act
        Act next;                // what must then go through, not be refused
        QByteArray afterNext;
    };
    const Case cases[] = {
        {"add on disk", none, add, "добавление слова «аист»", added, true, false, undo, opened},
        {"delete on the loaded lines", none, remove, "удаление слова «кот»", deleted, true, false,
         undo, opened},
        {"undo back to the opened bytes", remove, undo, "отменено: удаление слова «кот»", opened,
         false, true, redo, deleted},
        {"undo of a later change", [&](DictionaryFile &f) { add(f), remove(f); }, undo,
         "отменено: удаление слова «кот»", added, true, true, undo, opened},
        {"redo", [&](DictionaryFile &f) { add(f), undo(f); }, redo,
         "возвращено: добавление слова «аист»", added, true, false, undo, opened},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openWith(opened);
        c.before(file);
        {
            const FileReplace::InjectedFault unsynced(FileReplace::Step::SyncFolder, 0, EIO);
            try {
                c.act(file);
                ADD_FAILURE() << "no warning";
            } catch (const StoreError &e) {
                EXPECT_EQ(e.kind(), StoreError::Kind::WrittenUnconfirmed) << e.what();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named))) << e.what();
                EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("не подтвердила"))) << e.what();
            }
            EXPECT_EQ(unsynced.fired(), 1);
        }
        EXPECT_EQ(visible(readFile(path)), visible(c.written));
        LineList fresh;
        fresh.loadFromFile(path);
        EXPECT_TRUE(fresh.sameLines(file.lines())) << "the lines did not follow the file";
        EXPECT_FALSE(file.catchUp()) << "the stamp did not follow the file";
        EXPECT_EQ(file.journal().canUndo(), c.undoable);
        EXPECT_EQ(file.journal().canRedo(), c.redoable);

        c.next(file);
        EXPECT_EQ(visible(readFile(path)), visible(c.afterNext));
    }
}

// ---------------------------------------------------------------------------
// The journal's order and life.

TEST_F(Journal, ChangesAreUndoneNewestFirstAndRedoneOldestFirst)
{
    // The three changes go through both ways of saving, changeOnDisk and changeLoaded, to show
    // that they share one journal and one order.
    openWith(kHouse);
    file.changeOnDisk(writeWord("аист", {"птица"}), QStringLiteral("добавление слова «аист»"));
    const auto afterFirst = readFile(path);
    file.changeLoaded(deleteWord("кот"), QStringLiteral("удаление слова «кот»"));
    const auto afterSecond = readFile(path);
    // The word was added by the first change, so this one rewrites its line; undoing them in the
    // wrong order would find other lines than it expects.
    file.changeOnDisk(writeWord("аист", {"цапля"}), QStringLiteral("изменение слова «аист»"));
    const auto afterThird = readFile(path);

    QStringList undone;
    // The label is read before the undo, because afterwards undoWhat speaks of the change before
    // it.
    while (file.journal().canUndo()) {
        undone.append(file.journal().undoWhat());
        file.undo();
    }
    EXPECT_EQ(undone, (QStringList{QStringLiteral("изменение слова «аист»"),
                                   QStringLiteral("удаление слова «кот»"),
                                   QStringLiteral("добавление слова «аист»")}));
    EXPECT_EQ(visible(readFile(path)), visible(kHouse));

    // Each redo must give the exact bytes saved after the change it repeats, so the first one
    // brings back "аист" while "кот" is still there.
    file.redo();
    EXPECT_EQ(visible(readFile(path)), visible(afterFirst));
    file.redo();
    EXPECT_EQ(visible(readFile(path)), visible(afterSecond));
    file.redo();
    EXPECT_EQ(visible(readFile(path)), visible(afterThird));
    EXPECT_FALSE(file.journal().canRedo());
    file.redo(); // nothing left: nothing happens
    EXPECT_EQ(visible(readFile(path)), visible(afterThird));
}

TEST_F(Journal, ANewChangeAfterAnUndoDropsWhatCouldBeRedone)
{
    openWith(kHouse);
    file.changeOnDisk(writeWord("аист", {"птица"}), QStringLiteral("первое"));
    file.changeOnDisk(writeWord("уж", {"змея"}), QStringLiteral("второе"));
    file.undo();
    // Made while the second change is waiting to be redone. The journal then holds the first and
    // the third, and the two undos below take back the third and then the first.
    file.changeLoaded(deleteWord("кот"), QStringLiteral("третье"));
    EXPECT_FALSE(file.journal().canRedo());
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("третье"));
    file.undo();
    file.undo();
    EXPECT_EQ(visible(readFile(path)), visible(kHouse));
}

TEST_F(Journal, AChangeThatChangesNothingIsNotNotedYetTheOpenedBytesStay)
{
    // The first save already turns the lone LFs into CR LF; the file still
    // comes back as it was opened once the real change is undone.
    const QByteArray opened = cp("дом= \nдомDesc=здание;\nкот= ");
    openWith(opened);
    // Writes the meaning the word already has, so no line differs and there is nothing to undo.
    file.changeOnDisk(writeWord("дом", {"здание"}), QStringLiteral("ничего"));
    EXPECT_FALSE(file.journal().canUndo());
    file.changeLoaded(deleteWord("кот"), QStringLiteral("удаление слова «кот»"));
    file.undo();
    // The undo skips the form the first save gave the file: lone LFs and the missing last line end
    // are back, not the CR LF version the deletion started from.
    EXPECT_EQ(visible(readFile(path)), visible(opened));
}

TEST_F(Journal, AFailedChangeOrSaveIsNotNoted)
{
    openWith(kHouse);
    file.changeLoaded(deleteWord("кот"), QStringLiteral("удаление слова «кот»"));
    const auto saved = readFile(path);
    const Change refused = [](LineList &lines) {
        lines.append(cp("аист= "));
        throw StoreError(failure::NoSuchEntry{dict::Field::Word, QStringLiteral("аист")});
    };
    EXPECT_THROW(file.changeOnDisk(refused, QStringLiteral("отказ")), StoreError);
    EXPECT_THROW(file.changeLoaded(refused, QStringLiteral("отказ")), StoreError);
    {
        const FileReplace::InjectedFault full(FileReplace::Step::Write, 4, ENOSPC);
        EXPECT_THROW(file.changeOnDisk(writeWord("аист", {"птица"}), QStringLiteral("диск")),
                     StoreError);
        EXPECT_THROW(file.changeLoaded(deleteWord("дом"), QStringLiteral("диск")), StoreError);
        EXPECT_THROW(file.undo(), StoreError);
        EXPECT_EQ(full.fired(), 3);
    }
    EXPECT_EQ(visible(readFile(path)), visible(saved));
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("удаление слова «кот»"));
    EXPECT_FALSE(file.journal().canRedo());
    file.undo();
    EXPECT_EQ(visible(readFile(path)), visible(kHouse));
}

// An undo or a redo works on the loaded lines themselves: when its save
// fails, what it did to them is taken back, and they, and their index, are
// the file's again, ready for the next try.
TEST_F(Journal, AnUndoOrRedoWhoseSaveFailsLeavesTheLinesAsTheFileHoldsThem)
{
    openWith(kHouse);
    file.lines().ensureIndexed();
    file.changeLoaded(deleteWord("дом"), QStringLiteral("удаление слова «дом»"));
    file.changeOnDisk(writeWord("аист", {"птица"}, {"журавль"}), QStringLiteral("добавление"));
    file.undo(); // an undo and a redo both wait now
    const QByteArray saved = readFile(path).value_or(QByteArray());
    ASSERT_EQ(visible(saved), visible(cp("кот= \r\nидтиVir=шагать;\r\n")));
    LineList fresh;
    fresh.setText(saved);
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        {
            const FileReplace::InjectedFault full(FileReplace::Step::Write, 4, ENOSPC);
            EXPECT_THROW(undo ? file.undo() : file.redo(), StoreError);
            EXPECT_EQ(full.fired(), 1);
        }
        EXPECT_EQ(visible(readFile(path)), visible(saved));
        EXPECT_EQ(visible(file.lines().text()), visible(saved));
        for (const char *name : {"дом", "ДОМdesc", "кот", "идтиVir", "аист", "аистSin"})
            EXPECT_EQ(file.lines().indexOfName(cp(name)), fresh.indexOfName(cp(name))) << name;
    }
    file.undo();
    EXPECT_EQ(visible(readFile(path)), visible(kHouse));
    file.redo();
    file.redo();
    EXPECT_EQ(visible(readFile(path)),
              visible(cp("кот= \r\nидтиVir=шагать;\r\nаист= \r\nаистDesc=птица;\r\n"
                         "аистSin=журавль;\r\n")));
}

TEST_F(Journal, OpenAndNewEmptyTheJournal)
{
    openWith(kHouse);
    file.changeLoaded(deleteWord("кот"), QStringLiteral("удаление"));
    // Leaves a change to redo, so that opening the file has something to clear on that side.
    file.undo();
    ASSERT_TRUE(file.journal().canRedo());
    // Even the same path with the same bytes starts an empty journal.
    file.open(path);
    EXPECT_FALSE(file.journal().canUndo());
    EXPECT_FALSE(file.journal().canRedo());

    file.changeLoaded(deleteWord("кот"), QStringLiteral("удаление"));
    // From here on the owner works on the new dictionary, while path still names the old file.
    ASSERT_TRUE(file.createNew(dir.path(), QStringLiteral("второй")));
    EXPECT_FALSE(file.journal().canUndo());
    file.undo(); // nothing to undo in the new dictionary, and the old stays
    // The old file keeps the deletion of "кот" made before the switch; an undo that still reached
    // it would bring the line back.
    EXPECT_EQ(visible(readFile(path)),
              visible(cp("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\n")));
}

} // namespace
