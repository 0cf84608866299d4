#pragma once
// The audio library, loaded when sound is first wanted rather than with the program: it brings
// some fifty libraries along (the sound server's client with its file codecs, X11 and Wayland
// pieces), which a run that plays nothing would keep in memory for nothing.
#include <SDL.h>

#include <string>

namespace zanto::audio {

struct SdlLibrary {
    bool loaded = false;
    // Why it could not be loaded; empty when it is.
    std::string problem;
    int (*InitSubSystem)(Uint32 flags) = nullptr;
    void (*QuitSubSystem)(Uint32 flags) = nullptr;
    const char* (*GetError)() = nullptr;
    const char* (*GetCurrentAudioDriver)() = nullptr;
    int (*GetNumAudioDevices)(int iscapture) = nullptr;
    SDL_AudioDeviceID (*OpenAudioDevice)(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                         SDL_AudioSpec* obtained, int allowed_changes) = nullptr;
    void (*CloseAudioDevice)(SDL_AudioDeviceID dev) = nullptr;
    void (*PauseAudioDevice)(SDL_AudioDeviceID dev, int pause_on) = nullptr;
};

// Loaded on the first call and kept for the whole run (the library keeps process-wide state, and
// a plug-in that is unloaded must not take it along); check `loaded` before use.
const SdlLibrary& Sdl();

}  // namespace zanto::audio
