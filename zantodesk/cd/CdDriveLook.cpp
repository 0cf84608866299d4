#include "zantodesk/cd/CdDriveLook.h"

namespace zanto::cd {
namespace {

// The tracks and names of the disc in the open drive; nothing when its information cannot be read.
void ReadDisc(CdDriveAccess& drive, DriveLook& look) {
    if (!look.present || drive.GetDiscInfo(look.info) != 1) return;
    for (int track = 1; track <= look.info.trackCount; ++track) {
        TrackEntry entry;
        CDTrackInfo ti;
        if (drive.IsAudioTrack(track) > 0 && drive.GetTrackInfo(track, ti)) {
            entry.audio = true;
            entry.startMsf = ti.start;
            entry.lengthMsf = ti.length;
        }
        look.table.push_back(entry);
    }
    if (look.table.empty()) return;
    CCDDiscNames known;
    if (LoadDiscNames(drive, known) == 1 && known.tracks.size() == look.table.size()) {
        look.names = known;
    } else if (drive.GetCdText(known) && known.tracks.size() == look.table.size()) {
        // No usable cache entry: the disc's own texts, each missing one from the defaults.
        const CCDDiscNames defaults = NamesForTable(look.table, nullptr);
        look.names.artist = known.artist.empty() ? defaults.artist : known.artist;
        look.names.title = known.title.empty() ? defaults.title : known.title;
        for (size_t i = 0; i < look.table.size(); ++i) {
            look.names.tracks.push_back(known.tracks[i].empty() || !look.table[i].audio ? defaults.tracks[i] : known.tracks[i]);
        }
    } else {
        look.names = NamesForTable(look.table, nullptr);
    }
}

}  // namespace

DriveLook LookAtDrive(CdDriveAccess& drive, const ShownDisc& shown, int waitMs) {
    DriveLook look;
    look.opened = drive.Open(waitMs);
    if (!look.opened) {
        look.problem = drive.Problem();
        drive.Close();
        return look;
    }
    look.present = drive.IsMediaPresent();
    // Another disc put in between two looks is a change as much as a disc put in or taken out:
    // its names must show, and its track files must carry its identity.
    CDDiscInfo info;
    look.changed = look.present != shown.present ||
                   (look.present && (drive.GetDiscInfo(info) != 1 || !SameDisc(info, shown.info)));
    if (look.changed) ReadDisc(drive, look);
    drive.Close();
    return look;
}

}  // namespace zanto::cd
