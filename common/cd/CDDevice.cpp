/*
 * Opens a CD drive or disc image, answers questions about its table of contents and CD-Text, and
 * starts and stops playback of its audio tracks. The public calls take lock_, and they take the
 * narrower ioMutex_ for drive access; ReadAudio also takes ioMutex_ when playback asks for
 * sectors, so a close or a reopen cannot free the handle under a read. Open takes driveLock_
 * before it opens the source, and Close releases it. Most queries first call RefreshIfChanged,
 * which stops playback and reopens the handle when a real drive reports a new disc.
 */
#include "common/cd/CDDevice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/Paths.h"
#include "common/Settings.h"
#include "common/cd/CdioLibrary.h"
#include "common/cd/CueSheet.h"
#include "common/cd/CDTime.h"
#include "common/cd/CDTmsf.h"

using namespace zanto::cd;

namespace {

// A negative sector count is clamped to zero before conversion, so -5 gives the MSF of 0.
uint32_t MsfOf(int32_t sectors) { return MsfOfSectors(sectors < 0 ? 0 : static_cast<uint32_t>(sectors)); }

// Returns the last extension in lower case with its dot: "Disc.CUE" gives ".cue". A dot in a
// folder name, as in "a.b/disc", gives none.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// True only when both paths stat and name the same device and inode, so a link and its target
// count as one file.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The length of the UTF-8 sequence that starts at text[i], 0 when none does.
size_t Utf8SequenceAt(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 0;
    // A sequence cut off by the end of the text counts as none.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// Empty when the path cannot be resolved; the buffer that realpath allocates is freed here.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace

namespace zanto::cd {

// Undoes a double encoding. Text whose characters all lie in ISO 8859-1 becomes those bytes, and
// those bytes are returned when they are UTF-8 with a non-ASCII character. For example "Ã©" (C3 83
// C2 A9) gives C3 A9, which is "é". Anything else comes back unchanged.
std::string DecodeCdText(const std::string& text) {
    // Every character must have been one byte of ISO 8859-1.
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceAt(text, i);
        if (length == 0) return text;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (length == 1) {
            bytes.push_back(text[i]);
        } else if (length == 2 && lead <= 0xC3) {
            // Leads C2 and C3 are the only two-byte forms up to U+00FF; the lead's low five bits
            // and the follower's low six bits make the byte.
            bytes.push_back(static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
        } else {
            return text;  // a character beyond ISO 8859-1: the drive layer decoded another code
        }
        i += length;
    }
    // Those bytes are UTF-8 with at least one character beyond ASCII: that is what was written.
    bool beyondAscii = false;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceAt(bytes, i);
        if (length == 0) return text;
        beyondAscii = beyondAscii || length > 1;
        i += length;
    }
    return beyondAscii ? bytes : text;
}

// The environment variable wins, then the stored setting, then the library's default device. The
// result is empty when none of them gives one, or when the library is not loaded.
std::string SelectedCdSource() {
    if (const char* env = std::getenv("ZANTO_CD_DEVICE"); env && *env) return env;
    std::string setting = ReadTextSetting(kSettingsKey, kCdDeviceSetting, 1024, "");
    if (!setting.empty()) return setting;
    if (!Cdio().loaded) return {};
    char* found = Cdio().GetDefaultDevice(nullptr);
    if (!found) return {};
    std::string device = found;
    Cdio().Free(found);
    return device;
}

}  // namespace zanto::cd

// One opened drive or image. Real drives read through paranoia, which checks and repairs what a
// scratched disc gives back; an image reads exactly, so it is read directly.
struct CCDDevice::Drive {
    std::string source;
    bool image = false;
    std::string stage;  // the private folder a cue sheet is shown through; empty when none
    CdIo_t* cdio = nullptr;
    cdrom_drive_t* cdda = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    // Set once paranoia setup has been tried on this handle, so a drive that cannot use paranoia
    // is not probed again on each read.
    bool paranoiaTried = false;
    // The sector paranoia reads next, or -1 when its position is unknown and the next read must
    // seek.
    int32_t nextLsn = -1;

