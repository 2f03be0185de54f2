// A second program on the same dictionary, for the store tests that need one:
//
//   dict_writer add PATH PREFIX COUNT   adds the words PREFIX0 .. PREFIX<COUNT-1>,
//                                       each with a meaning and a synonym, one
//                                       "Добавить" at a time, as the word dialog does
//   dict_writer hold PATH MS            takes the lock, says "locked", holds it
//                                       for MS milliseconds (or, with -1, until
//                                       killed) and exits
//
// Any failure goes to stderr with exit code 1.

#include "store/DictLock.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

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
        if (args.size() == 4 && args[1] == QLatin1String("hold"))
            return hold(args[2], args[3].toInt());
        std::fputs("usage: dict_writer add PATH PREFIX COUNT | hold PATH MS\n", stderr);
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
