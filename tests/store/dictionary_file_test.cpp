// The owner of the current dictionary file: which path is current, the lines
// loaded from it, and the rules for changing them (the lock, the refusal of
// lines of another file, the catch-up with another writer, no stale stamp
// after a save), plus creating a new dictionary.

#include "StoreTestSupport.h"
#include "store/DictLock.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using storetest::cp;
using storetest::readFile;
using storetest::writeFile;

namespace
{

// Four lines, each ended by CR LF: the word «дом» with its meaning, the word «кот» with no lists,
// and the expression «идти». Tests compare whole files with these bytes, so a changed line here
// changes most expected values below.
const QByteArray kHouse = cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\n");

// Each test gets its own folder with main.dic holding kHouse, but `file` starts with nothing open.
// A test calls open itself, and the tests of the state before any open rely on that.
class DictionaryFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal assertion, because without a folder the write below would go to some other
        // place.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("main.dic"));
        writeFile(path, kHouse);
    }

    /// Another program's "Добавить": it loads the file, changes and saves it.
    void otherProgramAdds(const char *utf8Line)
    {
        // A separate LineList does the work, so `file` is told nothing: its loaded lines and its
        // stamp stay as they were before this write. The new line lands at the end of the file.
        LineList other;
        other.loadFromFile(path);
        other.append(cp(utf8Line));
        other.saveToFile(path);
    }

    static DictionaryFile::Change deleteWord(const char *utf8)
    {
        // The converted word is moved into the closure, so the change owns its bytes and can be
        // kept in an array and run later.
        return [word = cp(utf8)](LineList &lines) { dict::deleteWord(lines, word); };
    }

    // Declared before `file`, so it is destroyed after it: the folder goes away only when the
    // dictionary file object is gone.
    QTemporaryDir dir;
    QString path;
    DictionaryFile file;
};

TEST_F(DictionaryFileTest, ChangeLoadedSavesTheLinesAndLeavesThemInStepWithTheFile)
{
    file.open(path);
    // «кот» has a word line and nothing else, so exactly one of the four lines goes and the other
    // three keep their order.
    file.changeLoaded(deleteWord("кот"));
    EXPECT_EQ(readFile(path), cp("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\n"));
    EXPECT_EQ(file.lines().text(), readFile(path));
    // catchUp answers true when it had to reread the file. False here means that the save also
    // renewed the stamp, so the program does not take its own write for another one's.
    EXPECT_FALSE(file.catchUp()) << "a save of its own left the stamp stale";
}

TEST_F(DictionaryFileTest, ChangeLoadedKeepsWhatAnotherProgramWroteMeanwhile)
{
    file.open(path);
    otherProgramAdds("новое= ");
    // The loaded lines lack «новое» at this point. Saving them as they are would erase it, so the
    // change must first reread the file: 4 lines, plus 1 added, minus 1 deleted, gives the 4
    // expected below.
    file.changeLoaded(deleteWord("кот"));
    EXPECT_EQ(readFile(path), cp("дом= \r\nдомDesc=здание;\r\nидтиVir=шагать;\r\nновое= \r\n"));
    EXPECT_EQ(file.lines().text(), readFile(path));
}

// Saving loaded lines to a path they did not come from would overwrite one dictionary with
// another. In each of these three states the change must be refused before its callback runs, with
// the lines and the files left alone.
TEST_F(DictionaryFileTest, ChangeLoadedRefusesLinesOfAnotherFile)
{
    const QString other = dir.filePath(QStringLiteral("other.dic"));
    const QByteArray otherBytes = cp("чужое= \r\n");
    struct Case {
        const char *name;
        std::function<void()> arrange;
        // The path that is current when the change is tried. It is used below only to pick out the
        // case in which other.dic exists and its bytes must be compared.
        QString target;
    };
    // The arrange steps act on the fixture through references and run after a fresh open in the
    // loop, so each case starts from kHouse loaded and in step, whatever the previous case left
    // behind.
    const Case cases[] = {
        {"after a failed open",
         [&] { EXPECT_THROW(file.open(dir.filePath(QStringLiteral("missing.dic"))), StoreError); },
         dir.filePath(QStringLiteral("missing.dic"))},
        {"path made current without a load",
         [&] {
             writeFile(other, otherBytes);
             file.path() = other;
         },
         other},
        {"lines emptied", [&] { file.clear(); }, path},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        file.open(path);
        c.arrange();
        // Taken after arrange, since one case empties the lines: the refusal must keep what was
        // there just before it, which is not kHouse in that case.
        const QByteArray lines = file.lines().text();
        bool changed = false;
        storetest::expectRefused([&] { file.changeLoaded([&](LineList &) { changed = true; }); },
                                 StoreError::Kind::NotLoaded);
        EXPECT_FALSE(changed);
        EXPECT_EQ(file.lines().text(), lines);
        EXPECT_EQ(readFile(path), kHouse);
        // After the failed open missing.dic is the current path, so a save that slipped through
        // would show up as this file.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.dic"))));
        if (c.target == other) {
            EXPECT_EQ(readFile(other), otherBytes);
        }
    }
}

