#pragma once
// Watches the libraries loaded at run time (plug-ins, the converter module): notes which were
// loaded on the thread that made the gate (the interface thread in the windows' tests) and holds
// the loads made on other threads back until Open, so that a test can act while a probe or a
// module load is under way. A load on the gate's own thread is never held: that would hang the
// test instead of failing it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/LibraryLoader.h"

namespace zanto::testkit {

class LoadGate {
public:
    explicit LoadGate(bool closed = true) : open_(!closed) {
        SetLibraryLoadObserver([this](const std::string& path) { Loading(path); });
    }
    // Open the gate before ending what loads (a thread held here cannot be joined); whatever
    // loads has ended before the gate goes.
    ~LoadGate() {
        Open();
        SetLibraryLoadObserver({});
    }
    LoadGate(const LoadGate&) = delete;
    LoadGate& operator=(const LoadGate&) = delete;

    // Lets held loads go, and every later one.
    void Open() {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // A load from another thread is waiting at the gate.
    bool Holding() const {
        std::lock_guard<std::mutex> hold(lock_);
        return waiting_ > 0;
    }
    // The libraries loaded on the gate's own thread, and those loaded on others, in order.
    std::vector<std::string> OnOwnThread() const {
        std::lock_guard<std::mutex> hold(lock_);
        return own_;
    }
    std::vector<std::string> OnOtherThreads() const {
        std::lock_guard<std::mutex> hold(lock_);
        return others_;
    }

private:
    void Loading(const std::string& path) {
        std::unique_lock<std::mutex> hold(lock_);
        if (std::this_thread::get_id() == owner_) {
            own_.push_back(path);
            return;
        }
        others_.push_back(path);
        ++waiting_;
        changed_.wait(hold, [this] { return open_; });
        --waiting_;
    }

    const std::thread::id owner_ = std::this_thread::get_id();
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool open_;
    int waiting_ = 0;
    std::vector<std::string> own_, others_;
};

}  // namespace zanto::testkit
