// lexomir-bench: drives the real windows on a dictionary file and prints
// figures, one line each, for comparison with a yardstick run beside it.
//
//   lexomir-bench open FILE    start-up on FILE: words=N expressions=M ms=T,
//                              and the same as a multiple of the floor
//   lexomir-bench floor FILE   the floor: one thread reads FILE, splits its
//                              lines and hashes each case-folded name into
//                              an open-addressed table, as plainly as that
//                              can be written
//   lexomir-bench paint FILE   start-up as the program does it, from the moment
//                              the process started to the main window mapped,
//                              the word list's first rows drawn and the window
//                              settled, and the peak memory once the windows
//                              were made and at the end, then the floor run
//                              at once, and the times as multiples of it
//   lexomir-bench memory FILE  the memory the open holds, step by step as
//                              the main window takes them (read, split,
//                              index and lists, the head, the sort): after
//                              each, what is resident and the step's own
//                              high-water mark, and the whole open's peak
//                              as a share of the file, beside the resident
//                              memory of the application before it
//   lexomir-bench search FILE  a keystroke in the word field to the drawn
//                              selection, and its handling alone (the search
//                              and the selection's move), on FILE's words and
//                              on the worst prefixes, against one walk over
//                              the list: the p99 and the slowest key, the
//                              first key that meets a prefix in another
//                              case after an open and after an edit among
//                              them; on a UTF-8 file also names with a
//                              stress mark, typed with it and without it
//   lexomir-bench list FILE    the entries both lists show, in UTF-8
//   lexomir-bench add FILE     20 presses of "Добавить", each beside dd bs=1M
//                              conv=fsync of FILE: the first and the median
//   lexomir-bench find FILE    the search in every field, typed into the
//                              search window, for short and long texts found
//                              everywhere and nowhere: until the first
//                              results are drawn and until all are in the
//                              list, beside LC_ALL=C grep -c -i -F of each text
//   lexomir-bench undo FILE    a word deleted, the delete undone and redone,
//                              each beside dd bs=1M conv=fsync of the file
//   lexomir-bench check FILE   the dictionary check, beside LC_ALL=C sort -f
//                              and the floor
//   lexomir-bench import FILE [DICTIONARY]
//                              FILE (a CSV or TSV) read, previewed and
//                              imported (taking theirs) into an empty
//                              dictionary and into a copy of DICTIONARY,
//                              saved, beside LC_ALL=C sort -f of DICTIONARY
//                              (of FILE without it), paired round by round:
//                              min/median/max of the parts
//   lexomir-bench export FORMAT FILE
//                              the export to FORMAT (csv, tsv, stardict, mythes,
//                              dsl) of FILE's lines as the main window holds
//                              them (loaded, indexed), into a temporary
//                              folder beside FILE, beside LC_ALL=C sort -f of
//                              FILE, paired round by round: the medians
//   lexomir-bench threads FILE each store step that may take two threads,
//                              timed with one and with two, paired, 7 rounds:
//                              the medians, in ms
//
// The platform is offscreen unless QT_QPA_PLATFORM says otherwise; under
// xvfb-run, set QT_QPA_PLATFORM=xcb to measure a real X server.

#include "AddU.h"
#include "AppPaths.h"
#include "ExportFormats.h"
#include "FindU.h"
#include "LexomirApplication.h"
#include "MainU.h"
#include "ui_AddU.h"
#include "ui_FindU.h"
#include "ui_MainU.h"

#include "NameListModel.h"
#include "SpellFields.h"
#include "Speller.h"
#include "store/Codec.h"
#include "store/Cp1251.h"
#include "store/DictCheck.h"
#include "store/DictSnapshot.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/FullTextSearch.h"
#include "store/LineList.h"
#include "store/NameList.h"
#include "store/Parallel.h"
#include "store/SafeFile.h"
#include "store/import/Import.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

namespace
{

int usage()
{
    std::fprintf(
        stderr, "usage: lexomir-bench "
                "open|paint|floor|memory|search|list|add|show|undo|threads|find|check|spell|import|"
                "convert FILE\n"
                "       lexomir-bench export FORMAT FILE\n");
    return 2;
}

template <class T> T percentile(std::vector<T> values, double p)
{
    if (values.empty())
        return T{};
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Milliseconds since this process was started (by fork), not since main():
// loading the libraries and the platform's start-up are part of the wait.
// The kernel keeps the start in clock ticks (10 ms), so a figure may read up
// to one tick long. Elsewhere than Linux, the count starts at main().
class SinceProcessStart
{
  public:
    SinceProcessStart()
    {
        timer_.start();
#ifdef __linux__
        QFile stat(QStringLiteral("/proc/self/stat"));
        timespec now{};
        if (stat.open(QIODevice::ReadOnly) && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            // The command name may hold spaces; the fields after it may not.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            // starttime is field 22 of the file, the 20th after the name.
            bool ok = false;
            const double ticks = fields.value(19).toDouble(&ok);
            if (ok) {
                const double started = 1000.0 * ticks / double(sysconf(_SC_CLK_TCK));
                atConstruction_ = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - started;
            }
        }
#endif
    }
    double ms() const
    {
        return atConstruction_ + double(timer_.nsecsElapsed()) / 1e6;
    }

  private:
    QElapsedTimer timer_;
    double atConstruction_ = 0;
};

// Microseconds of processor time this thread has used. On a shared machine a
// keystroke's wall time may include another process's turn on the core; its
// own work does not.
double threadMicroseconds()
{
#ifdef __linux__
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
#else
    static QElapsedTimer wall;
    if (!wall.isValid())
        wall.start();
    return double(wall.nsecsElapsed()) / 1e3;
#endif
}

// The program's own application object, which also tells when a watched
// widget has finished handling a paint event.
class BenchApplication : public LexomirApplication
{
  public:
    using LexomirApplication::LexomirApplication;

    QWidget *watched = nullptr;
    std::function<void(const QPaintEvent &)> painted;
    // The main window, and what to do when the platform first says that its
    // native window is on the screen (mapped, on an X server).
    QWidget *watchedTop = nullptr;
    std::function<void()> exposed;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && exposed && watchedTop &&
            receiver == watchedTop->windowHandle() && watchedTop->windowHandle()->isExposed())
            std::exchange(exposed, nullptr)();
        const bool result = LexomirApplication::notify(receiver, event);
        if (receiver == watched && event->type() == QEvent::Paint && painted)
            painted(*static_cast<QPaintEvent *>(event));
        return result;
    }
};

BenchApplication *benchApp()
{
    return static_cast<BenchApplication *>(QCoreApplication::instance());
}

double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The resident memory now, in MB (VmRSS).
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts the high-water mark afresh from what is resident now, so that the
// next step's own peak can be read; false where the system cannot.
bool restartPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The floor: the least that a program showing the file's names must do, on
// one thread and written as plainly as possible. It reads the file, splits
// it into lines and puts each line's case-folded name into an open-addressed
// table of line numbers, comparing names on a collision. Milliseconds from
// the process's start (as paint_ms counts) to the table filled, and of the
// work alone (as open's ms counts). Names fold by the Windows-1251 table,
// byte by byte, whatever the file's encoding.
struct Floor {
    double sinceStartMs = -1;
    double workMs = -1;
    std::size_t lines = 0;
    std::size_t distinct = 0;
};

