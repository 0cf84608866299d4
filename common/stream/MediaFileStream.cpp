/*
 * Implements the host's file stream over a POSIX descriptor. Open records the path through the
 * base, opens only a regular file and takes a non-blocking shared flock. Every other operation
 * reaches the descriptor through Fd(), which throws EBADF once it is closed, and each failed
 * system call becomes a FileError carrying errno and the path. Abort closes without throwing and
 * is used by the destructor and by a reopen, while Close reports a failed close. Values wider than
 * 32 bits are clamped by GetPosition and GetLength and refused by Seek.
 */
#include "common/stream/MediaFileStream.h"

#include "common/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zanto {

// The message is the strerror text, prefixed with what and ": " when what is given. For example,
// what "/a.mid" with ENOENT gives "/a.mid: No such file or directory".
FileError::FileError(int error, const std::string& what)
    : std::runtime_error(what.empty() ? std::strerror(error) : what + ": " + std::strerror(error)),
      error_(error) {}

}  // namespace zanto

using zanto::FileError;

CMediaFileStream::~CMediaFileStream() { Abort(); }

int CMediaFileStream::Fd() const {
    if (fd_ < 0) throw FileError(EBADF, m_path);
    return fd_;
}

int32_t CMediaFileStream::Open(const char* path) {
    // Abort first, so a reopen does not keep the old descriptor and a failed Open leaves the
    // stream closed.
    Abort();
    CMediaStream::Open(path);
    // A FIFO, socket or device fails here at once instead of blocking the caller.
    const int fd = zanto::OpenRegularFile(m_path, O_RDONLY);
    if (fd < 0) {
        openError_ = errno;
        return 0;
    }
    // Readers share the file; a program that holds it exclusively for writing keeps us out.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        openError_ = EACCES;
        ::close(fd);
        return 0;
    }
    fd_ = fd;
    openError_ = 0;
    return 1;
}

uint32_t CMediaFileStream::SeekToEnd() { return static_cast<uint32_t>(Seek(0, 2)); }

void CMediaFileStream::SeekToBegin() { Seek(0, 0); }

uint32_t CMediaFileStream::GetPosition() {
    off_t pos = lseek(Fd(), 0, SEEK_CUR);
    if (pos < 0) throw FileError(errno, m_path);
    // A position beyond 4 GiB reads as 0xFFFFFFFF.
    return static_cast<uint32_t>(std::min<off_t>(pos, 0xFFFFFFFF));
}

int32_t CMediaFileStream::Seek(int32_t offset, int32_t origin) {
    // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other origin throws EINVAL.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) throw FileError(EINVAL, m_path);
    off_t pos = lseek(Fd(), offset, whence);
    if (pos < 0) throw FileError(errno, m_path);
    // A position above 0x7FFFFFFF cannot be returned as int32_t, so it throws EOVERFLOW.
    if (pos > 0x7FFFFFFF) throw FileError(EOVERFLOW, m_path);
    return static_cast<int32_t>(pos);
}

uint32_t CMediaFileStream::GetLength() {
    struct stat st {};
    if (fstat(Fd(), &st) != 0) throw FileError(errno, m_path);
    return static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
}

uint32_t CMediaFileStream::Read(void* buffer, uint32_t count) {
    int fd = Fd();
    // This check follows Fd(), so a closed stream reports EBADF before a null buffer reports
    // EFAULT.
    if (count > 0 && !buffer) throw FileError(EFAULT, m_path);
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    // Loops until count bytes are read, retrying after EINTR. The result falls short only at end
    // of file, and it is 0 there.
    while (done < count) {
        ssize_t got = ::read(fd, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError(errno, m_path);
        }
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

void CMediaFileStream::Abort() {
    // Never throws, and does nothing on a closed stream.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Only checks that the stream is open, since reading leaves nothing to flush.
void CMediaFileStream::Flush() { Fd(); }

void CMediaFileStream::Close() {
    int fd = Fd();
    // fd_ is cleared before close, so the stream counts as closed even when close fails. EINTR is
    // not reported because Linux releases the descriptor anyway.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw FileError(errno, m_path);
}
