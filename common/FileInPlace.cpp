/*
 * Writes a new file under a unique hidden name in the target's folder and gives it its real name
 * in Commit, and the destructor closes and removes whatever Commit did not finish. Open, any
 * number of Write calls and then Commit must come in that order, and Fail keeps only the first
 * error.
 */
#include "common/FileInPlace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace zanto {

namespace {

// Uses the same folder so that Commit's rename stays on one file system: "/m/a.mp3" gives
// "/m/.a.mp3.part-<pid>-<n>-<hex>", where n grows with every call and attempt and hex is the low
// 24 bits of the steady clock.
std::string TemporaryName(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".part-%d-%u-%llx", int(::getpid()),
                  counter.fetch_add(1) + attempt, static_cast<unsigned long long>(now) & 0xFFFFFF);
    return folder + "." + name + suffix;
}

}  // namespace

FileInPlace::FileInPlace(std::string path) : path_(std::move(path)) {}

FileInPlace::~FileInPlace() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool FileInPlace::Fail(int error) {
    // Keeps the first error, and a 0 becomes EIO, so Error() is nonzero after any failure.
    if (error_ == 0) error_ = error ? error : EIO;
    return false;
}

bool FileInPlace::Open() {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(path_, attempt);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                     0666);
        if (fd_ >= 0) {
            temporary_ = name;
            return true;
        }
        // Only a name that is already taken leads to another try, up to 100 names in all.
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

bool FileInPlace::Write(const void* data, size_t size) {
    if (fd_ < 0) return Fail(EBADF);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is reported as ENOSPC instead of looping forever.
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool FileInPlace::Commit(bool replace) {
    if (fd_ < 0) return Fail(EBADF);
    const int closed = ::close(fd_);
    // Cleared before the check so the destructor never closes the descriptor twice; temporary_
    // stays set, so the file of a failed commit is still removed.
    fd_ = -1;
    if (closed != 0) return Fail(errno);
    int result = replace ? ::rename(temporary_.c_str(), path_.c_str())
                         : ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(),
                                       RENAME_NOREPLACE);
    // A file system that cannot rename without replacing: a hard link never replaces either.
    if (result != 0 && !replace && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        result = ::link(temporary_.c_str(), path_.c_str());
        if (result == 0) ::unlink(temporary_.c_str());
    }
    if (result != 0) return Fail(errno);
    // Cleared so that the destructor unlinks nothing once the file has its name.
    temporary_.clear();
    return true;
}

}  // namespace zanto
