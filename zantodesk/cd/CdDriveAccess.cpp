#include "zantodesk/cd/CdDriveAccess.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace zanto::cd {
namespace {

bool IsImagePath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".cue" || ext == ".bin" || ext == ".toc" || ext == ".nrg";
}

class DeviceDrive final : public CdDriveAccess {
public:
    explicit DeviceDrive(std::string source) : source_(std::move(source)) {}

    bool Open(int waitMs) override {
        empty_ = false;
        if (device_.Open(waitMs) == 1) return true;
        // An image that is not there is a drive without a disc, not a missing drive.
        const std::string source = source_.empty() ? SelectedCdSource() : source_;
        struct stat st {};
        empty_ = device_.GetLastError() == kCdNoDrive && IsImagePath(source) && ::stat(source.c_str(), &st) != 0;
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

private:
    std::string source_;
    CCDDevice device_{Clock::System(), source_, DefaultSinkFactory()};
    bool empty_ = false;
};

}  // namespace

std::unique_ptr<CdDriveAccess> MakeDeviceDrive(std::string source) { return std::make_unique<DeviceDrive>(std::move(source)); }

}  // namespace zanto::cd