Floor runFloor(const char *path, const SinceProcessStart &clock)
{
    Floor out;
    QElapsedTimer timer;
    timer.start();
    std::FILE *in = std::fopen(path, "rb");
    if (!in)
        return out;
    std::vector<char> bytes;
    if (std::fseek(in, 0, SEEK_END) == 0) {
        bytes.resize(std::size_t(std::max(0L, std::ftell(in))));
        std::rewind(in);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    }
    std::fclose(in);

    struct Name {
        std::size_t start;
        std::size_t length;
    };
    std::vector<Name> names;
    const char *const base = bytes.data();
    const char *const limit = base + bytes.size();
    for (const char *p = base; p < limit;) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(limit - p)));
        const char *end = lf ? lf : limit;
        // A lone CR ends a line too.
        if (const void *cr = std::memchr(p, '\r', std::size_t(end - p)))
            end = static_cast<const char *>(cr);
        ++out.lines;
        if (const void *eq = std::memchr(p, '=', std::size_t(end - p)))
            names.push_back(
                Name{std::size_t(p - base), std::size_t(static_cast<const char *>(eq) - p)});
        p = end + 1;
        if (end < limit && *end == '\r' && p < limit && *p == '\n')
            ++p;
    }

    const auto &fold = cp1251::foldTable();
    std::size_t tableSize = 16;
    while (tableSize < 2 * names.size())
        tableSize *= 2;
    std::vector<std::uint32_t> table(tableSize, std::numeric_limits<std::uint32_t>::max());
    for (std::size_t k = 0; k < names.size(); ++k) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(base + names[k].start);
        std::uint64_t h = 14695981039346656037ULL;
        for (std::size_t i = 0; i < names[k].length; ++i)
            h = (h ^ fold[p[i]]) * 1099511628211ULL;
        for (std::size_t slot = h & (tableSize - 1);; slot = (slot + 1) & (tableSize - 1)) {
            if (table[slot] == std::numeric_limits<std::uint32_t>::max()) {
                table[slot] = std::uint32_t(k);
                ++out.distinct;
                break;
            }
            const Name &other = names[table[slot]];
            if (other.length != names[k].length)
                continue;
            const unsigned char *q = reinterpret_cast<const unsigned char *>(base + other.start);
            std::size_t i = 0;
            while (i < names[k].length && fold[p[i]] == fold[q[i]])
                ++i;
            if (i == names[k].length)
                break;
        }
    }
    out.workMs = double(timer.nsecsElapsed()) / 1e6;
    out.sinceStartMs = clock.ms();
    return out;
}

int benchFloor(const char *path, const SinceProcessStart &clock)
{
    const Floor floor = runFloor(path, clock);
    if (floor.workMs < 0) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    std::printf("floor_ms=%.1f work_ms=%.1f lines=%zu names=%zu\n", floor.sinceStartMs,
                floor.workMs, floor.lines, floor.distinct);
    return 0;
}

// The floor as a process of its own, run at once after what it is set
// beside, so that both meet the same machine: its floor_ms (from its start)
// and work_ms; both -1 when it could not run.
std::pair<double, double> floorBeside(const QString &file)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("floor"), file});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return {-1, -1};
    double since = -1;
    double work = -1;
    for (const QByteArray &field : process.readAllStandardOutput().trimmed().split(' ')) {
        if (field.startsWith("floor_ms="))
            since = field.mid(9).toDouble();
        else if (field.startsWith("work_ms="))
            work = field.mid(8).toDouble();
    }
    return {since, work};
}

double per(double value, double yardstick)
{
    return yardstick > 0 ? value / yardstick : 0.0;
}

// The file is the remembered dictionary, as after the user last closed the
// program with it open.
void rememberDictionary(const QString &file, const QString &settingsDir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue(QStringLiteral("LastDict"), file);
}

// Start-up of the main window alone: creating it loads the dictionary and
// fills both lists.
std::unique_ptr<TMain> openMain(const QString &file, const QString &settingsDir, qint64 *ms)
{
    rememberDictionary(file, settingsDir);
    QElapsedTimer timer;
    timer.start();
    auto main = std::make_unique<TMain>();
    if (ms)
        *ms = timer.elapsed();
    return main;
}

int benchOpen(const QString &file, const QString &settingsDir)
{
    qint64 ms = 0;
    auto main = openMain(file, settingsDir, &ms);
    const int words = main->wordListModel()->rowCount();
    const int expressions = main->virListModel()->rowCount();
    main.reset();
    const auto [floorMs, floorWorkMs] = floorBeside(file);
    std::printf("words=%d expressions=%d ms=%lld floor_work_ms=%.1f open_per_floor=%.3f\n", words,
                expressions, static_cast<long long>(ms), floorWorkMs, per(double(ms), floorWorkMs));
    return 0;
}

// What the user waits for: from the process's start to the word list drawn
// with its first rows, through the same windows main() creates.
int benchPaint(const QString &file, const QString &settingsDir, const SinceProcessStart &clock,
               double mainMs)
{
    rememberDictionary(file, settingsDir);
    appPaths::prepareDictDir();
    auto windows = std::make_unique<ProgramWindows>();
    const double windowsMs = clock.ms();
    // The peak while the windows were made: the load, the index, the lists.
    const double windowsPeakMb = peakMegabytes();
    QListView *list = windows->main.ui->WordList;
    const bool empty = windows->main.wordListModel()->rowCount() == 0;
    double paintMs = -1;
    BenchApplication *app = benchApp();
    app->watched = list->viewport();
    app->painted = [&](const QPaintEvent &event) {
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        if (paintMs >= 0 ||
            (!empty && !(top.isValid() && event.region().intersects(list->visualRect(top)))))
            return;
        paintMs = clock.ms();
        // Not at once: what the program left for after the first frame runs
        // first, and counts in the peak memory.
        QTimer::singleShot(0, app, &QCoreApplication::quit);
    };
    double mappedMs = -1;
    app->watchedTop = &windows->main;
    app->exposed = [&] { mappedMs = clock.ms(); };
    windows->main.show();
    // A platform that never paints must not hang the bench.
    QTimer::singleShot(60000, app, &QCoreApplication::quit);
    app->exec();
    app->painted = nullptr;
    app->exposed = nullptr;
    if (paintMs < 0) {
        std::fprintf(stderr, "the word list was never painted\n");
        return 1;
    }
    // The window answers the user again from here.
    windows->main.wordListModel()->names();
    const double settledMs = clock.ms();
    const double peakMb = peakMegabytes();
    const double fileMb = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    const int words = windows->main.wordListModel()->rowCount();
    const int expressions = windows->main.virListModel()->rowCount();
    // The floor at once, with this process's memory given back first, as
    // the program's would be once it had ended.
    windows.reset();
    platform::releaseFreedMemory();
    const double floorMs = floorBeside(file).first;
    std::printf("platform=%s words=%d expressions=%d main_ms=%.0f windows_ms=%.0f mapped_ms=%.0f "
                "paint_ms=%.0f settled_ms=%.0f windows_peak_mb=%.0f peak_mb=%.0f file_mb=%.0f "
                "peak_per_file=%.3f floor_ms=%.0f paint_per_floor=%.3f settled_per_floor=%.3f\n",
                qPrintable(QGuiApplication::platformName()), words, expressions, mainMs, windowsMs,
                mappedMs, paintMs, settledMs, windowsPeakMb, peakMb, fileMb,
                fileMb > 0 ? peakMb / fileMb : 0.0, floorMs, per(paintMs, floorMs),
                per(settledMs, floorMs));
    return 0;
}

