#pragma once
// The rule that one copy of the program runs per user: the first copy holds an exclusive lock on a
// file in the runtime folder for its lifetime. It is the same kind of lock as the CD drive's, so
// the kernel releases it when the process ends in any way and a crashed copy never blocks the
// next start.
#include <string>

#include "common/cd/DriveLock.h"

namespace zanto::shell {

class SingleInstance {
public:
    explicit SingleInstance(std::string lockPath) : lock_(Clock::System(), std::move(lockPath)) {}

    // True when this copy now holds the lock (it is the first instance); false when another
    // process holds it or the lock file cannot be made. Never waits.
    bool Acquire() { return lock_.Acquire(0); }
    bool IsFirst() const { return lock_.Held(); }
    void Release() { lock_.Release(); }

private:
    cd::DriveLock lock_;
};

}  // namespace zanto::shell
