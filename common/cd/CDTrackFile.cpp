/*
 * Reads and writes CD track files. Read checks the RIFF header, walks the chunks to the CDDA one
 * and takes the fields from fixed offsets in its 36 bytes. BuildTrackFile lays out the same fields
 * 8 bytes further on, behind the RIFF header, so a written file reads back field for field.
 * GetDuration and GetTitle use only what a successful Read stored, and a failed Read leaves every
 * field zero.
 */
#include "common/cd/CDTrackFile.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/FileInPlace.h"
#include "common/cd/CDTime.h"
#include "common/cd/PrivateProfile.h"

using namespace zanto::cd;

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A real track file has two chunks; garbage gets this many before it is given up.
constexpr int kMaxChunks = 4096;

bool ReadAt(CMediaStream& stream, uint64_t offset, void* buffer, uint32_t count) {
    // Seek takes a 32-bit signed offset, so a larger offset is refused rather than wrapped to a
    // wrong position.
    if (offset > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    // A seek that lands anywhere but the asked offset counts as a failed read.
    if (stream.Seek(int32_t(offset), 0) != int32_t(offset)) return false;
    return stream.Read(buffer, count) == count;
}

}  // namespace

int CCDTrackFile::Read(CMediaStream& stream) {
    *this = CCDTrackFile{};
    uint8_t chunk[36];
    uint64_t end = 0;
    try {
        stream.SeekToBegin();
        if (stream.Read(chunk, 8) != 8 || std::memcmp(chunk, "RIFF", 4) != 0) return 0;
        // The RIFF size counts the bytes after its own 8-byte header: a written file stores 36,
        // giving an end of 44, the file's size.
        end = uint64_t(Le32(chunk + 4)) + 8;
        const uint64_t length = stream.GetLength();
        uint64_t pos = 8;
        bool found = false;
        // Chunk sizes are unsigned, so every step moves forward and the walk ends.
        for (int n = 0; n < kMaxChunks && pos < end && pos + 8 <= length; ++n) {
            if (!ReadAt(stream, pos, chunk, 8)) return 0;
            if (std::memcmp(chunk, "CDDA", 4) == 0) {
                // The 36 bytes from the CDDA id hold the fmt header and every field; a file cut
                // short of them fails here.
                if (!ReadAt(stream, pos, chunk, 36)) return 0;
                found = true;
                break;
            }
            // A chunk's size excludes its 8-byte id and size, so the next chunk begins 8 + size
            // further on; a walk that reaches the end or the file length without seeing CDDA
            // fails.
            pos += 8 + uint64_t(Le32(chunk + 4));
        }
        if (!found) return 0;
    } catch (...) {
        return 0;  // a stream's file error
    }
    if (std::memcmp(chunk, "CDDA", 4) != 0 || std::memcmp(chunk + 4, "fmt ", 4) != 0) return 0;
    const uint16_t version = Le16(chunk + 12), track = Le16(chunk + 14);
    // Only version 1 is accepted, and tracks count from 1, so a track number of 0 makes the file
    // invalid.
    if (version != 1 || track == 0) return 0;
    riffEnd_ = end;
    version_ = version;
    trackNumber_ = track;
    discId_ = Le32(chunk + 16);
    startSector_ = Le32(chunk + 20);
    sectorCount_ = Le32(chunk + 24);
    startMsf_ = RedBookToMsf(Le32(chunk + 28));
    lengthMsf_ = RedBookToMsf(Le32(chunk + 32));
    return 1;
}

uint32_t CCDTrackFile::GetDuration() const {
    // Example: 3 minutes 25 seconds 40 frames give 25 * 1000 + 3 * 60000 = 205000 ms; the 40
    // frames, about half a second, are dropped.
    return MsfSecond(lengthMsf_) * 1000 + MsfMinute(lengthMsf_) * 60000;
}

int CCDTrackFile::GetTitle(char* buffer, uint32_t size, const std::string& iniPath) const {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (trackNumber_ == 0) return 0;
    const std::string title =
        ReadProfileString(iniPath, DiscSectionName(discId_), TrackKey(trackNumber_ - 1), "", size);
    std::memcpy(buffer, title.c_str(), title.size() + 1);
    return int(title.size());
}

namespace zanto::cd {

std::array<uint8_t, kTrackFileSize> BuildTrackFile(const CDTrackFileData& d) {
    std::array<uint8_t, kTrackFileSize> b{};
    std::memcpy(&b[0], "RIFF", 4);
    // 36 is the RIFF size: the 44 bytes less the 8-byte RIFF header.
    PutLe32(&b[4], 36);
    std::memcpy(&b[8], "CDDA", 4);
    std::memcpy(&b[12], "fmt ", 4);
    // 24 bytes of fields follow the fmt header: two 16-bit values and five 32-bit ones, version
    // through Red Book length.
    PutLe32(&b[16], 24);
    PutLe16(&b[20], 1);
    PutLe16(&b[22], d.trackNumber);
    PutLe32(&b[24], d.discId);
    PutLe32(&b[28], d.startSector);
    PutLe32(&b[32], d.sectorCount);
    PutLe32(&b[36], MsfToRedBook(d.startMsf));
    PutLe32(&b[40], MsfToRedBook(d.lengthMsf));
    return b;
}

int WriteTrackFile(const std::string& path, const CDTrackFileData& data) {
    const auto bytes = BuildTrackFile(data);
    // Written aside and renamed into place: a link planted under the track's name is replaced,
    // never followed, and a torn track file is never read as garbage.
    FileInPlace file(path);
    if (!file.Open() || !file.Write(bytes.data(), bytes.size()) || !file.Commit(true))
        return file.Error();
    return 0;
}

}  // namespace zanto::cd