// With no path at all the failure is CannotCreate and not NotLoaded. The message ends right after
// "Cannot create file " because the path put there is empty, and the callback must not have run
// although the error is that of a save.
TEST_F(DictionaryFileTest, ChangeLoadedWithNoDictionaryOpenFailsAsTheSaveWould)
{
    bool changed = false;
    try {
        file.changeLoaded([&](LineList &) { changed = true; });
        // Reached only when no exception came; without it a change that quietly succeeded would
        // skip the checks in the handler.
        ADD_FAILURE() << "no failure";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::CannotCreate);
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create file "));
    }
    EXPECT_FALSE(changed);
}

TEST_F(DictionaryFileTest, ChangeThatRefusesWritesNothingAndLeavesNoStaleLines)
{
    // A change that throws after touching the lines: the file stays, and the
    // loaded lines are reread before anything else uses them.
    const auto refusing = [](LineList &lines) {
        // The line is added before the throw on purpose: if a refused change leaked into the file
        // or the loaded lines, "half=done" would be seen there.
        lines.append("half=done");
        throw StoreError(failure::NoSuchEntry{dict::Field::Word, QStringLiteral("half")});
    };
    file.open(path);
    storetest::expectRefused([&] { file.changeLoaded(refusing); }, StoreError::Kind::NoSuchEntry);
    EXPECT_EQ(readFile(path), kHouse);
    // True although nobody else wrote: the failed change left the loaded lines altered, so they
    // count as out of step and are read again here. Without that the next save would store the
    // half-made change.
    EXPECT_TRUE(file.catchUp());
    EXPECT_EQ(file.lines().text(), kHouse);

    // The on-disk variant differs after a refusal: the loaded lines already equal the file, so the
    // catchUp below finds nothing to reread.
    storetest::expectRefused([&] { file.changeOnDisk(refusing); }, StoreError::Kind::NoSuchEntry);
    EXPECT_EQ(readFile(path), kHouse);
    EXPECT_EQ(file.lines().text(), kHouse);
    EXPECT_FALSE(file.catchUp());
}

TEST_F(DictionaryFileTest, ChangeOnDiskWorksOnTheFileAndTheLoadedLinesFollow)
{
    file.open(path);
    otherProgramAdds("новое= ");
    // Three empty lists make writeWord add the word line alone, «аист= », which goes after the
    // line the other program added.
    file.changeOnDisk([](LineList &lines) { dict::writeWord(lines, cp("аист"), {}, {}, {}); });
    const QByteArray expected =
        cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\nновое= \r\nаист= \r\n");
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(file.lines().text(), expected);
    EXPECT_FALSE(file.catchUp()) << "the save left a stale stamp behind";

    // So a delete right after needs no reload and loses nothing.
    file.changeLoaded(deleteWord("новое"));
    EXPECT_EQ(readFile(path),
              cp("дом= \r\nдомDesc=здание;\r\nкот= \r\nидтиVir=шагать;\r\nаист= \r\n"));
}

