// The fifteen exports of the MIDI plug-in: standard MIDI files on the synthesizer device, volume
// on the mixer's synthesizer line.
#include "plugins/contract/PluginExports.h"
#include "plugins/contract/Recognises.h"
#include "plugins/support/DevicePlugin.h"
#include "plugins/support/MidiDecoder.h"
#include "plugins/support/SoundOutput.h"

HMA_RECOGNISES("MThd");

namespace {

struct MidiseqPlugin : zanto::playback::DevicePlugin<MidiseqPlugin> {
    static constexpr hma::FixedTexts kTexts{"MID (*.mid)|*.mid|", "MIDI Player"};
    static constexpr const char* kTextNoDevice = "There is no sound card";
    static constexpr const char* kTextBusy = "Already used midi-out";
    static constexpr zanto::playback::DeviceItemTexts kItemTexts{"MID", false};

    // Only plain standard MIDI files; RIFF-packed ones are not taken.
    static bool RecognisesFile(const std::string& path) {
        return zanto::playback::FileBeginsWith(path, "MThd");
    }
    // The synthesizer stands in for the MIDI output: its test open is making it, font and all.
    static bool OutputFree() {
        return zanto::playback::Synthesizer::Create(zanto::playback::MidiDecoder::kRate, nullptr) != nullptr;
    }
    static zanto::playback::DevicePlayerSetup Setup() {
        zanto::playback::DevicePlayerSetup s;
        s.type = {"sequencer", false, &zanto::playback::MidiDecoder::Open};
        s.mixerLine = zanto::MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
        s.output = zanto::playback::SoundOutput();
        // Parsing a song and making the synthesizer take long: Open returns before, and the
        // duration is not known (-1) until they are done.
        s.openInBackground = true;
        return s;
    }
    // The first track's name.
    static std::string Title(const std::string& path) { return zanto::playback::MidiTitle(path); }
};

}  // namespace

HMA_DEFINE_EXPORTS(MidiseqPlugin)