// Where the open's memory goes: the steps the main window takes to show
// FILE, in its order (DictionaryFile::load, then fillLists and the word
// list's model), each followed by what is then resident and by its own
// high-water mark. The peak of the whole open is the highest of those.
int benchMemory(const QString &file)
{
    const double fileMb = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    const double appMb = residentMegabytes();
    const bool perStep = restartPeak();
    double peakMb = appMb;
    auto step = [&](const char *name) {
        const double rss = residentMegabytes();
        const double peak = peakMegabytes();
        peakMb = std::max(peakMb, peak);
        std::printf("step=%s resident_mb=%.1f step_peak_mb=%.1f step_peak_per_file=%.3f\n", name,
                    rss, peak, fileMb > 0 ? peak / fileMb : 0.0);
        std::fflush(stdout);
        restartPeak();
    };
    LineList lines;
    {
        QByteArray bytes = readWholeFile(file, std::numeric_limits<std::uint32_t>::max() - 1);
        step("read");
        lines.setText(bytes);
    }
    platform::releaseFreedMemory();
    step("split");
    NameList::Both lists = NameList::wordsAndExpressions(lines, NameList::Order::InFileOrder);
    step("index_and_lists");
    const NameList head = lists.words.sortedHead(256);
    step("head");
    lists.words.sortInPlace();
    step("sort");
    std::printf("file_mb=%.1f app_mb=%.1f peak_mb=%.1f peak_per_file=%.3f words=%lld "
                "expressions=%lld%s\n",
                fileMb, appMb, peakMb, fileMb > 0 ? peakMb / fileMb : 0.0,
                static_cast<long long>(lists.words.count()),
                static_cast<long long>(lists.expressions.count()),
                perStep ? "" : " step_peaks=cumulative");
    return 0;
}

// A dictionary of \a count words, one letter starting every other one, so that
// a one-letter prefix selects a run of half the list.
QString writeSkewedDictionary(const QString &folder, qsizetype count, TextEncoding encoding)
{
    const QString path = folder + QStringLiteral("/skewed.dic");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    // In the encoding of the dictionary measured, so that its own code path
    // is the one the keys meet.
    const QString letters = QStringLiteral("абвгдежзиклмнпрстуфхцчшэюя");
    std::vector<QByteArray> encoded;
    for (const QChar letter : letters)
        encoded.push_back(codec::fromUnicodeOrThrow(encoding, QString(letter)));
    const QByteArray heavy = codec::fromUnicodeOrThrow(encoding, QStringLiteral("о"));
    const auto size = qsizetype(encoded.size());
    QByteArray chunk;
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray word = i % 2 ? heavy : encoded[std::size_t((i / 2) % size)];
        for (qsizetype n = i / 2 + 1; n > 0; n /= size)
            word += encoded[std::size_t(n % size)];
        chunk += word + "= \r\n";
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    return out.error() == QFileDevice::NoError ? path : QString();
}

// One key typed into the word field, until the list has drawn what it selected.
class Typist
{
  public:
    explicit Typist(TMain &main) : main_(main), list_(main.ui->WordList)
    {
        benchApp()->watched = list_->viewport();
        benchApp()->painted = [this](const QPaintEvent &) { painted_ = true; };
    }
    ~Typist() { benchApp()->painted = nullptr; }

    void clear()
    {
        main_.ui->WordEdit->clear();
        settle();
    }

    struct Keystroke {
        double wallUs;
        double cpuUs;
        // The key's own handling, the search and the selection's move,
        // without the frame that draws it.
        double handledCpuUs;
    };

    /// From the key press to the drawn selection.
    Keystroke type(QChar ch)
    {
        QLineEdit *edit = main_.ui->WordEdit;
        const auto key = Qt::Key(ch.toUpper().unicode());
        QElapsedTimer timer;
        const double cpu = threadMicroseconds();
        timer.start();
        painted_ = false;
        const QModelIndex before = list_->currentIndex();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
        const double handled = threadMicroseconds() - cpu;
        // A selection that did not move needs no drawing; one that did is
        // waited for.
        QApplication::processEvents();
        while (list_->currentIndex() != before && !painted_ && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return {double(timer.nsecsElapsed()) / 1000.0, threadMicroseconds() - cpu, handled};
    }

  private:
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TMain &main_;
    QListView *list_;
    bool painted_ = false;
};

// The yardstick: one pass over every entry, comparing each with a prefix that
// no entry begins with, so that the pass runs to the end. Processor time, as
// the keystrokes are judged by.
double walkMicroseconds(const NameList &names)
{
    std::vector<double> walks;
    for (int n = 0; n < 5; ++n) {
        const QByteArray prefix("\x01\x02");
        const double start = threadMicroseconds();
        qsizetype hits = 0;
        for (qsizetype i = 0; i < names.count(); ++i)
            hits += names.at(i).startsWith(prefix) ? 1 : 0;
        walks.push_back(threadMicroseconds() - start + double(hits));
    }
    return percentile(walks, 0.5);
}

void reportKeystrokes(const char *what, const std::vector<Typist::Keystroke> &keys, double walk)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> handled;
    for (const Typist::Keystroke &key : keys) {
        wall.push_back(key.wallUs);
        cpu.push_back(key.cpuUs);
        handled.push_back(key.handledCpuUs);
    }
    const double p99 = percentile(cpu, 0.99);
    const double most = percentile(cpu, 1.0);
    const double handledP99 = percentile(handled, 0.99);
    std::printf("%s: keys=%zu cpu_us_p50=%.1f cpu_us_p99=%.1f cpu_us_max=%.1f walk_us=%.1f "
                "p99_per_walk=%.3f%s max_per_walk=%.3f%s handled_us_p99=%.1f "
                "handled_p99_per_walk=%.4f%s wall_us_p50=%.1f wall_us_p99=%.1f wall_us_max=%.1f\n",
                what, keys.size(), percentile(cpu, 0.50), p99, most, walk, per(p99, walk),
                p99 * 20 <= walk ? "" : " (over 1/20)", per(most, walk),
                most * 20 <= walk ? "" : " (over 1/20)", handledP99, per(handledP99, walk),
                handledP99 * 100 <= walk ? "" : " (over 1/100)", percentile(wall, 0.50),
                percentile(wall, 0.99), percentile(wall, 1.0));
}

// The same one-letter prefix typed into an empty field again and again.
std::vector<Typist::Keystroke> typeRepeatedly(Typist &typist, QChar letter, int times)
{
    std::vector<Typist::Keystroke> out;
    for (int n = 0; n < times; ++n) {
        typist.clear();
        out.push_back(typist.type(letter));
    }
    return out;
}

