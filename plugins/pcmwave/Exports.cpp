// The fifteen exports of the WAVE plug-in: PCM WAVE files on the playback device, volume on the
// mixer's wave-output line.
#include "common/MediaProbe.h"
#include "common/MpegHeader.h"
#include "common/audio/AudioDevice.h"
#include "common/tags/TagFields.h"
#include "plugins/contract/PluginExports.h"
#include "plugins/contract/Recognises.h"
#include "plugins/support/DevicePlugin.h"
#include "plugins/support/SoundOutput.h"
#include "plugins/support/WaveDecoder.h"

// WAVE files are RIFF files (RecognisesFile looks further).
HMA_RECOGNISES("RIFF");

namespace {

struct PcmwavePlugin : zanto::playback::DevicePlugin<PcmwavePlugin> {
    static constexpr hma::FixedTexts kTexts{"WAV (*.wav)|*.wav|", "WAV Player"};
    static constexpr const char* kTextNoDevice = "There is no audio device";
    static constexpr const char* kTextBusy = "Already used wave-out";
    static constexpr zanto::playback::DeviceItemTexts kItemTexts{"WAV", true};

    static bool RecognisesFile(const std::string& path) {
        // WAVE files holding MPEG audio belong to the MPEG plug-in.
        return zanto::playback::FileBeginsWith(path, "RIFF") &&
               !zanto::mpeg::IsValidHeader(zanto::ProbeMpegFile(path));
    }
    static bool OutputFree() { return zanto::audio::TestOpenDefaultDevice(); }
    static zanto::playback::DevicePlayerSetup Setup() {
        zanto::playback::DevicePlayerSetup s;
        s.type = {"waveaudio", true, &zanto::playback::WaveDecoder::Open};
        s.mixerLine = zanto::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
        s.readWaveFormat = true;
        s.output = zanto::playback::SoundOutput();
        return s;
    }
    // The INFO chunk's (or an ID3 chunk's) artist and title.
    static std::string Title(const std::string& path) {
        return zanto::tags::DisplayTitle(zanto::tags::ReadTagFields(path)).value_or("");
    }
};

}  // namespace

HMA_DEFINE_EXPORTS(PcmwavePlugin)
