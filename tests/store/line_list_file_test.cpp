/*
 * Checks how a LineList splits bytes into lines and writes them back, through files and in memory.
 * A table of texts runs through load, text(), save, setText and reload, each compared with
 * hand-written lines. Further tests make a load or a save fail and require a StoreError with the
 * expected message; after a failed load the list must be as it was. Two randomized tests compare
 * the split with a plain splitter, and saves after edits with the lines the list reports. A line
 * may end in CR LF, a lone CR or a lone LF when read, while a save ends it with CR LF.
 */
#include "StoreTestSupport.h"
#include "store/LineList.h"
#include "store/Parallel.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <random>
#include <string>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using storetest::cp;
using storetest::linesOf;
using storetest::readFile;
using storetest::writeFile;

namespace
{

struct LoadCase {
    const char *name;
    QByteArray file;
    std::vector<QByteArray> lines;
    // Differs from file where a terminator is not CR LF or the last line has none: "a\r\nb" is
    // saved as "a\r\nb\r\n".
    QByteArray saved; // what a save writes back
};

// The length is explicit because a QByteArray made from a bare pointer ends at the first NUL. With
// n = 3 the literal "a\0b" keeps all three bytes; n must not run past the literal.
QByteArray bytes(const char *s, qsizetype n)
{
    return QByteArray(s, n);
}

QByteArray everyByteButLineEnds()
{
    QByteArray b;
    // The counter is an int: an 8-bit one would wrap from 255 to 0 and never reach 256. The result
    // has 254 bytes, NUL and "=" among them.
    for (int c = 0; c < 256; ++c)
        if (c != '\r' && c != '\n')
            b += char(c);
    return b;
}

// The rows pin down one rule: a terminator closes a line and opens none. So "\n\n" is two empty
// lines, an empty file has no lines, and "a\r\nb" still yields b. CR followed by LF is one end,
// but LF followed by CR is two, which is why "a\n\rb" has an empty line in the middle.
std::vector<LoadCase> loadCases()
{
    const QByteArray all = everyByteButLineEnds();
    return {
        {"CrLf", "a=1\r\nb=2\r\n", {"a=1", "b=2"}, "a=1\r\nb=2\r\n"},
        {"LoneCr", "a=1\rb=2\r", {"a=1", "b=2"}, "a=1\r\nb=2\r\n"},
        {"LoneLf", "a=1\nb=2\n", {"a=1", "b=2"}, "a=1\r\nb=2\r\n"},
        {"Mixed", "a\r\nb\rc\nd\r\n", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
        {"LastLineWithoutTerminator", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
        {"SingleLineWithoutTerminator", "abc= ", {"abc= "}, "abc= \r\n"},
        {"EmptyFile", "", {}, ""},
        {"OnlyCrLf", "\r\n", {""}, "\r\n"},
        {"OnlyCr", "\r", {""}, "\r\n"},
        {"OnlyLf", "\n", {""}, "\r\n"},
        {"TwoLfs", "\n\n", {"", ""}, "\r\n\r\n"},
        {"CrCrLf", "a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"LfCr", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"EmptyLinesInside", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}, "a\r\n\r\n\r\nb\r\n"},
        {"NulIsOrdinary",
         bytes("a\0b=c\0d\r\nx=\0\r\n\0", 15),
         {bytes("a\0b=c\0d", 7), bytes("x=\0", 3), bytes("\0", 1)},
         bytes("a\0b=c\0d\r\nx=\0\r\n\0\r\n", 17)},
        // Before Windows-1251 text («д=е»), which is no UTF-8, the mark is
        // just bytes of the first line.
        {"ByteOrderMarkStaysInFirstLine",
         "\xEF\xBB\xBF"
         "abc= \r\n\xE4=\xE5\r\n",
         {"\xEF\xBB\xBF"
          "abc= ",
          "\xE4=\xE5"},
         "\xEF\xBB\xBF"
         "abc= \r\n\xE4=\xE5\r\n"},
        {"EveryOtherByte", all + "\r\n" + all, {all, all}, all + "\r\n" + all + "\r\n"},
        {"Cyrillic",
         cp("дом= \r\nдомDesc=здание;жилище;\n"),
         {cp("дом= "), cp("домDesc=здание;жилище;")},
         cp("дом= \r\nдомDesc=здание;жилище;\r\n")},
    };
}

// GoogleTest finds this overload through the parameter's namespace, so it must stay beside
// LoadCase. Without it a failure would dump the bytes of the struct instead of the case's name.
void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

// GoogleTest builds a new fixture object for each row, so a row starts with an empty folder that
// is deleted with its contents when the row ends.
class LineListLoad : public testing::TestWithParam<LoadCase>
{
  protected:
    QTemporaryDir dir;
};

} // namespace

TEST_P(LineListLoad, SplitsLinesAndSavesThemWithCrLf)
{
    const LoadCase &c = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.dic"));
    const QString out = dir.filePath(QStringLiteral("out.dic"));
    writeFile(in, c.file);

    LineList list;
    list.setText("stale=line\r\nmore\r\n"); // a load replaces whatever was there
    list.loadFromFile(in);
    EXPECT_EQ(linesOf(list), c.lines);
    // text() and the saved file are held to the same bytes, so the two ways of writing a list out
    // cannot drift apart.
    EXPECT_EQ(list.text(), c.saved);

    list.saveToFile(out);
    EXPECT_EQ(readFile(out), c.saved);

    // setText splits exactly as a load does.
    LineList fromText;
    fromText.setText(c.file);
    EXPECT_EQ(linesOf(fromText), c.lines);

    // What was saved loads back to the same lines.
    LineList again;
    again.loadFromFile(out);
    EXPECT_EQ(linesOf(again), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Files, LineListLoad, testing::ValuesIn(loadCases()),
                         [](const testing::TestParamInfo<LoadCase> &info) {
                             // The string becomes part of the test's name, so it has to be unique
                             // among the rows and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(LineListFile, ByteOrderMarkBeforeWindows1251TextIsPartOfTheFirstName)
{
    LineList list;
    // The literal is broken after \xBF because a hex escape swallows every hex digit after it: the
    // a, b and c of the name would become part of the number.
    list.setText("\xEF\xBB\xBF"
                 "abc= \r\n"
                 "\xC0=x\r\n");
    ASSERT_EQ(list.count(), 2);
    // The byte \xC0 cannot occur in UTF-8, so the text counts as Windows-1251 in spite of the mark
    // in front.
    EXPECT_EQ(list.encoding(), TextEncoding::Windows1251);
    EXPECT_EQ(list.nameAt(0).toByteArray(), QByteArray("\xEF\xBB\xBF"
                                                       "abc"));
    EXPECT_EQ(list.indexOfName("abc"), -1);
    EXPECT_EQ(list.indexOfName("\xEF\xBB\xBF"
                               "ABC"),
              0);
}

TEST(LineListFile, NulInsideNameAndValueIsFoundAndKept)
{
    LineList list;
    // The 15 bytes are seven for the first line, four for the second and two for each CR LF. The
    // length must be given, or the text would end at the first NUL.
    list.setText(QByteArray("a\0b=v\0w\r\nab=x\r\n", 15));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.nameAt(0).toByteArray(), QByteArray("a\0b", 3));
    EXPECT_EQ(list.indexOfName(QByteArrayView("A\0B", 3)), 0);
    EXPECT_EQ(list.valueOf(QByteArrayView("a\0b", 3)).toByteArray(), QByteArray("v\0w", 3));
    // This would give 0 if the NUL were dropped from the first name, and the lookup of "a" below
    // would succeed if the NUL ended it.
    EXPECT_EQ(list.indexOfName("ab"), 1);
    EXPECT_EQ(list.indexOfName("a"), -1);
}

TEST(LineListFile, MissingFileFailsWithItsPathAndLeavesTheListUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("nosuch.dic"));
    LineList list;
    list.setText("abc= \r\nabcDesc=x;\r\n");
    // Lookups before the failure, so that a built index is part of what must survive.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(list.indexOfName("ABCdesc"), 1);

    try {
        list.loadFromFile(missing);
        // FAIL() returns from the test. Without it a load that threw nothing would skip the catch
        // block, and the checks of the message would never run.
        FAIL() << "loading a missing file succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(missing));
    }
    EXPECT_EQ(linesOf(list), (std::vector<QByteArray>{"abc= ", "abcDesc=x;"}));
    EXPECT_EQ(list.indexOfName("abcdesc"), 1);
    EXPECT_EQ(list.valueOf("ABC").toByteArray(), QByteArray(" "));
}

TEST(LineListFile, NotARegularFileFailsAtOnceAndLeavesTheListUnchanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *name;
        QString path;
    };
    std::vector<Case> cases{{"folder", dir.path()}};
#ifdef Q_OS_UNIX
    // A FIFO with no writer: a plain open waits for one for ever.
    const QString fifo = dir.filePath(QStringLiteral("pipe.dic"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    cases.push_back({"FIFO", fifo});
    // Endless: reading it to the end would never stop.
    cases.push_back({"device", QStringLiteral("/dev/zero")});
#elif defined(Q_OS_WIN)
    cases.push_back({"device", QStringLiteral("NUL")});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The load runs on its own thread so that one that blocks shows up as a timeout. Its
        // outcome comes back as a single string, either "loaded" or the message, " | " and the
        // line count, so the comparison below covers the error and the surviving line together.
        auto load = std::async(std::launch::async, [path = c.path] {
            LineList list;
            list.setText("a=1\r\n");
            try {
                list.loadFromFile(path);
                return std::string("loaded");
            } catch (const StoreError &e) {
                return e.message().toStdString() + " | " +
                       QString::number(list.count()).toStdString();
            }
        });
        // Ten seconds is a ceiling and not a delay: wait_for returns as soon as the load is done.
        // After a timeout, load.get() below still waits for the thread, so a blocked reader has to
        // be released first.
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the load is still waiting";
#ifdef Q_OS_UNIX
            // Give a waiting FIFO reader its writer, or the test never ends.
            QFile writer(fifo);
            (void)writer.open(QIODevice::WriteOnly);
#endif
        }
        EXPECT_EQ(
            load.get(),
            (QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(c.path)).toStdString() +
                " | 1");
    }
}

TEST(LineListFile, FileOverTheSizeLimitIsRefusedAsTooLarge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The block closes the file before the load opens it. The size is 4294967296 + 10 = 4294967306
    // bytes, 12 more than the limit of 4294967294 that the message must name.
    const QString path = dir.filePath(QStringLiteral("huge.dic"));
    {
        // Sparse: no disk space is used, and the load must not read it.
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        if (!huge.resize((qint64(1) << 32) + 10))
            GTEST_SKIP() << "the file system cannot hold a 4 GiB file";
    }
    LineList list;
    list.setText("a=1\r\n");
    try {
        list.loadFromFile(path);
        FAIL() << "a file over 4 GiB loaded";
    } catch (const StoreError &e) {
        const QString message = e.message();
        EXPECT_TRUE(message.contains(QStringLiteral("слишком велик"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
        QString digits = message;
        // With everything but digits removed, a limit written in groups, as in "4 294 967 294", is
        // found too. Digits from the path may end up beside it, hence contains() and not equality.
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        EXPECT_TRUE(digits.contains(QStringLiteral("4294967294"))) << message.toStdString();
    }
    EXPECT_EQ(list.count(), 1);
}

TEST(LineListFile, NoPathFailsToOpenAndToCreate)
{
    // With no dictionary open the path is empty; both messages end in it.
    LineList list;
    list.setText("a=1\r\n");
    try {
        list.loadFromFile(QString());
        FAIL() << "loading the empty path succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file "));
    }
    // The line survived the failed load, so the save below has something to write and fails
    // because of the path alone.
    EXPECT_EQ(list.count(), 1);
    try {
        list.saveToFile(QString());
        FAIL() << "saving to the empty path succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create file "));
    }
}

TEST(LineListFile, EmptyListSavesAnEmptyFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.dic"));
    // Old content is put there first: a save that skipped writing because the list is empty would
    // leave "old=1" behind.
    writeFile(path, "old=1\r\n");
    LineList list;
    list.saveToFile(path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(readFile(path), QByteArray());
}

TEST(LineListFile, SaveReplacesTheWholeFileAndLeavesNoTemporaryFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.dic"));
    // The old file has 5002 bytes and the new one 15, so any part of the old text that was not cut
    // off would show in the comparison.
    writeFile(path, QByteArray(5000, 'z') + "\r\n");
    LineList list;
    list.setText("a=1\nb=2");
    list.setValue("c", "3");
    list.saveToFile(path);
    EXPECT_EQ(readFile(path), QByteArray("a=1\r\nb=2\r\nc=3\r\n"));
    // Hidden entries are listed as well, since a temporary file may have a name that begins with a
    // dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("x.dic")});
}

TEST(LineListFile, SaveWorksAfterEditsAndReloadSeesThem)
{
    // Changed lines live apart from the loaded buffer; both must reach the file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.dic"));
    writeFile(path, cp("один=1\r\nдва=2\r\nтри=3\r\n"));
    LineList list;
    list.loadFromFile(path);
    list.setValue(cp("ДВА"), "22");
    list.remove(0);
    list.append(cp("без имени"));
    list.saveToFile(path);
    EXPECT_EQ(readFile(path), cp("ДВА=22\r\nтри=3\r\nбез имени\r\n"));

    LineList reloaded;
    reloaded.loadFromFile(path);
    EXPECT_EQ(reloaded.valueOf(cp("два")).toByteArray(), QByteArray("22"));
}

TEST(LineListFile, SplitsRandomTextLikeASimpleSplitter)
{
    // Line ends at every offset, runs of CR and LF, NUL and 8-bit bytes: the
    // split must not depend on where a terminator falls within the text.
    std::mt19937 rng(1251);
    const char alphabet[] = {'a', '=', '\r', '\n', '\0', char(0xFF), char(0xB8), ';'};
    // The fixed seed repeats the same texts on every run with one standard library; distributions
    // may draw differently in another.
    for (int round = 0; round < 300; ++round) {
        QByteArray text;
        const int len = std::uniform_int_distribution<int>(0, 200)(rng);
        for (int i = 0; i < len; ++i)
            text += alphabet[std::uniform_int_distribution<int>(0, int(sizeof alphabet) - 1)(rng)];

        std::vector<QByteArray> expected;
        QByteArray current;
        bool open = false; // a line has begun and not yet ended
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                expected.push_back(current);
                current.clear();
                open = false;
                // Skips the LF of a CR LF pair, so the pair ends one line. An LF followed by CR is
                // not skipped, and the CR then ends an empty line of its own.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                current += c;
                open = true;
            }
        }
        // Only a line that has begun is added at the end: "a\n" gives one line and "a\nb" gives
        // two.
        if (open)
            expected.push_back(current);

        QByteArray saved;
        for (const QByteArray &l : expected)
            saved += l + "\r\n";

        const LineList list = storetest::listOf(text);
        ASSERT_EQ(linesOf(list), expected) << "text " << storetest::visible(text);
        ASSERT_EQ(list.text(), saved);
    }
}

TEST(LineListFile, SaveAfterAnyEditsWritesTheLinesAndTheFileProvesThemSo)
{
    // A save writes runs of unchanged lines straight from the loaded bytes,
    // telling them from where the lines start and which were taken out, so
    // every mix of edits, on a list and on a copy of it, is checked against
    // the lines themselves. Texts with CR LF only take that way; others
    // measure each line. The file then holds exactly the save's bytes, and
    // a byte changed, added or missing there is told.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.dic"));
    std::mt19937 rng(1251);
    // Gives 0 to n - 1, so n must be at least 1. That is why the edits below check the count
    // before picking a line.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto lineText = [&] {
        const char alphabet[] = {'a', 'b', '=', ';', ' ', char(0xE4)};
        QByteArray line;
        for (int k = pick(6); k > 0; --k)
            line += alphabet[pick(int(sizeof alphabet))];
        return line;
    };
    // Threshold 0 splits even these short texts on two threads.
    for (const std::size_t threshold : {std::size_t(1) << 30, std::size_t(0)}) {
        parallel::ScopedThreshold threads(threshold);
        for (int round = 0; round < 200; ++round) {
            // Rounds 3, 7, 11 and so on, 50 of the 200, mix lone LF with CR LF and may leave the
            // last line open.
            const bool crlfOnly = round % 4 != 3;
            QByteArray text;
            for (int k = pick(40); k > 0; --k)
                text += lineText() + (crlfOnly ? "\r\n" : pick(2) ? "\n" : "\r\n");
            // The "x" keeps this line from being empty; empty text without a terminator would add
            // no line at all.
            if (!crlfOnly && pick(2))
                text += lineText() + "x"; // a last line without terminator
            LineList list = storetest::listOf(text);
            std::optional<LineList> copy;
            for (int e = pick(8); e > 0; --e) {
                if (!copy && pick(4) == 0)
                    copy = list; // the copy shares the arrays until one changes
                LineList &target = copy && pick(2) ? *copy : list;
                const qsizetype n = target.count();
                switch (pick(5)) {
                case 0:
                    if (n > 0)
                        target.remove(pick(int(n)));
                    break;
                case 1:
                    if (n > 0)
                        target.replace(pick(int(n)), lineText());
                    break;
                case 2:
                    // The position may equal the count, which puts the line at the end. The
                    // guarded cases above need an existing line and stop one lower.
                    target.insert(pick(int(n) + 1), lineText());
                    break;
                case 3:
                    target.append(lineText());
                    break;
                default:
                    if (n > 1) {
                        const qsizetype a = pick(int(n) - 1);
                        target.removeMany({a, a + 1});
                    }
                    break;
                }
            }
            // Both lists are saved and checked, because an edit to one after the copy was taken
            // must not show in the other.
            for (const LineList *l : {&list, copy ? &*copy : nullptr}) {
                if (!l)
                    continue;
                QByteArray expected;
                for (const QByteArray &line : linesOf(*l))
                    expected += line + "\r\n";
                l->saveToFile(path);
                ASSERT_EQ(storetest::visible(readFile(path)), storetest::visible(expected))
                    << "text " << storetest::visible(text);
                EXPECT_TRUE(l->sameAsFile(path));
                if (!expected.isEmpty()) {
                    QByteArray other = expected;
                    // Flipping the lowest bit always changes the byte and keeps the length, so
                    // sameAsFile cannot tell this file apart by size.
                    other[pick(int(other.size()))] ^= 1;
                    writeFile(path, other);
                    EXPECT_FALSE(l->sameAsFile(path));
                    writeFile(path, expected.chopped(1));
                    EXPECT_FALSE(l->sameAsFile(path));
                }
                // The surplus CR LF stands for one more empty line. This check also runs for an
                // empty list, where there is no byte to change or cut off.
                writeFile(path, expected + "\r\n");
                EXPECT_FALSE(l->sameAsFile(path));
            }
        }
        EXPECT_TRUE(storetest::tookForcedPath(threads, threshold));
    }
    // A missing file must compare as different and not throw, since an exception here would fail
    // the test.
    EXPECT_FALSE(LineList().sameAsFile(dir.filePath(QStringLiteral("missing.dic"))));
}