// The first letter that starts the most entries, as it stands in the list.
QChar commonestFirstLetter(const NameList &names)
{
    std::vector<qsizetype> counts(0x10000);
    for (qsizetype i = 0; i < names.count(); ++i) {
        const QByteArrayView name = names.at(i);
        if (name.isEmpty())
            continue;
        // A UTF-8 letter takes up to four bytes; the code page's, one.
        const QString first =
            codec::toUnicode(names.encoding(), name.first(std::min<qsizetype>(name.size(), 4)));
        if (!first.isEmpty())
            ++counts[first.at(0).unicode()];
    }
    const auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
    return QChar(char16_t(most));
}

// The keys of random names that hold a stress mark, typed as they stand
// (the mark among the keys) and again without their marks, which must meet
// the same entries: both kinds of prefix a user of a UTF-8 dictionary types.
struct StressKeys {
    std::vector<Typist::Keystroke> stressed;
    std::vector<Typist::Keystroke> unstressed;
};
StressKeys typeStressedNames(Typist &typist, const NameList &names, std::mt19937 &rng)
{
    StressKeys out;
    std::uniform_int_distribution<qsizetype> pick(0, names.count() - 1);
    int words = 0;
    for (int tries = 0; words < 150 && tries < 200000; ++tries) {
        const QString word = codec::toUnicode(names.encoding(), names.at(pick(rng)));
        if (!word.contains(QChar(0x0301)) && !word.contains(QChar(0x0300)))
            continue;
        ++words;
        typist.clear();
        for (const QChar ch : word)
            out.stressed.push_back(typist.type(ch));
        QString plain = word;
        plain.remove(QChar(0x0301)).remove(QChar(0x0300));
        typist.clear();
        for (const QChar ch : plain)
            out.unstressed.push_back(typist.type(ch));
    }
    return out;
}

int benchSearch(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    main->show();
    QApplication::processEvents();
    const NameList &names = main->wordListModel()->names();
    if (names.count() == 0) {
        std::fprintf(stderr, "no words in %s\n", qPrintable(file));
        return 1;
    }
    const double walk = walkMicroseconds(names);
    {
        Typist typist(*main);
        std::mt19937 rng(20261215);
        std::uniform_int_distribution<qsizetype> pick(0, names.count() - 1);
        std::vector<Typist::Keystroke> keystrokes;
        for (int n = 0; n < 300; ++n) {
            const QString word = codec::toUnicode(names.encoding(), names.at(pick(rng)));
            typist.clear();
            for (const QChar ch : word)
                keystrokes.push_back(typist.type(ch));
        }
        reportKeystrokes("words", keystrokes, walk);

        // A capital where the list holds only lower-case words of that letter:
        // no entry matches letter for letter.
        const QChar letter = commonestFirstLetter(names);
        reportKeystrokes("capital", typeRepeatedly(typist, letter.toUpper(), 200), walk);

        if (names.encoding() == TextEncoding::Utf8) {
            const StressKeys stress = typeStressedNames(typist, names, rng);
            if (!stress.stressed.empty()) {
                reportKeystrokes("stressed", stress.stressed, walk);
                reportKeystrokes("unstressed", stress.unstressed, walk);
            }
        }
    }

    // One letter starts half the words.
    QTemporaryDir folder;
    const QString skewed = writeSkewedDictionary(folder.path(), names.count(), names.encoding());
    main.reset();
    if (skewed.isEmpty()) {
        std::fprintf(stderr, "cannot write a dictionary in %s\n", qPrintable(folder.path()));
        return 1;
    }
    main = openMain(skewed, settingsDir, nullptr);
    main->show();
    QApplication::processEvents();
    const double skewedWalk = walkMicroseconds(main->wordListModel()->names());
    const int skewedWords = main->wordListModel()->rowCount();
    {
        Typist typist(*main);
        reportKeystrokes("half_lower", typeRepeatedly(typist, QChar(u'о'), 200), skewedWalk);
        // The first of these keys is the first prefix in another case since
        // the open.
        reportKeystrokes("half_capital", typeRepeatedly(typist, QChar(u'О'), 200), skewedWalk);
    }
    // An edit rebuilds the lists: the first such prefix after it again.
    {
        TAdd add(main->session());
        add.ui->WordEdit1->setText(QStringLiteral("замерслово"));
        add.ui->DescMemo1->setPlainText(QStringLiteral("слово для замера"));
        add.ui->AddBtn->click();
    }
    // As the main window does when the dialog closes.
    main->refreshLists();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The window answers the user again once its list is sorted.
    const double editedWalk = walkMicroseconds(main->wordListModel()->names());
    if (main->wordListModel()->rowCount() != skewedWords + 1)
        std::fprintf(stderr, "the word list did not take in the word added\n");
    Typist typist(*main);
    reportKeystrokes("half_capital_after_edit", typeRepeatedly(typist, QChar(u'О'), 50),
                     editedWalk);
    return 0;
}

int benchList(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    auto dump = [&out](const QAbstractItemModel *model) {
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row, 0)).toString() << '\n';
    };
    out << "[words]\n";
    dump(main->ui->WordList->model());
    out << "[expressions]\n";
    dump(main->ui->VirList->model());
    out.flush();
    return 0;
}

double yardstickMs(const QString &program, const QStringList &args, const QString &output = {},
                   const QString &locale = QStringLiteral("C"));

// Each press beside dd of the file to a file in its folder, bs=1M with a
// sync at the end: one read and one durable write of the file, the least a
// save of it can cost. The first press may use the lines the window loaded,
// the file being older than a stamp can be fooled by; the presses after it
// come within two seconds of the last save, so each reads the file again.
int benchAdd(const QString &file, const QString &settingsDir)
{
    // A copy just made is still being written out to the disk, which would
    // slow the first press and its dd: out first. And the load's stamp must
    // come after the file's time's grain has passed, as it does for a
    // dictionary the user has not just written.
    yardstickMs(QStringLiteral("sync"), {}, QString());
    const QDateTime written = QFileInfo(file).lastModified();
    while (written.isValid() && written.msecsTo(QDateTime::currentDateTime()) < 2500)
        QThread::msleep(100);
    auto main = openMain(file, settingsDir, nullptr);
    TAdd add(main->session());
    const QString ddOut = QFileInfo(file).absolutePath() + QStringLiteral("/lexomir-bench-dd.tmp");
    const QStringList ddArgs = {QStringLiteral("if=") + file, QStringLiteral("of=") + ddOut,
                                QStringLiteral("bs=1M"), QStringLiteral("conv=fsync")};
    std::vector<double> times, dd, ratios;
    QElapsedTimer timer;
    for (int n = 0; n < 20; ++n) {
        add.ui->WordEdit1->setText(QStringLiteral("замерслово%1").arg(n));
        add.ui->DescMemo1->setPlainText(QStringLiteral("слово для замера\nвторая строка"));
        add.ui->SinMemo->setPlainText(QStringLiteral("синоним"));
        add.ui->AntMemo->setPlainText(QString());
        timer.start();
        add.ui->AddBtn->click();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        dd.push_back(yardstickMs(QStringLiteral("dd"), ddArgs, QString()));
        ratios.push_back(dd.back() > 0 ? times.back() / dd.back() : 0.0);
        std::printf("add n=%d add_ms=%.1f dd_ms=%.1f ratio=%.2f\n", n, times.back(), dd.back(),
                    ratios.back());
        std::fflush(stdout);
    }
    QFile::remove(ddOut);
    std::printf("add_ms_first=%.1f dd_ms_first=%.1f ratio_first=%.2f\n", times.front(), dd.front(),
                ratios.front());
    std::printf("add_ms_p50=%.1f dd_ms_p50=%.1f ratio_p50=%.2f\n", percentile(times, 0.50),
                percentile(dd, 0.50), percentile(ratios, 0.50));
    return 0;
}

