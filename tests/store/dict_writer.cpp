// A second program on the same dictionary, for the tests that need one:
//
//   dict_writer add PATH PREFIX COUNT   adds the words PREFIX0 .. PREFIX<COUNT-1>,
//                                       each with a meaning and a synonym, one
//                                       "Добавить" at a time, as the word dialog does
//   dict_writer hold PATH MS            takes the lock, says "locked", holds it
//                                       for MS milliseconds (or, with -1, until
//                                       killed) and exits
//   dict_writer delete PATH WORD        deletes WORD, as "Удалить слово" does
//   dict_writer stop PATH STEP [BYTE]   adds the word "stopped" and, in the save,
//                                       says "reached" at STEP (create, write,
//                                       sync, close, rename; a write at BYTE) and
//                                       waits there to be killed
//   dict_writer edit PATH WORD MEANING SYNONYMS ANTONYMS
//                                       the word dialog of another copy: shows
//                                       WORD as the file holds it now, says
//                                       "shown", and on a line from stdin stores
//                                       the fields (items split at "|", "-" for
//                                       none) as "Добавить" does, saying "saved"
//                                       or why not
//
// Arguments are UTF-8. Any failure goes to stderr with exit code 1.

#include "store/Cp1251.h"
#include "store/DictLock.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/EntryEdit.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace
{

int add(const QString &path, const QByteArray &prefix, int count)
{
    DictionaryFile file;
    file.path() = path;
    for (int i = 0; i < count; ++i) {
        const QByteArray word = prefix + QByteArray::number(i);
        file.changeOnDisk([&](LineList &lines) {
            dict::writeWord(lines, word, {"meaning of " + word}, {"like " + word}, {});
        });
    }
    return 0;
}

int deleteWord(const QString &path, const QString &word)
{
    DictionaryFile file;
    file.open(path);
    const QByteArray w = cp1251::fromUnicodeOrThrow(word);
    file.changeLoaded([&](LineList &lines) { dict::deleteWord(lines, w); });
    return 0;
}

int hold(const QString &path, int ms)
{
    const DictLock lock(path);
    std::puts("locked");
    std::fflush(stdout);
    if (ms < 0) {
        for (;;)
            QThread::sleep(60);
    }
    QThread::msleep(ulong(ms));
    return 0;
}

int stop(const QString &path, const QString &stepName, qint64 atByte)
{
    using Step = FileReplace::Step;
    const QStringList names{QStringLiteral("create"), QStringLiteral("write"),
                            QStringLiteral("sync"), QStringLiteral("close"),
                            QStringLiteral("rename")};
    const Step steps[] = {Step::Create, Step::Write, Step::Sync, Step::Close, Step::Rename};
    const qsizetype k = names.indexOf(stepName);
    if (k < 0) {
        std::fprintf(stderr, "no such step: %s\n", qPrintable(stepName));
        return 1;
    }
    const FileReplace::InjectedFault waitHere(steps[k], atByte, [] {
        std::puts("reached");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    });
    DictionaryFile file;
    file.path() = path;
    file.changeOnDisk(
        [](LineList &lines) { dict::writeWord(lines, "stopped", {"never saved"}, {}, {}); });
    return 0;
}

dict::Items itemsOf(const QString &arg)
{
    dict::Items items;
    if (arg == QLatin1String("-"))
        return items;
    for (const QString &item : arg.split(u'|'))
        items.append(cp1251::fromUnicodeOrThrow(item));
    return items;
}

int edit(const QString &path, const QString &wordText, const QStringList &fields)
{
    const QByteArray word = cp1251::fromUnicodeOrThrow(wordText);
    DictionaryFile file;
    file.open(path);
    const dict::WordEntry entry = dict::findWord(file.lines(), word);
    const dict::ShownEntry shown{word, {entry.meaning, entry.synonyms, entry.antonyms}};
    std::puts("shown");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const dict::Fields mine{itemsOf(fields[0]), itemsOf(fields[1]), itemsOf(fields[2])};
    file.changeOnDisk([&](LineList &lines) { dict::writeEditedWord(lines, word, mine, shown); });
    std::puts("saved");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    // "locked\n" exactly, as the tests read it, not the C library's "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 5 && args[1] == QLatin1String("add"))
            return add(args[2], args[3].toLatin1(), args[4].toInt());
        if (args.size() == 4 && args[1] == QLatin1String("delete"))
            return deleteWord(args[2], args[3]);
        if (args.size() == 4 && args[1] == QLatin1String("hold"))
            return hold(args[2], args[3].toInt());
        if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("stop"))
            return stop(args[2], args[3], args.size() == 5 ? args[4].toLongLong() : 0);
        if (args.size() == 7 && args[1] == QLatin1String("edit"))
            return edit(args[2], args[3], args.mid(4));
        std::fputs("usage: dict_writer add PATH PREFIX COUNT | hold PATH MS | delete PATH WORD | "
                   "stop PATH STEP "
                   "[BYTE] | edit PATH WORD MEANING SYNONYMS ANTONYMS\n",
                   stderr);
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
    }
    return 1;
}
