/*
 * Tests the free functions the editor uses on rows: the icon chosen from an entry's mark and
 * current state, the title from a file's name, tags or CD track cache, toggling marks on click,
 * dropping names into the queue and moving rows one place. Each test builds a queue of real files
 * through the fixture and checks the whole queue afterwards, including which entry is current, so
 * it shows that the functions move the current mark along with the entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/cd/CDTrackFile.h"
#include "common/cd/PrivateProfile.h"
#include "common/testing/MusicFixtures.h"
#include "zantodesk/playlist/PlaylistRows.h"
#include "zantodesk/playlist/tests/PlaylistTestKit.h"

using namespace zanto;
using namespace zanto::playlist;
using player::IndexKind;

namespace {

class PlaylistRowsTest : public zanto::playlist::testkit::PlaylistFixture {
protected:
    // The raw flag byte of every entry in queue order, for comparing the whole queue's marks at
    // once.
    std::vector<uint8_t> Flags() const {
        std::vector<uint8_t> out;
        for (const auto& e : queue.Entries()) out.push_back(e.flags);
        return out;
    }
    void AddFiles(int n) {
        for (int i = 0; i < n; ++i) queue.Add(Mp3("t" + std::to_string(i) + ".mp3"));
    }
};

}  // namespace

TEST_F(PlaylistRowsTest, IconFollowsMarkAndCurrent) {
    EXPECT_EQ(RowIcon(0, false), kIconUnmarked);
    EXPECT_EQ(RowIcon(0, true), kIconUnmarkedCurrent);
    EXPECT_EQ(RowIcon(player::kEntryMarked, false), kIconMarked);
    EXPECT_EQ(RowIcon(player::kEntryMarked | player::kEntrySelected, true), kIconMarkedCurrent);
    // The selected bit alone does not count as marked: only the mark and being current pick the
    // icon.
    EXPECT_EQ(RowIcon(player::kEntrySelected, false), kIconUnmarked);
}

TEST_F(PlaylistRowsTest, TitleIsTheFileNameOrTheCachedTrackTitle) {
    const std::string ini = dir / "CDPLAYER.INI";
    // The title cache keeps titles under the disc id in hex; here key "1" serves track number 2.
    ASSERT_TRUE(cd::WriteProfileString(ini, "2F0A", "1", "Signal Fires"));
    cd::CDTrackFileData known;
    known.trackNumber = 2;
    known.discId = 0x2F0A;
    ASSERT_EQ(cd::WriteTrackFile(dir / "Track2.cda", known), 0);
    cd::CDTrackFileData unknown = known;
    unknown.discId = 0x1234;
    ASSERT_EQ(cd::WriteTrackFile(dir / "Other.CDA", unknown), 0);

    // A track file whose disc and track are in the cache shows the cached title; an unknown disc,
    // another file, a file that is not a track file and a missing one all fall back to the file
    // name.
    EXPECT_EQ(RowTitle(dir / "Track2.cda", ini), "Signal Fires");
    EXPECT_EQ(RowTitle(dir / "Other.CDA", ini), "Other.CDA");
    EXPECT_EQ(RowTitle(Mp3("Harbour Lights.mp3"), ini), "Harbour Lights.mp3");
    EXPECT_EQ(RowTitle(Text("fake.cda", "not a track file"), ini), "fake.cda");
    EXPECT_EQ(RowTitle(dir / "gone.cda", ini), "gone.cda");
}

TEST_F(PlaylistRowsTest, TitleOfAMusicFileComesFromItsTags) {
    if (!zanto::testkit::HaveEncoder("pcm_s16le")) GTEST_SKIP() << "no ffmpeg to make music with";
    zanto::testkit::Music music;
    music.seconds = 0.2;
    const std::string wav = dir / "01 track.wav";
    ASSERT_TRUE(zanto::testkit::MakeMusic(wav, zanto::testkit::MusicFormats()[5], music));
    // Artist and title from the file's tags are joined by an en dash.
    EXPECT_EQ(RowTitle(wav), "Band \u2013 Song");
    // Tags changed on disk are read again.
    music.artist.clear();
    music.title = "Other";
    ASSERT_TRUE(zanto::testkit::MakeMusic(wav + ".new.wav", zanto::testkit::MusicFormats()[5], music));
    // The file is replaced in place, and the new title must appear, so RowTitle reads the tags
    // again rather than keeping the first answer.
    std::filesystem::rename(wav + ".new.wav", wav);
    EXPECT_EQ(RowTitle(wav), "Other");
}

TEST_F(PlaylistRowsTest, IconClickTogglesTheClickedRowOrEverySelectedRow) {
    AddFiles(4);
    queue.SetFlags(1, 0, IndexKind::ByEntry);
    // An unselected row: only that one, to the opposite of its own mark.
    EXPECT_EQ(ToggleMarks(queue, 1, false, {0, 2}), std::vector<int>{1});
    EXPECT_EQ(Flags(), (std::vector<uint8_t>{1, 1, 1, 1}));
    // A selected row: every selected row takes the opposite of the clicked row's mark.
    queue.SetFlags(2, 0, IndexKind::ByEntry);
    // Row 0 is marked, so every selected row takes unmarked; row 2, already unmarked, is still
    // returned as changed.
    EXPECT_EQ(ToggleMarks(queue, 0, true, {0, 2, 3}), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(Flags(), (std::vector<uint8_t>{0, 1, 0, 0}));
    // A clicked row outside the queue changes nothing and returns no rows.
    EXPECT_TRUE(ToggleMarks(queue, 7, false, {}).empty());
    EXPECT_TRUE(ToggleMarks(queue, -1, true, {0}).empty());
}

TEST_F(PlaylistRowsTest, MovingThePlayingEntryKeepsItCurrentAtItsNewIndex) {
    AddFiles(5);
    const std::vector<std::string> before = Paths();
    queue.SetPosition(3, IndexKind::ByEntry);
    // Rows 1 and 3 dragged to row 5 (after the last): the target moves up by two.
    const DroppedRange range = DropNames(files, queue, {before[1], before[3]}, 5, {1, 3});
    EXPECT_EQ(range.first, 3);
    EXPECT_EQ(range.end, 5);
    EXPECT_EQ(Paths(), (std::vector<std::string>{before[0], before[2], before[4], before[1], before[3]}));
    EXPECT_EQ(queue.CurrentEntry(), 4);

    // Moved to the top, the second of the dragged rows playing.
    queue.SetPosition(3, IndexKind::ByEntry);
    // The queue is now before 0, 2, 4, 1, 3 and position 3 is before[1]; dropped at the top it
    // ends at index 1.
    DropNames(files, queue, {before[4], before[1]}, 0, {2, 3});
    EXPECT_EQ(Paths(), (std::vector<std::string>{before[4], before[1], before[0], before[2], before[3]}));
    EXPECT_EQ(queue.CurrentEntry(), 1);
}

TEST_F(PlaylistRowsTest, DropFromOutsideInsertsAtTheTargetAndLeavesTheCurrentEntry) {
    AddFiles(3);
    queue.SetPosition(2, IndexKind::ByEntry);
    const std::string extra = Mp3("new.mp3");
    // No source rows means names from outside: the missing file is skipped, so one entry lands at
    // 1 and the range is [1, 2).
    const DroppedRange range = DropNames(files, queue, {extra, dir / "missing.mp3"}, 1, {});
    EXPECT_EQ(range.first, 1);
    EXPECT_EQ(range.end, 2);
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_EQ(queue.PathOf(1, IndexKind::ByEntry), extra);
    // The current entry keeps playing: it was at 2 and is pushed to 3 by the insert above it.
    EXPECT_EQ(queue.CurrentEntry(), 3);
    // A target beyond the list is the end.
    EXPECT_EQ(DropNames(files, queue, {extra}, 99, {}).first, 4);
}

TEST_F(PlaylistRowsTest, MovingRowsOnePlaceKeepsTheirFlagsAndTheCurrentEntry) {
    struct Case {
        std::vector<int> rows;
        int step;
        int first;                  // what it returns
        std::vector<int> order;     // the old rows in their new order
    };
    const Case cases[] = {
        {{2}, -1, 1, {0, 2, 1, 3, 4}},
        {{2, 3}, -1, 1, {0, 2, 3, 1, 4}},
        {{1, 2}, 1, 2, {0, 3, 1, 2, 4}},
        {{0, 3}, 1, 3, {1, 2, 4, 0, 3}},  // a broken selection closes up as a drag's does
        {{0}, -1, -1, {0, 1, 2, 3, 4}},   // nothing above the first row
        {{3, 4}, 1, -1, {0, 1, 2, 3, 4}},
        {{}, 1, -1, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        queue.Clear();
        AddFiles(5);
        const std::vector<std::string> before = Paths();
        queue.SetFlags(2, 0, IndexKind::ByEntry);  // unmarked: stays so
        queue.SetPosition(2, IndexKind::ByEntry);
        std::filesystem::remove(before[2]);  // a file that has gone moves all the same
        // The return is the new index of the first moved row, or -1 when nothing can move one
        // place that way.
        EXPECT_EQ(MoveRowsOnePlace(queue, c.rows, c.step), c.first);
        std::vector<std::string> expected;
        for (int old : c.order) expected.push_back(before[size_t(old)]);
        EXPECT_EQ(Paths(), expected);
        // Where the old row 2, current and unmarked, ended up; it must still be current and still
        // unmarked there.
        const int now = int(std::find(c.order.begin(), c.order.end(), 2) - c.order.begin());
        EXPECT_EQ(queue.CurrentEntry(), now);
        EXPECT_EQ(queue.FlagsOf(now, IndexKind::ByEntry) & player::kEntryMarked, 0);
        // Four of five entries stay marked, so the move carries each entry's flags with it.
        EXPECT_EQ(queue.CountMarked(), 4);
    }
}