// Spelling in the word dialog's meaning field: a meaning of 2,000 words made
// from the dictionary's own meanings, checked with the languages the
// dictionary checks with (Russian and English by default), once they are
// loaded. "first" is the first check of every word; "keystroke" is a letter
// typed at its end, which checks the whole paragraph again. The yardstick is
// the same text set into the same field with no highlighter.
int benchSpell(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    QStringList words;
    const QRegularExpression letters(QStringLiteral("[\\p{L}\\p{M}]+"));
    const int rows = main->wordListModel()->rowCount();
    for (int row = 0; row < rows && words.size() < 2000; ++row) {
        const QString word = entries::nameAt(main->wordListModel()->names(), row);
        const std::optional<entries::Shown> shown =
            entries::storedWord(main->session().lines(), word);
        if (!shown)
            continue;
        for (const QString &item : shown->fields.front()) {
            for (auto it = letters.globalMatch(item); it.hasNext() && words.size() < 2000;)
                words += it.next().captured();
        }
    }
    if (words.isEmpty()) {
        std::fprintf(stderr, "%s holds no meanings to check\n", qPrintable(file));
        return 1;
    }
    while (words.size() < 2000)
        words += words.mid(0, 2000 - words.size());
    const QString meaning = words.join(QLatin1Char(' '));

    TAdd add(main->session());
    QElapsedTimer timer;
    timer.start();
    add.show();
    spell::Speller &speller = spell::Speller::shared();
    while (!speller.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    QPlainTextEdit *field = add.ui->DescMemo1;
    timer.start();
    field->setPlainText(meaning);
    const double firstMs = double(timer.nsecsElapsed()) / 1e6;
    std::vector<double> keys;
    for (int n = 0; n < 20; ++n) {
        QTextCursor end(field->document());
        end.movePosition(QTextCursor::End);
        timer.start();
        end.insertText(QStringLiteral("а"));
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const int underlined = int(spell::underlinedWords(*field->document()).size());

    QPlainTextEdit plain;
    timer.start();
    plain.setPlainText(meaning);
    const double plainMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("words=%lld languages=%s underlined=%d load_ms=%.1f first_ms=%.2f "
                "keystroke_ms_p50=%.2f keystroke_ms_max=%.2f plain_set_ms=%.2f\n",
                static_cast<long long>(words.size()), qPrintable(speller.languages().join(u',')),
                underlined, loadMs, firstMs, percentile(keys, 0.5),
                *std::max_element(keys.begin(), keys.end()), plainMs);
    return 0;
}

// Showing a word with synonyms or antonyms, as Enter in the word field does,
// and apart from it the part spent deciding which items are links: each
// item's name looked up in the index.
int benchShow(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    const LineList &lines = main->DictLines;
    // Words with lists, spread over the file.
    std::vector<QByteArray> words;
    const qsizetype step = std::max<qsizetype>(1, lines.count() / 4000);
    for (qsizetype i = 0; i < lines.count() && words.size() < 300; i += step) {
        const QByteArrayView name = lines.nameAt(i);
        if (name.endsWith(dict::kSin) || name.endsWith(dict::kAnt)) {
            const QByteArray word = name.chopped(3).toByteArray();
            if (dict::hasWord(lines, word))
                words.push_back(word);
        }
    }
    std::vector<double> show;
    std::vector<double> links;
    std::size_t items = 0;
    std::size_t linked = 0;
    QElapsedTimer timer;
    for (const QByteArray &word : words) {
        main->ui->WordEdit->setText(cp1251::toUnicode(word));
        timer.start();
        main->WordListClick();
        show.push_back(double(timer.nsecsElapsed()) / 1e3);
        const dict::WordEntry entry = dict::findWord(lines, word);
        timer.start();
        for (const dict::Items *list : {&entry.synonyms, &entry.antonyms}) {
            for (const QByteArray &item : *list) {
                ++items;
                if (dict::hasWord(lines, item) && lines.indexOfName(item) >= 0)
                    ++linked;
            }
        }
        links.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    std::printf("words=%zu items=%zu links=%zu show_us_p50=%.1f links_us_p50=%.1f\n", words.size(),
                items, linked, percentile(show, 0.5), percentile(links, 0.5));
    return 0;
}

// A word deleted, the delete undone and redone, on a copy of the file, as
// Удалить слово, Отменить and Вернуть do it (without the lists' rebuild,
// which every change shares), each followed at once by dd of the copy to a
// file beside it, bs=1M with a sync at the end: one read and one durable
// write of the file, the least a save of it can cost. The copy lives beside
// the settings.
int benchUndo(const QString &file, const QString &settingsDir)
{
    const QString copy = QDir(settingsDir).filePath(QStringLiteral("undo.dic"));
    if (!QFile::copy(file, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(file));
        return 1;
    }
    // The copy out to the disk first, or its write-back would slow the first
    // steps and their dd.
    yardstickMs(QStringLiteral("sync"), {}, QString());
    const QString ddOut = QDir(settingsDir).filePath(QStringLiteral("dd.tmp"));
    const QStringList ddArgs = {QStringLiteral("if=") + copy, QStringLiteral("of=") + ddOut,
                                QStringLiteral("bs=1M"), QStringLiteral("conv=fsync")};
    DictionaryFile dictionary;
    dictionary.open(copy);
    const NameList words = NameList::words(dictionary.lines(), NameList::Order::InFileOrder);
    // A first dd, untimed, so that every timed one replaces a file as the
    // saves do.
    yardstickMs(QStringLiteral("dd"), ddArgs, QString());
    std::vector<double> change[3], dd[3], ratio[3];
    QElapsedTimer timer;
    const auto step = [&](int which, const std::function<void()> &run) {
        timer.start();
        run();
        change[which].push_back(double(timer.nsecsElapsed()) / 1e6);
        dd[which].push_back(yardstickMs(QStringLiteral("dd"), ddArgs, QString()));
        ratio[which].push_back(per(change[which].back(), dd[which].back()));
    };
    const qsizetype stride = std::max<qsizetype>(1, words.count() / 10);
    for (qsizetype row = 0; row < words.count() && change[0].size() < 10; row += stride) {
        const QByteArray word = words.at(row).toByteArray();
        step(0, [&] {
            dictionary.changeLoaded([&](LineList &lines) { dict::deleteWord(lines, word); });
        });
        step(1, [&] { dictionary.undo(); });
        step(2, [&] { dictionary.redo(); });
        std::printf("undo n=%zu delete_ms=%.1f undo_ms=%.1f redo_ms=%.1f dd_ms=%.1f/%.1f/%.1f\n",
                    change[0].size() - 1, change[0].back(), change[1].back(), change[2].back(),
                    dd[0].back(), dd[1].back(), dd[2].back());
        std::fflush(stdout);
    }
    QFile::remove(ddOut);
    std::printf("delete_ms_p50=%.1f undo_ms_p50=%.1f redo_ms_p50=%.1f dd_ms_p50=%.1f "
                "delete_per_dd=%.2f undo_per_dd=%.2f redo_per_dd=%.2f\n",
                percentile(change[0], 0.5), percentile(change[1], 0.5), percentile(change[2], 0.5),
                percentile(dd[0], 0.5), percentile(ratio[0], 0.5), percentile(ratio[1], 0.5),
                percentile(ratio[2], 0.5));
    return 0;
}

// Whether each step's second thread pays for itself on this machine: the
// same step on the same lines, once on one thread and once on two, in
// alternating order so that a busy moment does not favour either.
int benchThreads(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return 1;
    }
    const QByteArray bytes = in.readAll();
    struct Step {
        const char *name;
        std::vector<double> ms[2]; // one thread, two threads
    };
    Step steps[] = {{"split", {}},       {"index_and_words", {}},
                    {"expressions", {}}, {"copy_words", {}},
                    {"sort", {}},        {"read", {}}};
    constexpr int kRounds = 7;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int two = (round + k) % 2;
            const parallel::ScopedThreshold threads(two ? 0
                                                        : std::numeric_limits<std::size_t>::max());
            QElapsedTimer timer;
            const auto lap = [&](Step &step) {
                step.ms[two].push_back(double(timer.nsecsElapsed()) / 1e6);
                timer.start();
            };
            LineList lines;
            timer.start();
            lines.setText(bytes);
            lap(steps[0]);
            dict::entryLines(lines, dict::Lists::Words);
            lap(steps[1]);
            dict::entryLines(lines, dict::Lists::Expressions);
            lap(steps[2]);
            // The copy builds the index again: a rebuild timed right after is
            // taken off.
            NameList names = NameList::words(lines, NameList::Order::InFileOrder);
            const double withIndex = double(timer.nsecsElapsed()) / 1e6;
            timer.start();
            dict::entryLines(lines, dict::Lists::Words);
            steps[3].ms[two].push_back(withIndex - double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            names.sortInPlace();
            lap(steps[4]);
            // Reading the file, from the cache as it was just read.
            readWholeFile(file, bytes.size() + 1);
            lap(steps[5]);
            // A figure for two threads is only one if the work took them.
            if ((threads.threadsUsed() > 1) != bool(two)) {
                std::fprintf(stderr, "the work forced onto %s ran on %u\n",
                             two ? "two threads" : "one thread", threads.threadsUsed());
                return 1;
            }
        }
    }
    for (const Step &step : steps)
        std::printf("%s one_thread_ms=%.1f two_threads_ms=%.1f\n", step.name,
                    percentile(step.ms[0], 0.5), percentile(step.ms[1], 0.5));
    return 0;
}

// Milliseconds that the yardstick command \a program \a args takes on this
// machine now, with LC_ALL=C; -1 when it cannot run. Its output goes to
// \a output, a file: grep stops at its first match when it sees that its
// output is the null device, which would make the yardstick a different
// command.
double yardstickMs(const QString &program, const QStringList &args, const QString &output,
                   const QString &locale)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// A text of \a length characters from the middle of a meaning in the file:
// found somewhere, as a long text the user remembers would be.
QString textFromTheFile(const LineList &lines, int length)
{
    for (qsizetype i = lines.count() / 2; i < lines.count(); ++i) {
        if (!lines.nameAt(i).endsWith(dict::kDesc))
            continue;
        const QString value = codec::toUnicode(lines.encoding(), lines.valueAt(i));
        if (value.size() > length + 2 && !value.first(length).contains(QLatin1Char(';')))
            return value.first(length);
    }
    return QStringLiteral("а");
}

// The search in every field as the user meets it, against grep on the same
// file, paired round by round: the text set in the search window, until its
// first results are drawn (first_ms) and until the search has ended and all
// its results are in the list (find_ms). Before each round the main window
// rebuilds its lists, untimed, as after a change to the dictionary, so every
// search pays for a fresh snapshot of the lines.
int benchFind(const QString &file, const QString &settingsDir)
{
    auto main = openMain(file, settingsDir, nullptr);
    main->show();
    auto *find = new TFind(main->session(), main.get());
    find->show();
    QCoreApplication::processEvents();
    // The main window answers the user again once its word list is sorted.
    auto settle = [&] {
        main->wordListModel()->names();
        QCoreApplication::processEvents();
    };
    settle();
    {
        // What a search pays before it reads a line, once, apart: the copy
        // of the lines and the snapshot's preparation.
        QElapsedTimer timer;
        timer.start();
        const auto snapshot = main->session().snapshot();
        const double copyMs = double(timer.nsecsElapsed()) / 1e6;
        snapshot->prepare();
        std::printf("snapshot_ms=%.1f prepare_ms=%.1f lines=%lld\n", copyMs,
                    double(timer.nsecsElapsed()) / 1e6 - copyMs, qlonglong(snapshot->count()));
    }
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"short_everywhere", QStringLiteral("а")},
        {"short_nowhere", QStringLiteral("№")},
        {"long_somewhere", textFromTheFile(main->DictLines, 24)},
        {"long_nowhere", QStringLiteral("такого текста нет нигде №")},
    };
    QTemporaryDir dir;
    const QString patternFile = dir.filePath(QStringLiteral("pattern"));
    const QString grepOutput = dir.filePath(QStringLiteral("count"));
    BenchApplication *app = benchApp();
    QWidget *results = find->ui->ResultList->viewport();
    for (const Case &c : cases) {
        // grep reads the text's bytes from a file: an argument would reach
        // it in the locale's encoding, not in the dictionary's.
        QFile pattern(patternFile);
        if (!pattern.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        pattern.write(codec::fromUnicodeOrThrow(main->DictLines.encoding(), c.text));
        pattern.close();
        std::vector<double> first, all, grep, storeMs;
        int hits = 0;
        QByteArray counted;
        for (int round = 0; round < 7; ++round) {
            find->ui->FindEdit->clear();
            main->session().forgetSnapshot();
            main->refreshLists();
            settle();
            QElapsedTimer timer;
            double firstMs = -1;
            double finishedMs = -1;
            app->watched = results;
            app->painted = [&](const QPaintEvent &) {
                if (firstMs < 0 && find->resultModel()->rowCount() > 0)
                    firstMs = double(timer.nsecsElapsed()) / 1e6;
            };
            QEventLoop loop;
            const QMetaObject::Connection done =
                QObject::connect(find, &TFind::searchFinished, &loop, [&] {
                    finishedMs = double(timer.nsecsElapsed()) / 1e6;
                    loop.quit();
                });
            timer.start();
            find->ui->FindEdit->setText(c.text);
            if (find->searching())
                loop.exec();
            QObject::disconnect(done);
            hits = find->resultModel()->rowCount();
            // A search over in one go draws its results after it ended.
            for (int wait = 0; hits > 0 && firstMs < 0 && wait < 100; ++wait) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            app->watched = nullptr;
            app->painted = nullptr;
            {
                // The store's part of it: a fresh snapshot, prepared and
                // searched whole.
                QElapsedTimer store;
                store.start();
                DictSnapshot snapshot(main->DictLines);
                snapshot.prepare();
                const auto needle = fulltext::Needle::fromText(main->DictLines.encoding(), c.text);
                fulltext::Hits found;
                fulltext::findIn(snapshot, *needle, 0, snapshot.count(), found);
                storeMs.push_back(double(store.nsecsElapsed()) / 1e6);
                if (found.size() != std::size_t(hits))
                    std::fprintf(stderr, "the window shows %d results, the store finds %zu\n", hits,
                                 found.size());
            }
            first.push_back(firstMs);
            all.push_back(finishedMs);
            // grep folds UTF-8 letters only in a UTF-8 locale.
            grep.push_back(yardstickMs(
                QStringLiteral("grep"),
                {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"),
                 QStringLiteral("-f"), patternFile, file},
                grepOutput,
                main->DictLines.encoding() == TextEncoding::Utf8 ? QStringLiteral("C.UTF-8")
                                                                 : QStringLiteral("C")));
            QFile count(grepOutput);
            if (count.open(QIODevice::ReadOnly))
                counted = count.readAll().trimmed();
        }
        const double f = percentile(all, 0.5);
        const double g = percentile(grep, 0.5);
        std::printf("case=%s chars=%lld hits=%d grep_lines=%s first_ms=%.1f find_ms=%.1f "
                    "grep_ms=%.1f ratio=%.2f store_ms=%.1f\n",
                    c.name, qlonglong(c.text.size()), hits, counted.constData(),
                    percentile(first, 0.5), f, g, g > 0 ? f / g : 0.0, percentile(storeMs, 0.5));
        std::fflush(stdout);
    }
    find->ui->FindEdit->clear();
    return 0;
}

