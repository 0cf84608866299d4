/*
 * Loads the audio library on the first call and binds the audio functions the sound code uses into
 * one SdlLibrary, which Sdl() keeps for the run. A failed load is not retried, and its reason
 * stays in problem.
 */
#include "common/audio/SdlLibrary.h"

#include "common/LibraryLoader.h"

namespace zanto::audio {

namespace {

SdlLibrary Load() {
    SdlLibrary s;
    // RTLD_NODELETE keeps the library mapped after a close, so its process-wide state survives.
    void* library = OpenLibrary("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* why = dlerror();
        s.problem = why ? why : "libSDL2-2.0.so.0 cannot be loaded";
        return s;
    }
    // The chain stops at the first name that is missing, which leaves loaded false.
    s.loaded = BindFunction(library, "SDL_InitSubSystem", s.InitSubSystem) &&
               BindFunction(library, "SDL_QuitSubSystem", s.QuitSubSystem) &&
               BindFunction(library, "SDL_GetError", s.GetError) &&
               BindFunction(library, "SDL_GetCurrentAudioDriver", s.GetCurrentAudioDriver) &&
               BindFunction(library, "SDL_GetNumAudioDevices", s.GetNumAudioDevices) &&
               BindFunction(library, "SDL_OpenAudioDevice", s.OpenAudioDevice) &&
               BindFunction(library, "SDL_CloseAudioDevice", s.CloseAudioDevice) &&
               BindFunction(library, "SDL_PauseAudioDevice", s.PauseAudioDevice);
    if (!s.loaded) s.problem = "libSDL2-2.0.so.0 lacks the audio functions";
    return s;
}

}  // namespace

const SdlLibrary& Sdl() {
    static const SdlLibrary library = Load();
    return library;
}

}  // namespace zanto::audio