    ~Drive() { CloseHandle(); }

    // Chooses the library driver from the extension and treats any other source as a device path.
    // False when the library is missing or refuses the source.
    bool OpenHandle() {
        const std::string ext = LowerExtension(source);
        driver_id_t driver = DRIVER_DEVICE;
        if (ext == ".cue" || ext == ".bin") driver = DRIVER_BINCUE;
        else if (ext == ".toc") driver = DRIVER_CDRDAO;
        else if (ext == ".nrg") driver = DRIVER_NRG;
        image = driver != DRIVER_DEVICE;
        const std::string opened = ext == ".cue" ? StageCue() : source;
        cdio = Cdio().loaded ? Cdio().Open(opened.c_str(), driver) : nullptr;
        return cdio != nullptr;
    }

    // The drive layer reads a cue sheet's data from the sheet's own name with ".bin", whatever the
    // sheet's FILE line says. A sheet whose data file has another name is shown to it through a
    // private folder holding two links whose names match.
    std::string StageCue() {
        // A stage left over from an earlier open is dropped first.
        RemoveStage();
        const std::string data = CueDataFile(source);
        // This is the name the drive layer will look for: "/m/a.cue" gives "/m/a.bin".
        const std::string derived = source.substr(0, source.size() - 4) + ".bin";
        // When the sheet names no data file, or its data already sits at the derived name, the
        // sheet is opened as it is.
        if (data.empty() || SameFile(data, derived)) return source;
        // The link targets are absolute, since links inside the private folder would resolve
        // relative targets from there.
        const std::string realCue = RealPath(source);
        const std::string realData = RealPath(data);
        std::string folder = zanto::TempFolder() + "/cue-XXXXXX";
        // mkdtemp replaces the Xs in folder in place. On any failure the sheet is opened directly.
        if (realCue.empty() || realData.empty() || ::mkdtemp(folder.data()) == nullptr) return source;
        stage = folder;
        if (::symlink(realCue.c_str(), (stage + "/disc.cue").c_str()) != 0 ||
            ::symlink(realData.c_str(), (stage + "/disc.bin").c_str()) != 0) {
            RemoveStage();
            return source;
        }
        return stage + "/disc.cue";
    }

    void RemoveStage() {
        if (stage.empty()) return;
        ::unlink((stage + "/disc.cue").c_str());
        ::unlink((stage + "/disc.bin").c_str());
        ::rmdir(stage.c_str());
        stage.clear();
    }

    // Frees paranoia before its drive, and the drive before the cdio handle it keeps. The stage
    // goes last. Clearing paranoiaTried lets a reopened handle set up paranoia again.
    void CloseHandle() {
        if (paranoia) Cdio().ParanoiaFree(paranoia);
        if (cdda) Cdio().CddaCloseKeepingCdio(cdda);
        paranoia = nullptr;
        cdda = nullptr;
        paranoiaTried = false;
        if (cdio) Cdio().Destroy(cdio);
        cdio = nullptr;
        RemoveStage();
    }

