// The fifteen exports of the audio-CD plug-in.
#include <memory>

#include "common/cd/CDTrackFile.h"
#include "plugins/cdtrack/CdTrackPlayer.h"
#include "plugins/cdtrack/Texts.h"
#include "plugins/contract/PluginExports.h"
#include "plugins/contract/Recognises.h"

// Track files are RIFF files with a CDDA chunk.
HMA_RECOGNISES("RIFF");

namespace cdtrack {
namespace {

struct CdTrackPlugin {
    using Item = CdTrackPlayer;
    static constexpr hma::FixedTexts kTexts{kFilterText, kNameText, kTypeText};
    static constexpr hma::ErrorTextRules kErrorTexts{.emptyTextWritten = true, .emptiedByReading = true};
    static constexpr const char* kTextNoDevice = kTextNoSoundcard;
    // The drive plays through the sound output only once a track plays: no test open here.
    static constexpr const char* kTextBusy = nullptr;

    static bool Recognises(CMediaStream& stream) {
        CCDTrackFile track;
        return track.Read(stream);
    }

    static std::unique_ptr<CdTrackPlayer> Open(CMediaStream& stream) {
        auto player = std::make_unique<CdTrackPlayer>(PlayerParts{});
        if (!player->Open(stream)) return nullptr;
        return player;
    }
};

}  // namespace
}  // namespace cdtrack

HMA_DEFINE_EXPORTS(cdtrack::CdTrackPlugin)
