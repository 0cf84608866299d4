#pragma once
// Libraries loaded at run time (the decoder plug-ins, the converter module) are opened here, so
// that where a load happens can be watched: one can take a good part of a second, and the windows
// must never make one on their own thread.
#include <functional>
#include <string>

namespace zanto {

// dlopen, after telling the observer (on the loading thread).
void* OpenLibrary(const std::string& path, int flags);

// Told each path just before it is loaded; empty: nobody is told. The observer may be called on
// any thread and may block that thread (tests hold a load back with it).
void SetLibraryLoadObserver(std::function<void(const std::string& path)> observer);

}  // namespace zanto