    // Reads count raw sectors from lsn into out, which must hold count sectors of stereo samples.
    // False when no handle is open or any sector fails.
    bool Read(int32_t lsn, uint32_t count, int16_t* out) {
        if (!cdio) return false;
        if (!image && !paranoiaTried) {
            paranoiaTried = true;
            cdda = Cdio().CddaIdentify(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
            if (cdda && Cdio().CddaOpen(cdda) == 0) {
                paranoia = Cdio().ParanoiaInit(cdda);
                if (paranoia) {
                    // Full checking without the never-skip flag, so a sector that cannot be
                    // repaired is given up; each read below also allows at most 10 retries.
                    Cdio().ParanoiaModeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
                }
            }
            nextLsn = -1;
        }
        // Images, and drives where paranoia could not be set up, read their sectors directly.
        if (!paranoia) {
            return Cdio().ReadAudioSectors(cdio, out, lsn, count) == DRIVER_OP_SUCCESS;
        }
        // Seeks only when this read does not follow on from the last one, so that sequential reads
        // keep paranoia's position.
        if (lsn != nextLsn) Cdio().ParanoiaSeek(paranoia, lsn, SEEK_SET);
        for (uint32_t i = 0; i < count; ++i) {
            int16_t* sector = Cdio().ParanoiaReadLimited(paranoia, nullptr, 10);
            if (!sector) {
                // Sectors copied before the failure stay in out. The position is forgotten, so the
                // next read seeks.
                nextLsn = -1;
                return false;
            }
            // Each sector holds kSamplesPerSector stereo frames, so sector i starts i times
            // kSamplesPerSector times two samples in.
            std::memcpy(out + static_cast<size_t>(i) * kSamplesPerSector * 2, sector,
                        CDIO_CD_FRAMESIZE_RAW);
        }
        nextLsn = lsn + static_cast<int32_t>(count);
        return true;
    }
};

CCDDevice::CCDDevice() : CCDDevice(zanto::Clock::System(), {}, DefaultSinkFactory()) {}

CCDDevice::CCDDevice(zanto::Clock& clock, std::string source, CDSinkFactory sinks,
                     std::string lockPath)
    : clock_(clock),
      source_(std::move(source)),
      driveLock_(clock, lockPath.empty() ? DriveLock::DefaultPath() : std::move(lockPath)),
      playback_(std::move(sinks)) {}

CCDDevice::~CCDDevice() { Close(); }

// Records the error and returns 0, so callers can fail in one statement.
int CCDDevice::Fail(uint32_t error) {
    lastError_ = error;
    return 0;
}

// Closing first releases any earlier drive and its lock. The drive lock is given back when no
// source is found or the source will not open, so it is only held while a drive is open.
int CCDDevice::Open(int32_t waitMs, const std::function<bool()>& giveUp) {
    Close();
    if (!driveLock_.Acquire(waitMs, giveUp)) return Fail(kCdDriveBusy);
    std::lock_guard<std::mutex> lock(lock_);
    auto drive = std::make_unique<Drive>();
    drive->source = source_.empty() ? SelectedCdSource() : source_;
    if (drive->source.empty() || !drive->OpenHandle()) {
        driveLock_.Release();
        return Fail(kCdNoDrive);
    }
    {
        std::lock_guard<std::mutex> io(ioMutex_);
        drive_ = std::move(drive);
    }
    lastHeard_ = -1;
    open_ = true;
    lastError_ = kCdOk;
    return 1;
}

// Succeeds even when nothing is open. Playback stops before the drive is destroyed, so no read
// runs on a freed handle.
int CCDDevice::Close() {
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 1;
    playback_.Stop();
    {
        std::lock_guard<std::mutex> io(ioMutex_);
        drive_.reset();
    }
    open_ = false;
    driveLock_.Release();
    return 1;
}

// The caller must hold ioMutex_. Tracks are numbered up from the first one: first 1 and count 12
// give tracks 1 to 12. An invalid track start, or a lead-out before the last track's start, gives
// an empty table.
DiscToc CCDDevice::ReadToc() {
    DiscToc toc;
    if (!drive_ || !drive_->cdio) return toc;
    CdIo_t* cdio = drive_->cdio;
    const track_t first = Cdio().GetFirstTrackNum(cdio);
    const track_t count = Cdio().GetNumTracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return toc;
    for (int t = first; t < first + count; ++t) {
        const lsn_t lsn = Cdio().GetTrackLsn(cdio, static_cast<track_t>(t));
        if (lsn == CDIO_INVALID_LSN) return {};
        const bool audio = Cdio().GetTrackFormat(cdio, static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO;
        toc.tracks.push_back(TocTrack{t, lsn, audio});
    }
    const lsn_t leadout = Cdio().GetTrackLsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN || leadout < toc.tracks.back().start) return {};
    toc.leadout = leadout;
    return toc;
}

// Checks for a new disc first, so the table returned belongs to the disc now in the drive.
DiscToc CCDDevice::CurrentToc() {
    RefreshIfChanged();
    std::lock_guard<std::mutex> io(ioMutex_);
    return ReadToc();
}

// Images never change. A handle left missing by a failed reopen counts as a change, so the reopen
// is tried again on each call.
void CCDDevice::RefreshIfChanged() {
    bool changed = false;
    {
        std::lock_guard<std::mutex> io(ioMutex_);
        if (!drive_ || drive_->image) return;
        changed = !drive_->cdio || Cdio().GetMediaChanged(drive_->cdio) == 1;
    }
    if (!changed) return;
    // Another disc (or none): the cached table of contents is stale, so the handle is reopened.
    playback_.Stop();
    lastHeard_ = -1;
    std::lock_guard<std::mutex> io(ioMutex_);
    drive_->CloseHandle();
    drive_->OpenHandle();
}

bool CCDDevice::ReadAudio(int32_t lsn, uint32_t count, int16_t* out) {
    std::lock_guard<std::mutex> io(ioMutex_);
    return drive_ && drive_->Read(lsn, count, out);
}

// Fills names from the disc's CD-Text, where track 0 is the whole disc, with one title per track
// in the table (empty where the disc has none). Returns 0 with names cleared when there is no
// CD-Text or every field is empty.
int CCDDevice::GetCdText(CCDDiscNames& names) {
    names = CCDDiscNames{};
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    const DiscToc toc = CurrentToc();
    if (toc.Empty()) return Fail(kCdNoDisc);
    std::lock_guard<std::mutex> io(ioMutex_);
    cdtext_t* text = drive_ && drive_->cdio ? Cdio().GetCdText(drive_->cdio) : nullptr;
    if (text == nullptr) return 0;
    bool any = false;
    auto field = [&](cdtext_field_t f, track_t track) {
        const char* value = Cdio().CdTextGetConst(text, f, track);
        if (value == nullptr || *value == '\0') return std::string();
        any = true;
        return DecodeCdText(value);
    };
    names.artist = field(CDTEXT_FIELD_PERFORMER, 0);
    names.title = field(CDTEXT_FIELD_TITLE, 0);
    for (const TocTrack& t : toc.tracks) names.tracks.push_back(field(CDTEXT_FIELD_TITLE, static_cast<track_t>(t.number)));
    if (!any) names = CCDDiscNames{};
    lastError_ = kCdOk;
    return any ? 1 : 0;
}

int CCDDevice::IsMediaPresent() {
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    if (CurrentToc().Empty()) return Fail(kCdNoDisc);
    lastError_ = kCdOk;
    return 1;
}

int CCDDevice::IsAudioTrack(int track) {
    if (!open_) return -1;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return -1;  // closed by another thread meanwhile
    const DiscToc toc = CurrentToc();
    if (toc.Empty()) {
        lastError_ = kCdNoDisc;
        return -1;
    }
    const TocTrack* t = toc.Find(track);
    if (!t) {
        lastError_ = kCdNoSuchTrack;
        return -1;
    }
    lastError_ = kCdOk;
    return t->audio ? 1 : 0;
}

int CCDDevice::GetDiscInfo(CDDiscInfo& info) {
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    const DiscToc toc = CurrentToc();
    if (toc.Empty()) return Fail(kCdNoDisc);
    info.totalLength = MsfOf(toc.leadout - toc.tracks.front().start);
    info.firstTrackStart = MsfOf(toc.tracks.front().start + kLeadInSectors);
    info.discId = CddbDiscId(toc);
    info.trackCount = static_cast<uint8_t>(toc.tracks.size() & 0xFF);
    lastError_ = kCdOk;
    return 1;
}

int CCDDevice::GetTrackInfo(int track, CDTrackInfo& info) {
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    const DiscToc toc = CurrentToc();
    if (toc.Empty()) return Fail(kCdNoDisc);
    const TocTrack* t = toc.Find(track);
    if (!t) return Fail(kCdNoSuchTrack);
    info.start = MsfOf(t->start + kLeadInSectors);
    info.length = MsfOf(toc.EndOf(*t) - t->start);
    lastError_ = kCdOk;
    return 1;
}

int CCDDevice::GetPosition(uint32_t& tmsf) {
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    const DiscToc toc = CurrentToc();
    if (toc.Empty()) return Fail(kCdNoDisc);
    int32_t lsn = playback_.HeardLsn();
    // Until a Play sets lastHeard_, or while playback reports no heard sector, the position is the
    // start of the first track.
    if (lastHeard_ < 0 || lsn < 0) lsn = toc.tracks.front().start;
    const TocTrack* t = toc.TrackAt(lsn);
    tmsf = TmsfOfOffset(static_cast<uint32_t>(t->number), static_cast<uint32_t>(lsn - t->start));
    lastError_ = kCdOk;
    return 1;
}

// tmsf names a track and an offset into it. The sector is the track's start plus that offset, and
// it must lie before the track's end.
int CCDDevice::Play(uint32_t tmsf) {
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    const DiscToc toc = CurrentToc();
    if (toc.Empty()) return Fail(kCdNoDisc);
    const TocTrack* t = toc.Find(static_cast<int>(TmsfTrack(tmsf)));
    if (!t) return Fail(kCdNoSuchTrack);
    if (!t->audio) return Fail(kCdNotAudio);
    const int32_t lsn = t->start + static_cast<int32_t>(TmsfOffsetSectors(tmsf));
    if (lsn >= toc.EndOf(*t)) return Fail(kCdBadPosition);
    std::string why;
    lastHeard_ = lsn;
    if (!playback_.Start(
            toc, lsn, [this](int32_t at, uint32_t n, int16_t* out) { return ReadAudio(at, n, out); },
            &why)) {
        return Fail(kCdNoOutput);
    }
    lastError_ = kCdOk;
    return 1;
}

int CCDDevice::Stop() {
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    playback_.Stop();
    lastError_ = kCdOk;
    return 1;
}

// Playing takes precedence. Otherwise a failed read is recorded in lastError_, and the mode is
// stopped when a table of contents can be read and not ready when none can.
int CCDDevice::GetMode() {
    if (!open_) return kCdModeNotReady;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return kCdModeNotReady;  // closed by another thread meanwhile
    RefreshIfChanged();
    if (playback_.Playing()) return kCdModePlaying;
    if (playback_.ReadFailed()) lastError_ = kCdReadFailed;
    std::lock_guard<std::mutex> io(ioMutex_);
    return ReadToc().Empty() ? kCdModeNotReady : kCdModeStopped;
}

// Ejects when a disc is present and closes the tray when none is. An image has no door and
// succeeds without change.
int CCDDevice::ToggleDoor() {
    if (!open_) return 0;
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) return 0;  // closed by another thread meanwhile
    RefreshIfChanged();
    bool image = false;
    bool present = false;
    {
        std::lock_guard<std::mutex> io(ioMutex_);
        image = drive_->image;
        present = !ReadToc().Empty();
    }
    if (image) {
        lastError_ = kCdOk;
        return 1;
    }
    playback_.Stop();
    std::lock_guard<std::mutex> io(ioMutex_);
    if (!drive_->cdio) return Fail(kCdDoorFailed);
    const driver_return_code_t rc =
        present ? Cdio().EjectMedia(drive_->cdio) : Cdio().CloseTray(drive_->cdio);
    if (rc != DRIVER_OP_SUCCESS) return Fail(kCdDoorFailed);
    lastError_ = kCdOk;
    return 1;
}
