#pragma once
// Binding the functions of a library opened with dlopen: the libraries that bring many others
// along are opened on first use instead of with the program.
#include <dlfcn.h>

namespace zanto {

// Sets function to the library's function (or variable) of that name; false when it lacks one.
template <class F>
bool BindFunction(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace zanto
