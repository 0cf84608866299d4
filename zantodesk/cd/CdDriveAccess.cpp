/*
 * Adapts a CCDDevice to the CdDriveAccess interface, with one difference: a source naming a disc
 * image (.cue, .bin, .toc or .nrg) whose file is missing opens as a drive without a disc instead
 * of failing. Open records that state in empty_, and the disc queries then answer "no disc"
 * without reaching the device until Close clears it. When a cue sheet exists but the device still
 * reports no drive, Open keeps CueProblem's sentence for Problem. MakeDeviceDrive is the way to
 * get this implementation.
 */
#include "zantodesk/cd/CdDriveAccess.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "common/cd/CueSheet.h"

namespace zanto::cd {
namespace {

// Takes everything from the last dot on, lowercased: "Disc.CUE" gives ".cue", and a path with no
// dot gives an empty string.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = path.substr(dot);
    // Each char goes through unsigned char so that std::tolower never sees a negative value.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool IsImagePath(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext == ".cue" || ext == ".bin" || ext == ".toc" || ext == ".nrg";
}

class DeviceDrive final : public CdDriveAccess {
public:
    explicit DeviceDrive(std::string source) : source_(std::move(source)) {}

    bool Open(int waitMs) override {
        // Reset first, so an empty drive or a problem from an earlier Open does not outlast this
        // one.
        empty_ = false;
        problem_.clear();
        // Only a result of 1 counts as opened; in that case empty_ stays false and the device
        // answers every query.
        if (device_.Open(waitMs) == 1) return true;
        // An image that is not there is a drive without a disc, not a missing drive.
        const std::string source = Source();
        struct stat st {};
        // A failing stat is taken as the image file being absent.
        const bool imageMissing = IsImagePath(source) && ::stat(source.c_str(), &st) != 0;
        // Both conditions are needed: any other failure, or a missing path that is not an image,
        // still fails.
        empty_ = device_.GetLastError() == kCdNoDrive && imageMissing;
        // A cue sheet that is there but cannot give a disc says why, rather than "waiting" for ever.
        if (device_.GetLastError() == kCdNoDrive && !imageMissing && LowerExtension(source) == ".cue") {
            problem_ = CueProblem(source);
        }
        // True here means opened without a disc, so the caller treats the drive as present but
        // empty.
        return empty_;
    }
    void Close() override {
        empty_ = false;
        device_.Close();
    }
    bool IsMediaPresent() override { return !empty_ && device_.IsMediaPresent() == 1; }
    int GetDiscInfo(CDDiscInfo& info) override { return empty_ ? 0 : device_.GetDiscInfo(info); }
    int IsAudioTrack(int track) override { return empty_ ? -1 : device_.IsAudioTrack(track); }
    bool GetTrackInfo(int track, CDTrackInfo& info) override { return !empty_ && device_.GetTrackInfo(track, info) == 1; }
    bool ToggleDoor() override { return !empty_ && device_.ToggleDoor() == 1; }
    bool GetCdText(CCDDiscNames& names) override { return !empty_ && device_.GetCdText(names) == 1; }
    bool IsImage() const override { return IsImagePath(Source()); }
    std::string Problem() const override { return problem_; }

private:
    // An empty source_ defers to SelectedCdSource on each call, so a change of selection is seen
    // by the next Open.
    std::string Source() const { return source_.empty() ? SelectedCdSource() : source_; }

    std::string source_;
    std::string problem_;
    // Declared after source_ so that source_ is already constructed when it is handed to the
    // device.
    CCDDevice device_{Clock::System(), source_, DefaultSinkFactory()};
    bool empty_ = false;
};

}  // namespace

std::unique_ptr<CdDriveAccess> MakeDeviceDrive(std::string source) { return std::make_unique<DeviceDrive>(std::move(source)); }

}  // namespace zanto::cd