// The dictionary check from the lines as the main window holds them (a copy
// to a snapshot, its index and roles, every finding), against sort -f of the
// file, paired round by round.
int benchCheck(const QString &file)
{
    LineList lines;
    lines.loadFromFile(file);
    lines.ensureIndexed(); // as the main window's lines are after start-up
    std::vector<double> check, sort;
    std::size_t findings = 0;
    std::uint64_t digest = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        std::optional<DictSnapshot> snapshot(lines);
        std::optional<dictcheck::Report> report = dictcheck::check(*snapshot);
        double ms = double(timer.nsecsElapsed()) / 1e6;
        // Every field of every finding in its order, so that two builds can
        // be seen to report the same; not timed, where freeing the report
        // and the snapshot is.
        findings = 0;
        digest = 14695981039346656037ULL;
        const auto mix = [&](std::uint64_t v) { digest = (digest ^ v) * 1099511628211ULL; };
        for (const auto &kind : report->found) {
            findings += kind.size();
            mix(kind.size());
            for (const dictcheck::Finding &f : kind) {
                mix(f.entry);
                mix(f.line);
                mix(f.other);
                mix(std::uint64_t(f.itemAt) << 32 | f.itemLength);
                mix(std::uint64_t(f.list));
            }
        }
        timer.restart();
        report.reset();
        snapshot.reset();
        ms += double(timer.nsecsElapsed()) / 1e6;
        check.push_back(ms);
        sort.push_back(yardstickMs(QStringLiteral("sort"), {QStringLiteral("-f"), file}));
    }
    const double c = percentile(check, 0.5);
    const double s = percentile(sort, 0.5);
    // Each round's check against the sort run right after it.
    std::vector<double> ratios;
    for (std::size_t k = 0; k < check.size(); ++k)
        ratios.push_back(per(check[k], sort[k]));
    const double f = floorBeside(file).second;
    std::printf("findings=%zu digest=%016llx check_ms=%.1f sort_ms=%.1f ratio=%.2f "
                "ratio_min=%.3f ratio_max=%.3f floor_work_ms=%.1f check_per_floor=%.3f\n",
                findings, static_cast<unsigned long long>(digest), c, s, per(c, s),
                percentile(ratios, 0.0), percentile(ratios, 1.0), f, per(c, f));
    return 0;
}

