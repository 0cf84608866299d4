#include "common/audio/SdlLibrary.h"

#include <dlfcn.h>

namespace zanto::audio {

namespace {

template <class F>
bool Bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

SdlLibrary Load() {
    SdlLibrary s;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* why = dlerror();
        s.problem = why ? why : "libSDL2-2.0.so.0 cannot be loaded";
        return s;
    }
    s.loaded = Bind(library, "SDL_InitSubSystem", s.InitSubSystem) &&
               Bind(library, "SDL_QuitSubSystem", s.QuitSubSystem) &&
               Bind(library, "SDL_GetError", s.GetError) &&
               Bind(library, "SDL_GetCurrentAudioDriver", s.GetCurrentAudioDriver) &&
               Bind(library, "SDL_GetNumAudioDevices", s.GetNumAudioDevices) &&
               Bind(library, "SDL_OpenAudioDevice", s.OpenAudioDevice) &&
               Bind(library, "SDL_CloseAudioDevice", s.CloseAudioDevice) &&
               Bind(library, "SDL_PauseAudioDevice", s.PauseAudioDevice);
    if (!s.loaded) s.problem = "libSDL2-2.0.so.0 lacks the audio functions";
    return s;
}

}  // namespace

const SdlLibrary& Sdl() {
    static const SdlLibrary library = Load();
    return library;
}

}  // namespace zanto::audio
