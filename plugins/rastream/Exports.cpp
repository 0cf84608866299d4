// The fifteen exports of the RealAudio plug-in: RealMedia and RealAudio clips played by the engine.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/RegularFile.h"
#include "plugins/contract/PluginExports.h"
#include "plugins/contract/Recognises.h"
#include "plugins/rastream/RealAudio.h"

HMA_RECOGNISES(".ra\n.RMF");

namespace rastream {
namespace {

// ".ra" with any fourth byte (RealAudio) or ".RMF" (RealMedia), read with the C library.
bool IsRealAudioFile(const char* path) {
    // Only a regular file: the C library would wait in fopen for a FIFO's writer.
    const int fd = zanto::OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    char head[4];
    bool whole = std::fread(head, 1, 4, f) == 4;
    std::fclose(f);
    return whole && (std::memcmp(head, ".ra", 3) == 0 || std::memcmp(head, ".RMF", 4) == 0);
}

// The text of an error code the player returns; kCodeNone leaves the last text in place.
void Record(int32_t code) {
    if (code == kCodeNoDevice) hma::LastErrorText() = kTextNoDevice;
    if (code == kCodeBusy) hma::LastErrorText() = kTextBusy;
}

struct RastreamPlugin {
    using Item = CRealAudio;
    static constexpr hma::FixedTexts kTexts{"Real Audio (*.ra)|*.ra|", "Real Audio Player"};
    static constexpr hma::ErrorTextRules kErrorTexts{.emptyTextWritten = false, .emptiedByReading = false};
    static constexpr const char* kTextNoDevice = rastream::kTextNoDevice;
    static constexpr const char* kTextBusy = rastream::kTextBusy;

    static bool Recognises(CMediaStream& stream) {
        const char* path = stream.GetPath();
        return path && IsRealAudioFile(path);
    }

    static std::unique_ptr<CRealAudio> Open(CMediaStream& stream) {
        const char* p = stream.GetPath();
        if (!p) return nullptr;
        std::string path = p;
        auto player = std::make_unique<CRealAudio>();
        // The engine opens the file by itself.
        try {
            stream.Close();
        } catch (...) {
        }
        if (!player->Setup(path)) return nullptr;
        return player;
    }

    // Playing and seeking look for the sound output again; what they find is recorded.
    static void Play(CRealAudio& player) { Record(player.Play(zanto::audio::HasOutputDevice())); }
    static void SetPos(CRealAudio& player, int32_t ms) {
        Record(player.SetPos(ms, zanto::audio::HasOutputDevice()));
    }
};

}  // namespace
}  // namespace rastream

HMA_DEFINE_EXPORTS(rastream::RastreamPlugin)
