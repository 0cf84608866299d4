/*
 * Holds an exclusive flock on a file in the per-user runtime folder, so only one holder at a time
 * owns the drive. Acquire opens the file and polls a non-blocking lock through the given Clock. It
 * stops when the lock is taken, the wait runs out, giveUp returns true, or flock fails for another
 * reason. The descriptor is kept only while the lock is held; Release or the destructor unlocks
 * and closes it.
 */
#include "common/cd/DriveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/Paths.h"

namespace zanto::cd {

DriveLock::DriveLock(Clock& clock, std::string path) : clock_(clock), path_(std::move(path)) {}

DriveLock::~DriveLock() { Release(); }

std::string DriveLock::DefaultPath() {
    const std::string folder = RuntimeFolder();
    MakeFolders(folder);
    return folder + "/MxAudio";
}

bool DriveLock::Acquire(int32_t waitMs, const std::function<bool()>& giveUp) {
    if (fd_ >= 0) return true;
    // The lock lives in a per-user folder: a link planted there is never followed.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const Clock::Duration start = clock_.Now();
    const Clock::Duration limit = std::chrono::milliseconds(waitMs);
    const Clock::Duration step =
        std::chrono::milliseconds(waitMs < 0 ? kUnlimitedStepMs : 1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (giveUp && giveUp()) break;
        Clock::Duration wait = step;
        if (waitMs >= 0) {
            const Clock::Duration waited = clock_.Now() - start;
            if (waited >= limit) break;
            // The last sleep is shortened so it ends at the limit. With waitMs 0, a failed first
            // try breaks at once.
            wait = std::min(step, limit - waited);
        }
        clock_.Sleep(wait);
    }
    ::close(fd);
    return false;
}

void DriveLock::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace zanto::cd
