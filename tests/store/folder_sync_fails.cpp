// Preloaded into a program (LD_PRELOAD) to make the system's fsync fail with
// EIO on every folder, as a disk that drops the folder's write after a
// rename would; files sync as usual. A save run under it goes through the
// real calls, not the test seam, up to the sync of the folder.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return real ? real(fd) : 0;
}
