/*
 * Turns a disc's track table into what the window shows and hands on: the time and row texts, the
 * default names, and .cda track files for chosen tracks. Track indices here count from 0, while
 * shown numbers and file names count from 1.
 */
#include "zantodesk/cd/CdTrackTable.h"

#include <sys/stat.h>

#include <cstdio>

#include "common/Paths.h"
#include "common/cd/CDTime.h"
#include "common/cd/CDTrackFile.h"

namespace zanto::cd {

std::string TrackTimeText(const TrackEntry& entry) {
    if (!entry.audio) return " ";
    char text[16];
    // A length of 3 minutes 7 seconds prints as " 3: 7", and the blanks at places 0 and 3 then
    // make it "03:07".
    std::snprintf(text, sizeof text, "%2d:%2d", static_cast<int>(MsfMinute(entry.lengthMsf)),
                  static_cast<int>(MsfSecond(entry.lengthMsf)));
    if (text[0] == ' ') text[0] = '0';
    if (text[3] == ' ') text[3] = '0';
    return text;
}

std::string TrackRowText(int index, const std::string& title, const TrackEntry& entry) {
    // Index 0 gives "1."; an entry without audio keeps only the number and the dot.
    std::string text = std::to_string(index + 1) + ".";
    if (entry.audio) text += title;
    return text;
}

bool SameDisc(const CDDiscInfo& a, const CDDiscInfo& b) {
    return a.discId == b.discId && a.trackCount == b.trackCount && a.firstTrackStart == b.firstTrackStart &&
           a.totalLength == b.totalLength;
}

std::vector<TrackRow> TrackRows(const std::vector<TrackEntry>& table, const CCDDiscNames& names) {
    std::vector<TrackRow> rows;
    for (size_t i = 0; i < table.size(); ++i) {
        // A names list shorter than the table leaves the remaining rows without a title.
        const std::string title = i < names.tracks.size() ? names.tracks[i] : std::string();
        rows.push_back({int(i + 1), TrackRowText(int(i), title, table[i]), TrackTimeText(table[i])});
    }
    return rows;
}

CCDDiscNames NamesForTable(const std::vector<TrackEntry>& table, const CCDDiscNames* known) {
    // Known names are used only when they have exactly one title per entry.
    if (known != nullptr && known->tracks.size() == table.size()) return *known;
    CCDDiscNames names;
    names.artist = kNewArtist;
    names.title = kNewAlbum;
    for (size_t i = 0; i < table.size(); ++i) {
        char title[32] = "";
        // An entry without audio keeps the empty title.
        if (table[i].audio) std::snprintf(title, sizeof title, kTrackFormat, static_cast<int>(i + 1));
        names.tracks.emplace_back(title);
    }
    return names;
}

std::vector<std::string> WriteTrackFiles(const std::string& folder, const std::vector<TrackEntry>& table,
                                         const std::vector<int>& chosen, uint32_t discId, uint32_t firstTrackStart,
                                         bool useExisting) {
    std::vector<std::string> written;
    MakeFolders(folder);
    // Starts are counted from the first track: with a first track at sector 150 and a track at
    // sector 1150, the file's startSector is 1000.
    const uint32_t discStart = SectorsOfMsf(firstTrackStart);
    for (int i : chosen) {
        // Indices outside the table and entries without audio are skipped, not reported.
        if (i < 0 || static_cast<size_t>(i) >= table.size() || !table[size_t(i)].audio) continue;
        const TrackEntry& entry = table[size_t(i)];
        // Measured from the disc's own positions, so the tracks after a data track keep their place.
        const uint32_t start = SectorsOfMsf(entry.startMsf);
        CDTrackFileData data;
        data.trackNumber = static_cast<uint16_t>(i + 1);
        data.discId = discId;
        // Clamped to 0 so that a start before the first track does not wrap the unsigned
        // subtraction.
        data.startSector = start >= discStart ? start - discStart : 0;
        data.sectorCount = SectorsOfMsf(entry.lengthMsf);
        data.startMsf = entry.startMsf;
        data.lengthMsf = entry.lengthMsf;
        const std::string path = folder + "/Track" + std::to_string(i + 1) + ".cda";
        struct stat st {};
        // A return of 0 from WriteTrackFile counts as written; otherwise, with useExisting, an
        // existing regular file of that name stands in.
        if (WriteTrackFile(path, data) == 0 || (useExisting && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))) {
            written.push_back(path);
        }
    }
    return written;
}

// Placed under TempFolder, in a "cd-tracks" subfolder that WriteTrackFiles creates when needed.
std::string TrackFileFolder() { return TempFolder() + "/cd-tracks"; }

}  // namespace zanto::cd