TEST_F(DictionaryFileTest, ChangesOnTheLoadedLinesFindEveryNameAsAFreshLoadDoes)
{
    // The entry dialogs change the loaded lines, whose name index a change
    // keeps (an appended line goes into it) or drops (a line taken out):
    // after each change every name is found where the file loaded anew has
    // it. The file is older than a stamp's grain when opened, so the first
    // change uses the lines as loaded; each later one reads the file back.
    {
        // The inner block closes the file before `file` opens it, so the changed time is in place
        // when the stamp is taken.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                    QFileDevice::FileModificationTime));
    }
    file.open(path);
    // Builds the name index before the first change, so that the change has an existing index to
    // keep or drop; otherwise only a freshly built one would be tested.
    file.lines().ensureIndexed();
    // Makes a change that writes a word with a meaning and no other lists. Both captures hold
    // converted copies, because the change runs later, in the loop.
    const auto word = [](const char *w, std::initializer_list<const char *> meaning) {
        return [w = cp(w), m = storetest::cpEach<dict::Items>(meaning)](LineList &lines) {
            dict::writeWord(lines, w, m, {}, {});
        };
    };
    // Lines appended, replaced and (the emptied meaning, the delete) taken out.
    const DictionaryFile::Change changes[] = {
        word("аист", {"птица"}), word("ДОМ", {"изба"}),   word("аистёнок", {"птенец"}),
        word("дом", {}),         word("сад", {"яблони"}), deleteWord("кот"),
        word("кот", {"зверь"}),
    };
    // The order matters, since each change starts from the result of the one before. For example
    // «ДОМ» with «изба» rewrites both lines of «дом» in place; then «дом» with no meaning rewrites
    // the word line and takes the Desc line out, which shifts the number of every line after it.
    for (const DictionaryFile::Change &change : changes) {
        file.changeOnDisk(change);
        // A list loaded from scratch has no earlier index to carry over, so its answers serve as
        // the reference.
        LineList fresh;
        fresh.loadFromFile(path);
        // Fatal, because line numbers from two lists can be compared only while their texts are
        // the same.
        ASSERT_EQ(file.lines().text(), fresh.text());
        // Three names beyond those in the file: one that is absent, and two written in another
        // case. Early in the run the last two are absent as well, so the answer for a missing name
        // is compared too.
        std::vector<QByteArray> names = {cp("нет такого"), cp("АИСТdesc"), cp("Сад")};
        for (qsizetype i = 0; i < fresh.count(); ++i)
            names.push_back(fresh.nameAt(i).toByteArray().toUpper());
        for (const QByteArray &name : names)
            EXPECT_EQ(file.lines().indexOfName(name), fresh.indexOfName(name))
                << storetest::visible(name);
    }
}

