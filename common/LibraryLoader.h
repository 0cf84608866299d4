#pragma once
// Libraries loaded at run time (the decoder plug-ins, the converter module, and the libraries that
// bring many others along: sound, CD, HTTP) are opened here, so that where a load happens can be
// watched: one can take a good part of a second, and the windows must never make one on their own
// thread.
#include <dlfcn.h>

#include <functional>
#include <string>

namespace zanto {

// dlopen, after telling the observer (on the loading thread).
void* OpenLibrary(const std::string& path, int flags);

// Told each path just before it is loaded; empty: nobody is told. The observer may be called on
// any thread and may block that thread (tests hold a load back with it).
void SetLibraryLoadObserver(std::function<void(const std::string& path)> observer);

// Sets function to the library's function (or variable) of that name; false when it lacks one.
template <class F>
bool BindFunction(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace zanto
