#include "common/audio/AudioDevice.h"

#include <mutex>

#include "common/audio/SdlLibrary.h"

namespace zanto::audio {

namespace {
// The audio subsystem is process-wide and its start and stop are not thread-safe.
std::mutex& SubsystemMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

std::mutex& DeviceTableMutex() { return SubsystemMutex(); }

bool AcquireSubsystem() {
    const SdlLibrary& sdl = Sdl();
    if (!sdl.loaded) return false;
    std::lock_guard lock(SubsystemMutex());
    return sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void ReleaseSubsystem() {
    std::lock_guard lock(SubsystemMutex());
    Sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

std::string AudioError() {
    const SdlLibrary& sdl = Sdl();
    return sdl.loaded ? sdl.GetError() : sdl.problem;
}

bool HasOutputDevice() {
    if (!AcquireSubsystem()) return false;
    int count;
    {
        std::lock_guard lock(SubsystemMutex());
        count = Sdl().GetNumAudioDevices(0);
    }
    ReleaseSubsystem();
    // A negative count means the driver cannot list its devices; it still has a default one.
    return count != 0;
}

bool TestOpenDefaultDevice() {
    if (!AcquireSubsystem()) return false;
    SDL_AudioSpec want{};
    want.freq = 11025;
    want.format = AUDIO_U8;
    want.channels = 1;
    // Closing waits for two periods of the device to play out: keep them short (about 6 ms).
    want.samples = 64;
    SDL_AudioDeviceID device;
    {
        std::lock_guard lock(SubsystemMutex());
        device = Sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device != 0) Sdl().CloseAudioDevice(device);
    }
    ReleaseSubsystem();
    return device != 0;
}

}  // namespace zanto::audio