// The path is set without an open, so no lines are loaded for it. That alone does not stop
// changeOnDisk, which reads the file itself, so the failure is that of opening and not NotLoaded.
TEST_F(DictionaryFileTest, ChangeOnDiskOfNoFileSaysCannotOpenAndCreatesNothing)
{
    const QString missing = dir.filePath(QStringLiteral("missing.dic"));
    for (const QString &target : {QString(), missing}) {
        SCOPED_TRACE(target.toStdString());
        file.path() = target;
        bool changed = false;
        try {
            file.changeOnDisk([&](LineList &) { changed = true; });
            ADD_FAILURE() << "no failure";
        } catch (const StoreError &e) {
            // For the empty target the message ends after "Cannot open file ", with nothing in
            // place of the path.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(target));
        }
        EXPECT_FALSE(changed);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
}

TEST_F(DictionaryFileTest, HeldLockRefusesBothChangesAndWritesNothing)
{
    file.open(path);
    // Both changes below wait for a lock that is not released during the test; the short wait
    // makes each give up soon. It is declared before the lock and so outlives it.
    const DictLock::ScopedWait shortWait(50ms);
    const DictLock other(path);
    bool changed = false;
    const DictionaryFile::Change change = [&](LineList &) { changed = true; };
    storetest::expectRefused([&] { file.changeLoaded(change); }, StoreError::Kind::Locked);
    storetest::expectRefused([&] { file.changeOnDisk(change); }, StoreError::Kind::Locked);
    EXPECT_FALSE(changed);
    EXPECT_EQ(readFile(path), kHouse);
    EXPECT_EQ(file.lines().text(), kHouse);
}

TEST_F(DictionaryFileTest, CatchUpReloadsOnlyAfterAnotherWriter)
{
    // With no path the answer is a plain false, not an error, so a caller may ask before any
    // dictionary is open.
    EXPECT_FALSE(file.catchUp()) << "no dictionary open";
    file.open(path);
    EXPECT_FALSE(file.catchUp());
    otherProgramAdds("новое= ");
    EXPECT_TRUE(file.catchUp());
    EXPECT_EQ(file.lines().text(), readFile(path));
    // The reload above also took a new stamp, so one foreign write causes one reload and not one
    // at each call.
    EXPECT_FALSE(file.catchUp());

    // A file that has vanished is an error, not a reason to empty the list: catchUp throws and the
    // lines of the last good load stay, here kHouse and the added one.
    ASSERT_TRUE(QFile::remove(path));
    storetest::expectRefused([&] { file.catchUp(); }, StoreError::Kind::CannotOpen,
                             QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(file.lines().text(), kHouse + cp("новое= \r\n"));
}

// open switches the path before it reads, so after a failure the path names the missing file while
// the lines still come from main.dic. linesArePathsLines tells the two apart, and changeLoaded
// refuses in this state.
TEST_F(DictionaryFileTest, FailedOpenMakesThePathCurrentAndKeepsTheLines)
{
    file.open(path);
    const QString missing = dir.filePath(QStringLiteral("missing.dic"));
    storetest::expectRefused([&] { file.open(missing); }, StoreError::Kind::CannotOpen,
                             QStringLiteral("Cannot open file ") +
                                 QDir::toNativeSeparators(missing));
    EXPECT_EQ(file.path(), missing);
    EXPECT_EQ(file.lines().text(), kHouse);
    EXPECT_FALSE(file.linesArePathsLines());
}

// --- a new dictionary ---------------------------------------------------------

TEST_F(DictionaryFileTest, CreateNewMakesAnEmptyDictionaryCurrent)
{
    file.open(path);
    ASSERT_TRUE(file.createNew(dir.path(), QStringLiteral("слова")));
    // The name is given without an extension; createNew adds ".dic".
    const QString created = dir.filePath(QStringLiteral("слова.dic"));
    EXPECT_EQ(file.path(), created);
    // readFile gives an optional, so equality with an empty array also proves that the file
    // exists; a missing one would not compare equal.
    EXPECT_EQ(readFile(created), QByteArray());
    EXPECT_EQ(file.lines().count(), 0);
    // Creating the file must leave a current stamp as well, or the first check would reread a file
    // that this program has just made.
    EXPECT_FALSE(file.catchUp());

    // The new file is the one a change now writes.
    file.changeLoaded([](LineList &lines) { dict::writeWord(lines, "a", {}, {}, {}); });
    EXPECT_EQ(readFile(created), QByteArray("a= \r\n"));
    EXPECT_EQ(readFile(path), kHouse);
}

// «main» is taken because main.dic is already in the folder. Both names give false, unlike the
// invalid names in the tests below, which throw; the open dictionary stays current and loaded.
TEST_F(DictionaryFileTest, CreateNewDoesNothingForAnEmptyOrTakenName)
{
    file.open(path);
    for (const QString &name : {QString(), QStringLiteral("main")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(file.createNew(dir.path(), name));
        EXPECT_EQ(file.path(), path);
        EXPECT_EQ(file.lines().text(), kHouse);
        EXPECT_EQ(readFile(path), kHouse);
        EXPECT_TRUE(file.linesArePathsLines());
    }
}

TEST_F(DictionaryFileTest, CreateNewRefusesANameThatLeavesTheFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Dict")));
    // A subfolder is used so that «../вне» would still land inside the temporary folder, where the
    // last check of this test would see it.
    const QString folder = dir.filePath(QStringLiteral("Dict"));
    file.open(path);
    // Both slash directions are tried, because a backslash separates folders on Windows. An
    // absolute path is tried too: QDir::filePath returns it unchanged and ignores the folder.
    for (const char *name : {"../вне", "sub/слова", "..\\вне", "/tmp/x", ".", ".."}) {
        SCOPED_TRACE(name);
        storetest::expectRefused([&] { file.createNew(folder, QString::fromUtf8(name)); },
                                 StoreError::Kind::InvalidName);
        EXPECT_EQ(file.path(), path);
        EXPECT_TRUE(file.linesArePathsLines());
    }
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("main.dic")});
}

// A dictionary travels between systems: a name that Windows refuses, or
// takes for a device, is refused everywhere, and names close to those work.
TEST_F(DictionaryFileTest, CreateNewRefusesANameWindowsCannotHoldAndTakesItsNeighbours)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Dict")));
    const QString folder = dir.filePath(QStringLiteral("Dict"));
    file.open(path);
    struct Refused {
        QString name;
        // A piece of the reason, looked for in the message after its fixed opening.
        const char *why;
    };
    // The device check looks at the part before the first dot, without trailing spaces and in any
    // case: «aux.txt» is refused as «aux», «NUL .old» as NUL. The superscript digit in «COM¹»
    // counts like an ordinary one. For control characters the reason gives the code in decimal,
    // such as 9 for a tab.
    const Refused refused[] = {
        {QStringLiteral("CON"), "«CON» Windows оставляет за устройством"},
        {QStringLiteral("nul"), "«nul» Windows оставляет за устройством"},
        {QStringLiteral("Prn"), "устройством"},
        {QStringLiteral("aux.txt"), "«aux» Windows оставляет за устройством"},
        {QStringLiteral("NUL .old"), "устройством"},
        {QStringLiteral("COM1"), "устройством"},
        {QStringLiteral("com9"), "устройством"},
        {QStringLiteral("LPT1"), "устройством"},
        {QStringLiteral("lpt5.dic"), "устройством"},
        {QStringLiteral("COM¹"), "устройством"},
        {QStringLiteral("слова."), "кончаться точкой или пробелом"},
        {QStringLiteral("слова "), "кончаться точкой или пробелом"},
        {QStringLiteral("a<b"), "знак «<»"},
        {QStringLiteral("a>b"), "знак «>»"},
        {QStringLiteral("a:b"), "знак «:»"},
        {QStringLiteral("a\"b"), "знак «\"»"},
        {QStringLiteral("a|b"), "знак «|»"},
        {QStringLiteral("a?b"), "знак «?»"},
        {QStringLiteral("a*b"), "знак «*»"},
        {QStringLiteral("a\tb"), "управляющие символы (код 9)"},
        {QStringLiteral("a\rb"), "управляющие символы (код 13)"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "управляющие символы (код 0)"},
        {QStringLiteral("a\u007Fb"), "управляющие символы (код 127)"},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        storetest::expectRefused([&] { file.createNew(folder, c.name); },
                                 StoreError::Kind::InvalidName,
                                 QStringLiteral("Недопустимое имя словаря «%1»: ").arg(c.name));
        // The second call also shows that the first refusal left nothing behind that would change
        // the answer.
        storetest::expectRefused([&] { file.createNew(folder, c.name); }, QString::fromUtf8(c.why));
        // Never current: the next change cannot go to a name that does not exist.
        EXPECT_EQ(file.path(), path);
        EXPECT_TRUE(file.linesArePathsLines());
    }
    EXPECT_TRUE(QDir(folder).isEmpty());

    // Each name misses a rule by a little: «COM10» has two digits, «LPT» and «com» have none,
    // «nul1» has one too many, «a.con» has the device name after the dot, and « слова» has its
    // space in front and not at the end.
    for (const char *name : {"CONSOLE", "nul1", "COM10", "LPT", "com", "aux_", "con-слова", "a.con",
                             " слова", "слова.old", "COMA"}) {
        SCOPED_TRACE(name);
        // «слова.old» becomes «слова.old.dic»: the extension is added to the whole name and does
        // not replace what follows its dot.
        EXPECT_TRUE(file.createNew(folder, QString::fromUtf8(name)));
        EXPECT_TRUE(
            QFileInfo(QDir(folder).filePath(QString::fromUtf8(name) + QStringLiteral(".dic")))
                .isFile());
    }
}

