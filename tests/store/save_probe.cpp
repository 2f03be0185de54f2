// Saves a dictionary from a process of its own, so that a test can run the
// save under limits that the test process itself must not have: a file size
// limit, another user.
//
//   save_probe FILE APPEND_BYTES [FILE_SIZE_LIMIT]
//
// Loads FILE, appends the line "probe=" followed by APPEND_BYTES letters "p",
// saves FILE and prints "saved" or the failure's message. A process that
// dies on the way prints nothing and ends by a signal.

#include "store/LineList.h"
#include "store/StoreError.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: save_probe FILE APPEND_BYTES [FILE_SIZE_LIMIT]\n");
        return 2;
    }
#ifdef Q_OS_UNIX
    // What the system does by default, whatever the test process had.
    std::signal(SIGXFSZ, SIG_DFL);
    if (argc == 4) {
        const rlim_t limit = rlim_t(std::strtoull(argv[3], nullptr, 10));
        const rlimit fsize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) {
            std::perror("setrlimit");
            return 2;
        }
    }
#else
    if (argc == 4) {
        std::fprintf(stderr, "save_probe: this system has no file size limit\n");
        return 2;
    }
#endif
    const QString path = QString::fromLocal8Bit(argv[1]);
    try {
        LineList list;
        list.loadFromFile(path);
        list.append(QByteArray("probe=") + QByteArray(std::atoi(argv[2]), 'p'));
        list.saveToFile(path);
        std::puts("saved");
    } catch (const StoreError &e) {
        std::puts(e.what());
    }
    return 0;
}
