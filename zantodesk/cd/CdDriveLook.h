#pragma once
// One look at the drive, as the drive watch takes it: whether the drive opens, whether a disc is
// in, and, when that disc is not the one shown, the new disc's tracks and names. It only calls the
// drive, so it runs on the drive's own thread; the window shows the answer.
#include <string>
#include <vector>

#include "common/cd/CDDiscNames.h"
#include "zantodesk/cd/CdDriveAccess.h"
#include "zantodesk/cd/CdTrackTable.h"

namespace zanto::cd {

// The disc the window shows, as the look compares the drive's disc with it.
struct ShownDisc {
    bool present = false;
    CDDiscInfo info;
};

struct DriveLook {
    bool opened = false;  // false: held by another user, or no drive (problem may say why)
    std::string problem;
    bool present = false;
    // Another disc than the one shown, or a disc put in or taken out: the fields below hold it.
    bool changed = false;
    CDDiscInfo info;  // with present
    std::vector<TrackEntry> table;
    CCDDiscNames names;
};

// Opens the drive, looks and closes it again.
DriveLook LookAtDrive(CdDriveAccess& drive, const ShownDisc& shown, int waitMs);

}  // namespace zanto::cd
