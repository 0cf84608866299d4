// The WAVE plug-in's DevicePlugin, which its exports forward to: PCM WAVE files on the playback
// device, volume on the mixer's wave-output line.
#include "common/MediaProbe.h"
#include "common/MpegHeader.h"
#include "common/audio/AudioDevice.h"
#include "plugins/support/DevicePlugin.h"
#include "plugins/support/SoundOutput.h"
#include "plugins/support/WaveDecoder.h"
#include "common/tags/TagFields.h"
#include "plugins/contract/Recognises.h"

using zanto::playback::DevicePlugin;

// WAVE files are RIFF files (the callback below looks further).
HMA_RECOGNISES("RIFF");

DevicePlugin& zanto::playback::TheDevicePlugin() {
    static DevicePlugin plugin({
        "There is no audio device",
        "Already used wave-out",
        "WAV",
        "WAV (*.wav)|*.wav|",
        "WAV Player",
        true,
        [](const std::string& path) {
            // WAVE files holding MPEG audio belong to the MPEG plug-in.
            return zanto::playback::FileBeginsWith(path, "RIFF") &&
                   !zanto::mpeg::IsValidHeader(zanto::ProbeMpegFile(path));
        },
        &zanto::audio::TestOpenDefaultDevice,
        &zanto::audio::HasOutputDevice,
        [] {
            zanto::playback::DevicePlayerSetup s;
            s.type = {"waveaudio", true, &zanto::playback::WaveDecoder::Open};
            s.mixerLine = zanto::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
            s.readWaveFormat = true;
            s.output = zanto::playback::SoundOutput();
            return s;
        },
        // The INFO chunk's (or an ID3 chunk's) artist and title.
        [](const std::string& path) {
            return zanto::tags::DisplayTitle(zanto::tags::ReadTagFields(path)).value_or("");
        },
    });
    return plugin;
}
