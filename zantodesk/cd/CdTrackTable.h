#pragma once
// The CD window's picture of a disc without the window: one entry per track with its start and
// length (or none for a track that is not audio), the rows' texts, the names' defaults, and the
// track files written for chosen tracks.
#include <cstdint>
#include <string>
#include <vector>

#include "common/cd/CDDiscNames.h"

namespace zanto::cd {

struct TrackEntry {
    bool audio = false;  // false: a data track, or its information could not be read
    uint32_t startMsf = 0;
    uint32_t lengthMsf = 0;
};

// Strings 504 to 506.
inline constexpr const char* kNewArtist = "New Artist";
inline constexpr const char* kNewAlbum = "New Album";
inline constexpr const char* kTrackFormat = "Track %d";

// "mm:ss" of a length: "%2d:%2d" with a blank in the first and fourth place made "0"; one blank
// for an entry without audio.
std::string TrackTimeText(const TrackEntry& entry);
// "n." followed by the title (no title for an entry without audio).
std::string TrackRowText(int index, const std::string& title, const TrackEntry& entry);

// The same disc: identity, track count, first track's start and total length all agree (the
// identity alone is a checksum that two discs may share).
bool SameDisc(const CDDiscInfo& a, const CDDiscInfo& b);

// One row of the track list, bound to its track by number (from 1).
struct TrackRow {
    int track = 0;
    std::string text;
    std::string time;
};
// The rows of a disc, one per table entry in disc order.
std::vector<TrackRow> TrackRows(const std::vector<TrackEntry>& table, const CCDDiscNames& names);

// Names from the cache (or CD-Text) when they have one title per entry; otherwise the defaults:
// "New Artist", "New Album" and "Track n" (empty for an entry without audio).
CCDDiscNames NamesForTable(const std::vector<TrackEntry>& table, const CCDDiscNames* known);

// Writes "<folder>/Track<n>.cda" for every chosen entry that has audio; its start is its place
// from the disc's first track on (firstTrackStart, MSF). A file that cannot be written is left
// out, unless useExisting and a file of that name is there already. Returns the paths written.
std::vector<std::string> WriteTrackFiles(const std::string& folder, const std::vector<TrackEntry>& table,
                                         const std::vector<int>& chosen, uint32_t discId, uint32_t firstTrackStart,
                                         bool useExisting);

// The per-user folder track files go to (the program's folder is read-only).
std::string TrackFileFolder();

}  // namespace zanto::cd
