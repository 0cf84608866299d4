/*
 * Opens a path only when it names a regular file, checking the type with fstat on the opened
 * descriptor itself, so the object checked is the one that was opened.
 */
#include "common/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zanto {

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
    int fd;
    // Non-blocking, so that opening a FIFO returns at once and can be turned away below.
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        error = ESPIPE;
    else if (!S_ISREG(st.st_mode))
        error = ENODEV;
    // O_NONBLOCK is cleared only after the type check passes, so reads on the returned descriptor
    // block.
    if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
    if (error != 0) {
        ::close(fd);
        // close can change errno, so the reason is kept in error and restored after it.
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace zanto
