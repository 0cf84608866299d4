// The fifteen exports of the MPEG audio plug-in.
#include <memory>
#include <string>

#include "common/MediaProbe.h"
#include "common/MpegHeader.h"
#include "plugins/contract/PluginExports.h"
#include "plugins/mpegaud/MpegEngine.h"
#include "plugins/mpegaud/Player.h"
#include "plugins/mpegaud/Texts.h"

namespace mpegaud {
namespace {

// The stream's path, or empty when the stream fails.
bool PathOf(CMediaStream& stream, std::string& path) {
    // GetPath may throw; any exception counts as no path.
    try {
        const char* p = stream.GetPath();
        if (!p) return false;
        path = p;
        return true;
    } catch (...) {
        return false;
    }
}

struct MpegaudPlugin {
    using Item = Player;
    static constexpr hma::FixedTexts kTexts{kFilterText, kNameText};
    static constexpr hma::ErrorTextRules kErrorTexts{.emptyTextWritten = true, .emptiedByReading = false};
    static constexpr const char* kTextNoDevice = mpegaud::kTextNoDevice;
    static constexpr const char* kTextBusy = kTextDeviceBusy;
    static constexpr const char* kTextNoMemory = mpegaud::kTextNoMemory;

    // MPEG audio frames, also inside a RIFF WAVE file.
    static bool Recognises(CMediaStream& stream) {
        std::string path;
        // The file is probed by its path, not through the stream's bytes.
        return PathOf(stream, path) && zanto::mpeg::IsValidHeader(zanto::ProbeMpegFile(path));
    }

    static std::unique_ptr<Player> Open(CMediaStream& stream) {
        std::string path;
        if (!PathOf(stream, path)) return nullptr;
        auto player = std::make_unique<Player>(std::make_unique<MpegEngine>());
        // This waits until the decoder thread has answered the open command.
        if (player->OpenInput(path) != 0) {
            player.reset();
            // The player is destroyed first, ending its decoder thread, and only then is the error
            // text set for the host.
            hma::LastErrorText() = kTextCannotOpenInput;
            return nullptr;
        }
        // The first frame header is kept for the sample rate, bit rate, channel and type answers.
        player->TakeHeader(zanto::ProbeMpegFile(path));
        return player;
    }
};

}  // namespace
}  // namespace mpegaud

HMA_DEFINE_EXPORTS(mpegaud::MpegaudPlugin)