// Файл → Кодировка словаря on a copy of FILE beside it: the conversion into
// the other encoding and back, each a locked save of the whole file through
// its owner, beside dd of the file with a sync (the least one save costs).
int benchConvert(const QString &file)
{
    QTemporaryDir dir(QFileInfo(file).absolutePath() + QStringLiteral("/lexomir-bench-XXXXXX"));
    const QString copy = dir.filePath(QStringLiteral("convert.dic"));
    if (!QFile::copy(file, copy))
        return usage();
    const QString ddOut = dir.filePath(QStringLiteral("dd.tmp"));
    const QStringList ddArgs = {QStringLiteral("if=") + copy, QStringLiteral("of=") + ddOut,
                                QStringLiteral("bs=1M"), QStringLiteral("conv=fsync")};
    DictionaryFile dictionary;
    dictionary.open(copy);
    const TextEncoding first = dictionary.encoding();
    const TextEncoding other =
        first == TextEncoding::Utf8 ? TextEncoding::Windows1251 : TextEncoding::Utf8;
    std::vector<double> there, back, dd;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        try {
            dictionary.convertTo(other);
        } catch (const StoreError &e) {
            // A UTF-8 dictionary of many languages does not fit the code page.
            std::printf("from=%s refused_ms=%.1f: %s\n", qPrintable(codec::nameOf(first)),
                        double(timer.nsecsElapsed()) / 1e6, e.what());
            return 0;
        }
        there.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        dictionary.convertTo(first);
        back.push_back(double(timer.nsecsElapsed()) / 1e6);
        dd.push_back(yardstickMs(QStringLiteral("dd"), ddArgs));
    }
    const double t = percentile(there, 0.5);
    const double b = percentile(back, 0.5);
    const double d = percentile(dd, 0.5);
    std::printf("from=%s convert_ms=%.1f back_ms=%.1f dd_ms=%.1f ratio=%.2f\n",
                qPrintable(codec::nameOf(first)), t, b, d, d > 0 ? t / d : 0.0);
    return 0;
}

