#pragma once
// Questions about the sound output that the plug-ins ask before they accept a file.
#include <mutex>
#include <string>

namespace zanto::audio {

// True when the audio subsystem starts and offers at least one output device.
bool HasOutputDevice();

// Opens the default output device for 11025 Hz, one channel, 8 bits and closes it again at once;
// true when it could be opened (the device is there and free).
bool TestOpenDefaultDevice();

// Starts and stops the audio subsystem, loading the audio library on first use; counted, so every
// successful Acquire needs one Release.
bool AcquireSubsystem();
void ReleaseSubsystem();

// Why the last start or device opening failed, in the audio library's words (or why the library
// could not be loaded).
std::string AudioError();

// Held around opening and closing devices: the audio library's device table is not guarded, and
// each playing item opens its device from its own thread.
std::mutex& DeviceTableMutex();

}  // namespace zanto::audio