// Here the name is good but the folder is not there, so the failure comes from creating the file.
// Unlike a refused name, this leaves the new path current while the old lines stay loaded, so
// linesArePathsLines must say false to keep them from being saved there.
TEST_F(DictionaryFileTest, CreateNewThatTheSystemRefusesLeavesTheNewPathCurrent)
{
    file.open(path);
    const QString folder = dir.filePath(QStringLiteral("nosuch"));
    storetest::expectRefused([&] { file.createNew(folder, QStringLiteral("слова")); },
                             StoreError::Kind::CannotCreate, QStringLiteral("Invalid filename"));
    EXPECT_EQ(file.path(), QDir(folder).filePath(QStringLiteral("слова.dic")));
    EXPECT_EQ(file.lines().text(), kHouse);
    EXPECT_FALSE(file.linesArePathsLines());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// --- two programs at once -------------------------------------------------------

TEST_F(DictionaryFileTest, TwoProgramsAddingAtOnceLoseNothingAndAreNeverRefused)
{
    constexpr int kEach = 300;
    const char *prefixes[] = {"first", "second"};
    // Real processes, not threads: the lock has to hold between programs that share nothing but
    // the folder.
    QProcess writers[2];
    for (int k = 0; k < 2; ++k) {
        writers[k].setProgram(QStringLiteral(DICT_WRITER));
        writers[k].setArguments({QStringLiteral("add"), path, QString::fromLatin1(prefixes[k]),
                                 QString::number(kEach)});
    }
    // Both are started before either is waited for; otherwise the second would begin after the
    // first had ended and they would never compete.
    for (QProcess &writer : writers)
        writer.start();
    for (int k = 0; k < 2; ++k) {
        // The limit is in milliseconds, five minutes for each writer; it only keeps a hung process
        // from blocking the run.
        ASSERT_TRUE(writers[k].waitForFinished(300000)) << prefixes[k];
        EXPECT_EQ(writers[k].exitStatus(), QProcess::NormalExit) << prefixes[k];
        EXPECT_EQ(writers[k].exitCode(), 0) << prefixes[k];
        // The "another program" refusal is what the user would have seen.
        EXPECT_EQ(writers[k].readAllStandardError(), QByteArray()) << prefixes[k];
    }

    const QByteArray after = readFile(path).value_or(QByteArray());
    // Added words go after the existing lines, so the starting four must still be the first bytes
    // of the file, in the same order.
    ASSERT_TRUE(after.startsWith(kHouse)) << "the lines that were there changed";
    LineList lines;
    lines.setText(after);
    // Each word takes three lines, its word line, its meaning and its synonyms, as it has no
    // antonyms. With 4 lines at the start this makes 4 + 2 * 300 * 3 = 1804; a lost update would
    // give fewer.
    EXPECT_EQ(lines.count(), storetest::listOf(kHouse).count() + 2 * kEach * 3);
    for (const char *prefix : prefixes) {
        for (int i = 0; i < kEach; ++i) {
            const QByteArray word = prefix + QByteArray::number(i);
            ASSERT_TRUE(dict::hasWord(lines, word)) << word.constData();
            const dict::WordEntry entry = dict::findWord(lines, word);
            EXPECT_EQ(entry.meaning, dict::Items{"meaning of " + word});
            EXPECT_EQ(entry.synonyms, dict::Items{"like " + word});
            EXPECT_TRUE(entry.antonyms.isEmpty());
        }
    }
    // The lock file must be gone once both writers have ended, or a later program would find the
    // dictionary still locked.
    EXPECT_FALSE(QFileInfo::exists(DictLock::lockPathFor(path)));
}

} // namespace