// The import of a table as the command line does it (read and check the
// file, the preview, the locked write and its save), into an empty
// dictionary and, when DICTIONARY is given, into a copy of it (loaded
// first, outside the figure, as the window holds it), each round beside
// LC_ALL=C sort -f of DICTIONARY (of the table without one): min, median
// and max of 5 rounds, in ms.
int benchImport(const QString &file, const QString &full)
{
    QTemporaryDir dir;
    const QString dictPath = dir.filePath(QStringLiteral("imported.dic"));
    const QString sortOf = full.isEmpty() ? file : full;
    // The empty dictionary has the full one's encoding: a UTF-8 one starts
    // with its byte-order mark.
    QByteArray emptyBytes;
    if (!full.isEmpty()) {
        QFile f(full);
        QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray();
        head.truncate(head.lastIndexOf('\n') + 1); // whole lines: no sequence cut in two
        if (codec::detect(head).encoding == TextEncoding::Utf8)
            emptyBytes = "\xEF\xBB\xBF";
    }
    struct Figures {
        std::vector<double> load, read, plan, write, lines, save, total, ratio;
        qsizetype written = 0;
    };
    Figures figures[2];
    std::vector<double> sort;
    const auto run = [&](Figures &f, bool into) {
        QFile::remove(dictPath);
        if (into) {
            // A dictionary the user opens is older than its file system's
            // grain of time, so that its stamp proves it unchanged.
            QFile::copy(full, dictPath);
            yardstickMs(QStringLiteral("sync"), {}, QString());
            QThread::msleep(2500);
        } else {
            QFile empty(dictPath);
            if (!empty.open(QIODevice::WriteOnly))
                return;
            empty.write(emptyBytes);
        }
        QElapsedTimer timer;
        timer.start();
        DictionaryFile dictionary;
        dictionary.open(dictPath);
        const double loadMs = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        const exchange::ImportSource source = exchange::readImportSource(
            exchange::importFormatOfFile(file), QFileInfo(file).absoluteFilePath());
        const double readMs = double(timer.nsecsElapsed()) / 1e6;
        exchange::ImportPlan planned = exchange::planImport(dictionary.lines(), source);
        planned.linesVersion = dictionary.linesVersion();
        const double planMs = double(timer.nsecsElapsed()) / 1e6;
        // The write's last ask comes just before the save.
        double linesMs = planMs;
        f.written = exchange::importInto(dictionary, planned, exchange::OnConflict::Take, [&](int) {
            linesMs = double(timer.nsecsElapsed()) / 1e6;
            return true;
        });
        const double totalMs = double(timer.nsecsElapsed()) / 1e6;
        f.lines.push_back(linesMs - planMs);
        f.save.push_back(totalMs - linesMs);
        f.load.push_back(loadMs);
        f.read.push_back(readMs);
        f.plan.push_back(planMs - readMs);
        f.write.push_back(totalMs - planMs);
        f.total.push_back(totalMs);
    };
    for (int round = 0; round < 5; ++round) {
        run(figures[0], false);
        sort.push_back(yardstickMs(QStringLiteral("sort"), {QStringLiteral("-f"), sortOf}));
        figures[0].ratio.push_back(figures[0].total.back() / sort.back());
        if (!full.isEmpty()) {
            run(figures[1], true);
            figures[1].ratio.push_back(figures[1].total.back() / sort.back());
        }
    }
    const auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return QStringLiteral("%1/%2/%3")
            .arg(v.front(), 0, 'f', 1)
            .arg(v[v.size() / 2], 0, 'f', 1)
            .arg(v.back(), 0, 'f', 1)
            .toStdString();
    };
    for (int k = 0; k < (full.isEmpty() ? 1 : 2); ++k) {
        const Figures &f = figures[k];
        std::printf("into=%s written=%lld load_ms=%s read_ms=%s plan_ms=%s write_ms=%s "
                    "(lines_ms=%s save_ms=%s) import_ms=%s sort_ms=%s ratio=%s\n",
                    k == 0 ? "empty" : "full", qlonglong(f.written), spread(f.load).c_str(),
                    spread(f.read).c_str(), spread(f.plan).c_str(), spread(f.write).c_str(),
                    spread(f.lines).c_str(), spread(f.save).c_str(), spread(f.total).c_str(),
                    spread(sort).c_str(),
                    QStringLiteral("%1/%2/%3")
                        .arg(*std::min_element(f.ratio.begin(), f.ratio.end()), 0, 'f', 2)
                        .arg(
                            [&] {
                                std::vector<double> r = f.ratio;
                                std::sort(r.begin(), r.end());
                                return r[r.size() / 2];
                            }(),
                            0, 'f', 2)
                        .arg(*std::max_element(f.ratio.begin(), f.ratio.end()), 0, 'f', 2)
                        .toStdString()
                        .c_str());
    }
    return 0;
}

// The export of the lines as the main window holds them, from the moment the
// user starts it to the files in place, against sort -f of the file, paired
// round by round.
int benchExport(const QString &formatId, const QString &file)
{
    const exportformats::Format *format = exportformats::find(formatId);
    if (!format)
        return usage();
    LineList lines;
    lines.loadFromFile(file);
    lines.ensureIndexed(); // as the main window's lines are after start-up
    QTemporaryDir out(QFileInfo(file).absolutePath() + QStringLiteral("/lexomir-bench-XXXXXX"));
    const QString target = format->toFolder()
                               ? out.filePath(QStringLiteral("export"))
                               : out.filePath(QStringLiteral("export") + format->extension());
    std::vector<double> times, sort;
    qsizetype entries = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        entries = exportformats::run(*format, lines, QStringLiteral("bench"), target).entries;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        sort.push_back(yardstickMs(QStringLiteral("sort"), {QStringLiteral("-f"), file}));
    }
    const double e = percentile(times, 0.5);
    const double s = percentile(sort, 0.5);
    // Each round's export against the sort right after it: the spread.
    std::vector<double> ratios;
    for (std::size_t round = 0; round < times.size(); ++round)
        ratios.push_back(sort[round] > 0 ? times[round] / sort[round] : 0.0);
    std::printf("format=%s entries=%lld export_ms=%.1f sort_ms=%.1f ratio=%.2f "
                "pair_ratios=%.2f/%.2f/%.2f\n",
                qPrintable(formatId), static_cast<long long>(entries), e, s, s > 0 ? e / s : 0.0,
                percentile(ratios, 0.0), percentile(ratios, 0.5), percentile(ratios, 1.0));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const SinceProcessStart clock;
    const double mainMs = clock.ms();
    // The floor starts no application: a plain program would not.
    if (argc == 3 && std::strcmp(argv[1], "floor") == 0)
        return benchFloor(argv[2], clock);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("export"))
        return benchExport(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("import"))
        return benchImport(args[2], args[3]);
    if (args.size() != 3)
        return usage();
    QTemporaryDir settingsDir;
    const QString command = args[1];
    const QString file = args[2];
    if (command == QLatin1String("open"))
        return benchOpen(file, settingsDir.path());
    if (command == QLatin1String("paint"))
        return benchPaint(file, settingsDir.path(), clock, mainMs);
    if (command == QLatin1String("memory"))
        return benchMemory(file);
    if (command == QLatin1String("search"))
        return benchSearch(file, settingsDir.path());
    if (command == QLatin1String("list"))
        return benchList(file, settingsDir.path());
    if (command == QLatin1String("add"))
        return benchAdd(file, settingsDir.path());
    if (command == QLatin1String("show"))
        return benchShow(file, settingsDir.path());
    if (command == QLatin1String("undo"))
        return benchUndo(file, settingsDir.path());
    if (command == QLatin1String("threads"))
        return benchThreads(file);
    if (command == QLatin1String("find"))
        return benchFind(file, settingsDir.path());
    if (command == QLatin1String("check"))
        return benchCheck(file);
    if (command == QLatin1String("spell"))
        return benchSpell(file, settingsDir.path());
    if (command == QLatin1String("import"))
        return benchImport(file, QString());
    if (command == QLatin1String("convert"))
        return benchConvert(file);
    return usage();
}
