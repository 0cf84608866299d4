// libFuzzer target for CD track files and the track cache: a track file of any bytes is read or
// refused, its title is looked up in a cache file of any text, and a title written into that cache
// reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/cd/CDDiscNames.h"
#include "common/cd/CDTrackFile.h"
#include "common/cd/PrivateProfile.h"
#include "common/testing/MemoryMediaStream.h"
#include "common/testing/TempDir.h"

namespace {

class FixedDrive final : public zanto::cd::CDDiscInfoSource {
public:
    explicit FixedDrive(zanto::cd::CDDiscInfo info) : info_(info) {}
    int GetDiscInfo(zanto::cd::CDDiscInfo& info) override {
        info = info_;
        return 1;
    }

private:
    zanto::cd::CDDiscInfo info_;
};

const std::string& CachePath() {
    static zanto::testkit::TempDir dir;
    static const std::string path = dir / "CDPLAYER.INI";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zanto::cd;
    if (size < 3) return 0;
    // Byte 0: the title buffer's size; byte 1: how many of the following bytes are the track file;
    // the rest is the cache text.
    const uint32_t bufferSize = data[0] * 3u;
    const size_t fileBytes = std::min<size_t>(data[1], size - 2);
    const std::vector<uint8_t> file(data + 2, data + 2 + fileBytes);
    const std::string cache(reinterpret_cast<const char*>(data + 2 + fileBytes), size - 2 - fileBytes);
    std::ofstream(CachePath(), std::ios::binary | std::ios::trunc) << cache;

    zanto::testkit::MemoryMediaStream stream(file);
    CCDTrackFile track;
    CDTrackFileData info;
    if (track.Read(stream)) {
        (void)track.GetDuration();
        info = {track.TrackNumber(), track.DiscId(), track.StartSector(), track.SectorCount(), 0, 0};
        const auto built = BuildTrackFile(info);
        zanto::testkit::MemoryMediaStream rebuilt({built.begin(), built.end()});
        CCDTrackFile again;
        if (!again.Read(rebuilt) || again.TrackNumber() != info.trackNumber || again.DiscId() != info.discId ||
            again.StartSector() != info.startSector || again.SectorCount() != info.sectorCount)
            std::abort();
    } else {
        // A refused file still asks the cache for the disc the bytes would name.
        info.trackNumber = 1;
        if (file.size() >= 4) std::memcpy(&info.discId, file.data(), 4);
    }

    std::vector<char> title(bufferSize + 1, '\x7F');
    const int length = track.GetTitle(title.data(), bufferSize, CachePath());
    if (bufferSize > 0 && (length < 0 || uint32_t(length) >= bufferSize || std::strlen(title.data()) != size_t(length)))
        std::abort();
    if (title[bufferSize] != '\x7F') std::abort();  // nothing written past the buffer

    FixedDrive drive({static_cast<uint8_t>(info.trackNumber), info.discId, 0, 0});
    CCDDiscNames names;
    if (LoadDiscNames(drive, names, CachePath()) && names.tracks.size() != size_t(uint8_t(info.trackNumber)))
        std::abort();
    for (const std::string& name : names.tracks)
        if (name.size() >= kDiscNameBuffer) std::abort();

    // The cache's last line becomes the title of the track: it must read back as written.
    const size_t cut = cache.rfind('\n');
    const std::string value = cut == std::string::npos ? cache : cache.substr(cut + 1);
    const std::string section = DiscSectionName(info.discId), key = TrackKey(info.trackNumber - 1);
    // Lines are kept up to 16 KB when read; a title is far shorter.
    if (value.size() < 8192 && WriteProfileString(CachePath(), section, key, value) &&
        ReadProfileString(CachePath(), section, key, "\x01", 1u << 20) != value)
        std::abort();
    return 0;
}
