/*
 * Runs dlopen behind a replaceable observer that is told each path first; the observer is a
 * shared_ptr that is swapped and copied only under one mutex.
 */
#include "common/LibraryLoader.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace zanto {

namespace {

using Observer = std::function<void(const std::string&)>;

std::mutex& ObserverLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const Observer>& CurrentObserver() {
    static std::shared_ptr<const Observer> observer;
    return observer;
}

}  // namespace

void* OpenLibrary(const std::string& path, int flags) {
    std::shared_ptr<const Observer> observer;
    {
        std::lock_guard<std::mutex> hold(ObserverLock());
        // The copy keeps this observer alive through its call even if SetLibraryLoadObserver
        // replaces it in the meantime.
        observer = CurrentObserver();
    }
    // Called unlocked: an observer that blocks its thread holds back no other load.
    if (observer) (*observer)(path);
    return dlopen(path.c_str(), flags);
}

void SetLibraryLoadObserver(Observer observer) {
    // An empty function is stored as null, so OpenLibrary skips the call.
    auto next = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
    std::lock_guard<std::mutex> hold(ObserverLock());
    CurrentObserver() = std::move(next);
}

}  // namespace zanto