namespace
{

// The function answers with a line count only when the file has lines and none contains «=»;
// otherwise the optional is empty. The count includes a last line without a line end.
TEST(NotADictionary, AFileWithLinesButNoEqualsSignIsToldWithItsLineCount)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<qsizetype> lines;
    };
    // A piece boundary falls inside the big word list, and its «=» lies past it.
    QByteArray wordList;
    // At 14 bytes a line in UTF-8 this makes 280,000 bytes, so an «=» appended to it is found only
    // if the search goes on past the first piece read.
    for (int k = 0; k < 20000; ++k)
        wordList += "слово/AB\n";
    // Two pairs are easy to confuse. An empty file has no lines and gives no value, while CR LF
    // twice gives 2. For the texts with a NUL the length is passed, 18 and 11 bytes, because
    // QByteArray would otherwise stop at the first NUL and the «=» behind it would not reach the
    // file.
    const QList<Case> cases{
        {"a spelling word list, LF", "146270\nабажур/I\nабаз/L\n", 3},
        {"CR LF and a last line without one", "один\r\nдва\r\nтри", 3},
        {"one line", "просто текст", 1},
        {"a Windows-1251 word list", "\xE0\xE1\xE0\xE6\xF3\xF0/I\r\n\xE0\xE1\xE0\xE7/L\r\n", 2},
        {"a long word list", wordList, 20000},
        {"the same with one line of a dictionary at its end", wordList + "дом= \r\n", {}},
        {"a dictionary", "дом= \r\nдомDesc=здание;\r\n", {}},
        {"an «=» in the last line only", "а\r\nб\r\nв=\r\n", {}},
        {"an empty file", "", {}},
        {"empty lines only", "\r\n\r\n", 2},
        {"an «=» after a NUL, which the lines keep", QByteArray("текст\r\n\0a=b\r\n", 18), {}},
        {"a NUL and no «=»", QByteArray("\0текст", 11), 1},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.dic"));
        writeFile(path, c.bytes);
        EXPECT_EQ(DictionaryFile::linesWithoutDictionaryLine(path), c.lines) << c.name;
    }
    // One that cannot be read is left to the load to report.
    EXPECT_EQ(DictionaryFile::linesWithoutDictionaryLine(dir.filePath(QStringLiteral("нет.dic"))),
              std::nullopt);
}

} // namespace
