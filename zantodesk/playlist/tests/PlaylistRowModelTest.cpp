/*
 * Tests PlaylistRowModel, which mirrors a PlayQueue into a RowSink: each Update compares the queue
 * with the rows it has already shown and sends only removals, inserts and icon changes, and a row
 * limit makes it bring a long queue in slices, returning true while rows are still to come.
 * RecordingRows applies those calls to a plain vector and counts each kind, so a test can check
 * both what the list ends up showing and how much was redone. Where the queue and the shown rows
 * agree, InStep returns true.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "common/Paths.h"
#include "zantodesk/playlist/PlaylistRowModel.h"
#include "zantodesk/playlist/PlaylistRows.h"
#include "zantodesk/playlist/tests/PlaylistTestKit.h"

using namespace zanto;
using namespace zanto::playlist;
using player::IndexKind;

namespace {

// Rows as a list would hold them, with a count of each kind of change.
struct RecordingRows : RowSink {
    std::vector<EditorRow> rows;
    int removed = 0;
    int inserted = 0;
    int iconsSet = 0;
    // ASSERT_* inside a void override only leaves this call, so a bad range stops the test only
    // through the HasFatalFailure check after each turn.
    void RemoveRows(int first, int count) override {
        ASSERT_GE(first, 0);
        ASSERT_LE(first + count, int(rows.size()));
        rows.erase(rows.begin() + first, rows.begin() + first + count);
        removed += count;
    }
    void InsertRows(int first, const std::vector<EditorRow>& more) override {
        ASSERT_GE(first, 0);
        ASSERT_LE(first, int(rows.size()));
        rows.insert(rows.begin() + first, more.begin(), more.end());
        inserted += int(more.size());
    }
    // Only the upper bound is checked: a negative row would index before the vector.
    void SetRowIcon(int row, int icon) override {
        ASSERT_LT(row, int(rows.size()));
        rows[size_t(row)].icon = icon;
        ++iconsSet;
    }
};

// Adds to the shared fixture a model, the sink it writes to, and a counter that keeps generated
// paths unique.
class PlaylistRowModelTest : public zanto::playlist::testkit::PlaylistFixture {
protected:
    // Every row shows exactly the entry at its place: its id, its title and its icon.
    void ExpectRowsShowTheQueue(const char* after) {
        // The argument names the changes just made, so a failure says which sequence broke the
        // rows; ASSERTs here only leave this helper.
        ASSERT_EQ(sink.rows.size(), size_t(queue.Count())) << after;
        for (int i = 0; i < queue.Count(); ++i) {
            const player::PlayEntry& entry = queue.Entries()[size_t(i)];
            const EditorRow& row = sink.rows[size_t(i)];
            ASSERT_EQ(row.id, entry.id) << after << ", row " << i;
            ASSERT_EQ(row.title, FileNameOf(entry.path)) << after << ", row " << i;
            // The icon comes from the entry's flags and from whether this row's index is the
            // queue's current entry, so moving the current entry changes two rows.
            ASSERT_EQ(row.icon, RowIcon(entry.flags, i == queue.CurrentEntry())) << after << ", row " << i;
            ASSERT_EQ(model.IdOfRow(i), entry.id) << after;
        }
        EXPECT_TRUE(model.InStep(queue)) << after;
    }

    PlaylistRowModel model;
    RecordingRows sink;
    // Incremented by each name() call, giving track0.mp3, track1.mp3 and so on, so no two added
    // entries share a path.
    int named = 0;
};

}  // namespace

TEST_F(PlaylistRowModelTest, AfterAnySequenceOfChangesEveryRowShowsItsEntry) {
    // A fixed seed makes every run apply the same 400 turns, so a failure can be replayed.
    std::mt19937 random(5);
    // Returns 0 for n of 0 or less instead of taking a remainder by zero; changes on an empty
    // queue then use index 0.
    const auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
    const auto name = [&] { return "/music/track" + std::to_string(named++) + ".mp3"; };
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"add", [&] { queue.Add(name()); }},
        {"insert", [&] { queue.Insert(pick(queue.Count() + 1), name()); }},
        {"insert a run", [&] { for (int at = pick(queue.Count() + 1), k = 0; k < 4; ++k) queue.Insert(at + k, name()); }},
        {"remove", [&] { queue.Remove(pick(queue.Count()), IndexKind::ByEntry); }},
        {"remove every other", [&] { for (int i = queue.Count() - 1; i >= 0; i -= 2) queue.Remove(i, IndexKind::ByEntry); }},
        {"mark", [&] { queue.SetFlags(pick(queue.Count()), uint8_t(pick(2)), IndexKind::ByEntry); }},
        {"move on", [&] { queue.SetPosition(pick(queue.Count()), IndexKind::ByEntry); }},
        {"step", [&] { queue.StepForward(player::kPlayRepeatAll); }},
        {"random mode", [&] { queue.SetMode(player::PlayMode(pick(5))); }},
        {"drop moves rows", [&] {
             // Needs at least three entries; the path is taken out and put back at another place,
             // as a drag inside the list does.
             if (queue.Count() < 3) return;
             const int row = pick(queue.Count());
             const std::string path = queue.PathOf(row, IndexKind::ByEntry);
             queue.Remove(row, IndexKind::ByEntry);
             queue.Insert(pick(queue.Count() + 1), path);
         }},
        {"clear", [&] { if (pick(8) == 0) queue.Clear(); }},
    };
    for (int turn = 0; turn < 400; ++turn) {
        // One to three changes between two looks, as between two timer ticks.
        std::string after;
        for (int k = 1 + pick(3); k > 0; --k) {
            const auto& c = changes[size_t(pick(int(std::size(changes))))];
            c.change();
            after += std::string(c.name) + " ";
        }
        // Without a row limit Update brings every row in one call and so returns false: nothing is
        // left for a later call.
        EXPECT_FALSE(model.Update(queue, sink));
        ExpectRowsShowTheQueue(after.c_str());
        // Stops at the first broken turn, since the helper's ASSERTs cannot end the test
        // themselves.
        if (HasFatalFailure()) return;
    }
}

TEST_F(PlaylistRowModelTest, RowsStayBoundToTheirEntries) {
    for (int i = 0; i < 6; ++i) queue.Add("/m/" + std::to_string(i) + ".mp3");
    model.Update(queue, sink);
    ExpectRowsShowTheQueue("adding");
    // Marks and the current entry change icons only; no row is remade.
    sink.removed = sink.inserted = sink.iconsSet = 0;
    // Unmarking entry 4 and moving the current entry from 0 to 2 touches three icons and no row's
    // place.
    queue.SetFlags(4, 0, IndexKind::ByEntry);
    queue.SetPosition(2, IndexKind::ByEntry);
    model.Update(queue, sink);
    EXPECT_EQ(sink.removed + sink.inserted, 0);
    EXPECT_EQ(sink.iconsSet, 3);  // entry 4, the old current entry 0 and the new one
    // An entry removed above and one added below: the rows between keep their place in the list.
    queue.Remove(1, IndexKind::ByEntry);
    queue.Add("/m/6.mp3");
    model.Update(queue, sink);
    // Exactly the removed row and the added one are touched; the four rows between keep their
    // place in the list.
    EXPECT_EQ(sink.removed, 1);
    EXPECT_EQ(sink.inserted, 1);
    ExpectRowsShowTheQueue("removing and adding");
    // Nothing changed: nothing to do.
    sink.removed = sink.inserted = sink.iconsSet = 0;
    // A second Update with the queue unchanged must send nothing at all to the sink.
    model.Update(queue, sink);
    EXPECT_EQ(sink.removed + sink.inserted + sink.iconsSet, 0);
}

TEST_F(PlaylistRowModelTest, ALongListComesInSlicesThatStayInOrder) {
    for (int i = 0; i < 10; ++i) queue.Add("/m/" + std::to_string(i) + ".mp3");
    // With a limit of 4 only four of the ten rows arrive, and true says more are to come.
    ASSERT_TRUE(model.Update(queue, sink, 4));
    EXPECT_EQ(sink.rows.size(), 4u);
    EXPECT_FALSE(model.InStep(queue));
    // Meanwhile the player removes a shown entry and adds one at the top.
    queue.Remove(1, IndexKind::ByEntry);
    queue.Insert(0, "/m/top.mp3");
    ASSERT_TRUE(model.Update(queue, sink, 4));
    // Whatever is shown is the queue's entries in the queue's order.
    std::vector<uint32_t> ids;
    for (const auto& e : queue.Entries()) ids.push_back(e.id);
    // Each row's id must be found at or after the previous row's match, so the shown rows form an
    // in-order subsequence of the queue even mid-load.
    size_t at = 0;
    for (const EditorRow& row : sink.rows) {
        while (at < ids.size() && ids[at] != row.id) ++at;
        ASSERT_LT(at, ids.size()) << "row " << row.title << " is out of order or not in the queue";
    }
    // Keeps asking for slices of four until Update returns false, after which every row must match
    // the queue.
    while (model.Update(queue, sink, 4)) {
    }
    ExpectRowsShowTheQueue("the last slice");
}

TEST_F(PlaylistRowModelTest, NewRowsComeSelectedWhenMarkedWithTheirTitle) {
    // A title function given to the constructor replaces the plain file name as the row text.
    PlaylistRowModel titled([](const player::PlayEntry& e) { return "title of " + FileNameOf(e.path); });
    queue.Add("/m/a.mp3");
    queue.Add("/m/b.mp3");
    queue.SetFlags(1, 0, IndexKind::ByEntry);
    titled.Update(queue, sink);
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[0].title, "title of a.mp3");
    // Entries start marked, and the marked field carries into the row; per this test's name, it
    // selects the row.
    EXPECT_TRUE(sink.rows[0].marked);
    EXPECT_FALSE(sink.rows[1].marked);
    // Entry 0 is the queue's current entry, so its icon is the marked-and-current one.
    EXPECT_EQ(sink.rows[0].icon, kIconMarkedCurrent);
    EXPECT_EQ(sink.rows[1].icon, kIconUnmarked);
}
