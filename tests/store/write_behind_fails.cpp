// Preloaded into a program (LD_PRELOAD) to make the system's sync_file_range
// fail with the error named by WRITE_BEHIND_ERROR: "EIO" for a disk that
// fails while a big save is written behind, "EINVAL" for a file system that
// cannot write behind at all. Every other call is the system's own.

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int sync_file_range(int, off64_t, off64_t, unsigned int)
{
    const char *name = std::getenv("WRITE_BEHIND_ERROR");
    errno = name && std::strcmp(name, "EINVAL") == 0 ? EINVAL : EIO;
    return -1;
}
