#pragma once
// What the CD window asks of the drive, behind an interface: the drive itself in the program, a
// drive the test controls in tests.
#include <memory>
#include <string>

#include "common/cd/CDDevice.h"

namespace zanto::cd {

class CdDriveAccess : public CDDiscInfoSource {
public:
    // Opens within waitMs; false when another user holds the drive (or there is none).
    virtual bool Open(int waitMs) = 0;
    virtual void Close() = 0;
    virtual bool IsMediaPresent() = 0;
    virtual int IsAudioTrack(int track) = 0;
    virtual bool GetTrackInfo(int track, CDTrackInfo& info) = 0;
    virtual bool ToggleDoor() = 0;
    virtual bool GetCdText(CCDDiscNames& names) = 0;
    // The drive is a disc image (no tray to open).
    virtual bool IsImage() const = 0;
    // Why the last Open failed, in a sentence for the user, when it is known (a disc image that
    // cannot be used); empty otherwise.
    virtual std::string Problem() const = 0;
};

// The drive or image selected for the program (source empty), or the given one. A disc image
// stands for a drive with a disc: while its file is missing, the drive opens empty.
std::unique_ptr<CdDriveAccess> MakeDeviceDrive(std::string source = {});

}  // namespace zanto::cd
