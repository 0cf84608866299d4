/*
 * Checks the track-table helpers that need no drive: the time and row texts of a track, the names
 * chosen for a table, and the track files written for chosen tracks. The file checks read each
 * written file back and compare its number, disc identity and sector places. The last case covers
 * files that cannot be written, with and without leave to reuse an existing one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/cd/CDTime.h"
#include "common/cd/CDTrackFile.h"
#include "common/stream/MediaFileStream.h"
#include "common/testing/TempDir.h"
#include "zantodesk/cd/CdTrackTable.h"

using namespace zanto;
using namespace zanto::cd;

namespace {

// Start and length are given in sectors and turned into MSF, so Audio(75, 75) is a one-second
// track starting one second in.
TrackEntry Audio(uint32_t startSectors, uint32_t lengthSectors) {
    return {true, MsfOfSectors(startSectors), MsfOfSectors(lengthSectors)};
}

// EXPECT rather than ASSERT: after a failed open or read the test goes on with the default track,
// so the field checks fail as well, each naming the path.
CCDTrackFile ReadTrack(const std::string& path) {
    CMediaFileStream stream;
    CCDTrackFile track;
    EXPECT_EQ(stream.Open(path.c_str()), 1) << path;
    EXPECT_EQ(track.Read(stream), 1) << path;
    return track;
}

}  // namespace

TEST(CdTrackTableTest, TimesAndRowTexts) {
    struct {
        TrackEntry entry;
        const char* time;
    } cases[] = {
        {{true, 0, MakeMsf(3, 7, 40)}, "03:07"},
        {{true, 0, MakeMsf(12, 30, 0)}, "12:30"},
        {{true, 0, MakeMsf(0, 5, 0)}, "00:05"},
        {{true, 0, MakeMsf(74, 59, 74)}, "74:59"},
        {{false, 0, 0}, " "},
    };
    // Frames are dropped, not rounded: 3 min 7 s 40 frames shows "03:07". A data track shows a
    // single space.
    for (const auto& c : cases) EXPECT_EQ(TrackTimeText(c.entry), c.time);
    EXPECT_EQ(TrackRowText(0, "Low Tide", {true, 0, 0}), "1.Low Tide");
    EXPECT_EQ(TrackRowText(11, "", {false, 0, 0}), "12.");
    // A data track's row keeps its number but never its name.
    EXPECT_EQ(TrackRowText(0, "ignored", {false, 0, 0}), "1.");
}

TEST(CdTrackTableTest, DefaultNamesUnlessTheKnownOnesFitTheTable) {
    const std::vector<TrackEntry> table = {{false, 0, 0}, Audio(75, 75), Audio(150, 75)};
    const CCDDiscNames defaults = NamesForTable(table, nullptr);
    EXPECT_EQ(defaults.artist, "New Artist");
    EXPECT_EQ(defaults.title, "New Album");
    // The data track at index 0 gets an empty name, and audio tracks are named by table position
    // plus one.
    EXPECT_EQ(defaults.tracks, (std::vector<std::string>{"", "Track 2", "Track 3"}));
    CCDDiscNames known{"Artist", "Album", {"a", "b", "c"}};
    EXPECT_EQ(NamesForTable(table, &known).tracks, known.tracks);
    known.tracks.pop_back();
    // With one known name fewer than table rows, no known name is used, the artist included.
    EXPECT_EQ(NamesForTable(table, &known).artist, "New Artist");
}

TEST(CdTrackTableTest, TrackFilesKeepTheirDiscPlaces) {
    testkit::TempDir dir;
    const uint32_t discStart = 150;  // the lead-in before the first track
    // First track four minutes long: the second one starts 18000 sectors in.
    const std::vector<TrackEntry> table = {Audio(discStart, 18000), Audio(discStart + 18000, 1000)};
    const auto paths = WriteTrackFiles(dir / "out", table, {1}, 0x2F0A, MsfOfSectors(discStart), false);
    ASSERT_EQ(paths, std::vector<std::string>{dir / "out/Track2.cda"});
    const CCDTrackFile second = ReadTrack(paths[0]);
    EXPECT_EQ(second.TrackNumber(), 2);
    EXPECT_EQ(second.DiscId(), 0x2F0Au);
    // StartSector counts from the disc start: 150 + 18000 less 150 gives 18000. StartMsf keeps the
    // absolute place.
    EXPECT_EQ(second.StartSector(), 18000u);
    EXPECT_EQ(second.SectorCount(), 1000u);
    EXPECT_EQ(second.StartMsf(), MsfOfSectors(discStart + 18000));

    // A data track first: no file for it, and the audio tracks keep their numbers and places.
    const std::vector<TrackEntry> mixed = {{false, 0, 0}, Audio(discStart + 300, 75), Audio(discStart + 375, 75)};
    const auto files = WriteTrackFiles(dir / "mixed", mixed, {0, 1, 2}, 1, MsfOfSectors(discStart), false);
    EXPECT_EQ(files, (std::vector<std::string>{dir / "mixed/Track2.cda", dir / "mixed/Track3.cda"}));
    // Track3 starts at 150 + 375 = 525 sectors, less the 150 of the disc start, so 375.
    EXPECT_EQ(ReadTrack(files[1]).StartSector(), 375u);
}

TEST(CdTrackTableTest, AFileThatCannotBeWrittenIsLeftOutUnlessAnOldOneMayServe) {
    testkit::TempDir dir;
    const std::vector<TrackEntry> table = {Audio(150, 75), Audio(225, 75)};
    // A folder in the way of a track file: never a usable file.
    ASSERT_EQ(::mkdir((dir / "Track1.cda").c_str(), 0755), 0);
    // The last argument is true, yet Track1 is still left out because a folder stands where its
    // file would go.
    EXPECT_EQ(WriteTrackFiles(dir.Path(), table, {0, 1}, 1, MsfOfSectors(150), true),
              std::vector<std::string>{dir / "Track2.cda"});
    if (::geteuid() == 0) GTEST_SKIP() << "read-only files stay writable for root";
    ASSERT_EQ(::chmod((dir / "Track2.cda").c_str(), 0444), 0);
    EXPECT_TRUE(WriteTrackFiles(dir.Path(), table, {1}, 1, MsfOfSectors(150), false).empty());
    // Track2.cda is now read-only. Without leave it gives no path; with leave the existing file is
    // returned.
    EXPECT_EQ(WriteTrackFiles(dir.Path(), table, {1}, 1, MsfOfSectors(150), true).size(), 1u);
}
