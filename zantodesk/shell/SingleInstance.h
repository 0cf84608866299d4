#pragma once
// The rule that one copy of the program runs per user: the first copy holds an exclusive lock on a
// file in the runtime folder for its lifetime. The kernel releases the lock when the process ends
// in any way, so a crashed copy never blocks the next start.
#include <string>

namespace zanto::shell {

class SingleInstance {
public:
    explicit SingleInstance(std::string lockPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this copy now holds the lock (it is the first instance); false when another
    // process holds it or the lock file cannot be made.
    bool Acquire();
    bool IsFirst() const { return fd_ >= 0; }
    void Release();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace zanto::shell
