/*
 * Tests PlayQueue, which keeps a list of path entries and, separately, a play order: a vector of
 * entry indices with a position into it. It also keeps per-entry flags with marked and selected
 * counts, stable ids and a revision counter. Tests build queues with Fill or Start on a FakeClock
 * whose seconds seed the shuffle. They then compare list order (Paths) and play order (Order,
 * PlayOrderPaths) on their own. IsPermutation is the invariant most tests assert: the order must
 * hold each entry index exactly once. Table-driven cases tag failures with the case name, and two
 * long randomized runs check that the invariants survive mixed operations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "zantodesk/queue/PlayQueue.h"

using namespace zanto;
using namespace zanto::player;

namespace {

// Converts int literals to the uint16_t element type Order() returns, so EXPECT_EQ compares
// vectors of the same type.
std::vector<uint16_t> Seq(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

// Entry i gets the path "e" + i when the queue starts empty, which the expected path lists in the
// tables rely on.
void Fill(PlayQueue& q, int n) {
    for (int i = 0; i < n; ++i) q.Add("e" + std::to_string(i));
}

// List order as held in Entries(), which is not the play order once a random mode has shuffled.
std::vector<std::string> Paths(const PlayQueue& q) {
    std::vector<std::string> out;
    for (const auto& e : q.Entries()) out.push_back(e.path);
    return out;
}

// n entries in mode, the position on order place position.
void Start(PlayQueue& q, int n, PlayMode mode, int position) {
    // Filling before SetMode lets the shuffle cover all n entries, and setting the position
    // afterwards makes it name a place in the shuffled order.
    Fill(q, n);
    q.SetMode(mode);
    q.SetPosition(position, IndexKind::ByOrder);
}

// The paths in play order.
std::vector<std::string> PlayOrderPaths(const PlayQueue& q) {
    std::vector<std::string> out;
    // Each order element is an entry index, so mapping it through PathOf by entry gives play order
    // as paths, which stays comparable after removals renumber the entries.
    for (uint16_t e : q.Order()) out.push_back(q.PathOf(e, IndexKind::ByEntry));
    return out;
}

// Sorting and checking sorted[i] == i proves each value 0..size-1 appears once, and the size check
// ties the order to Count: {2,0,1} passes with Count 3, while {0,0,2} fails at slot 1.
bool IsPermutation(const PlayQueue& q) {
    std::vector<uint16_t> sorted = q.Order();
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i) return false;
    return int(sorted.size()) == q.Count();
}

}  // namespace

// Pins the first seven draws after seed 1, since the expected shuffles in later tests are worked
// out by hand from these same draws; the all-ones seed only checks the draw stays within 0..kMax.
TEST(PlayQueueRandomTest, FollowsTheClassicGenerator) {
    PlayQueueRandom r;
    r.Seed(1);
    std::vector<int> got;
    for (int i = 0; i < 7; ++i) got.push_back(r.Next());
    EXPECT_EQ(got, (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478}));
    r.Seed(0xFFFFFFFFu);  // the state wraps in 32 bits
    int v = r.Next();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, PlayQueueRandom::kMax);
}

// An empty queue reports -1 for position and current entry; the first Add moves the position to 0.
// Each new entry starts marked but not selected, so CountMarked follows the number of adds.
TEST(PlayQueueTest, AddingToAnEmptyQueueStartsAtTheFirstEntry) {
    FakeClock clock;
    PlayQueue q(clock);
    EXPECT_EQ(q.Position(), -1);
    EXPECT_EQ(q.CurrentEntry(), -1);
    EXPECT_EQ(q.Add("a"), 0);
    EXPECT_EQ(q.Add("b"), 1);
    EXPECT_EQ(q.Add("c"), 2);
    EXPECT_EQ(q.Order(), Seq({0, 1, 2}));
    EXPECT_EQ(q.Position(), 0);
    EXPECT_EQ(q.CurrentPath(), "a");
    EXPECT_EQ(q.CountMarked(), 3);
    EXPECT_EQ(q.CountSelected(), 0);
    EXPECT_EQ(q.CurrentFlags(), kEntryMarked);
}

TEST(PlayQueueTest, InsertKeepsListOrderAndTheCurrentEntry) {
    struct Case {
        const char* name;
        int count, position, at;
        int result;
        std::vector<std::string> paths;
        int newPosition;
    } cases[] = {
        {"into empty queue", 0, -1, 0, 0, {"new"}, 0},
        {"before current", 3, 2, 0, 0, {"new", "e0", "e1", "e2"}, 3},
        {"at current", 3, 1, 1, 1, {"e0", "new", "e1", "e2"}, 2},
        {"after current", 3, 0, 2, 2, {"e0", "e1", "new", "e2"}, 0},
        {"append", 3, 2, 3, 3, {"e0", "e1", "e2", "new"}, 2},
        {"negative index refused", 2, 0, -1, -1, {"e0", "e1"}, 0},
        {"past the end refused", 2, 0, 3, -1, {"e0", "e1"}, 0},
    };
    // Each case fills count entries, optionally sets a position by order, then inserts at list row
    // at. The current entry must stay current: inserting at or before its row shifts the position
    // up by one (2 becomes 3), inserting after it leaves it. Refused rows (-1, count + 1) return
    // -1 and change nothing.
    for (const auto& c : cases) {
        FakeClock clock;
        PlayQueue q(clock);
        Fill(q, c.count);
        // A position of -1 means leave the queue untouched, so the "into empty queue" case inserts
        // into a queue with no position at all.
        if (c.position >= 0) q.SetPosition(c.position, IndexKind::ByOrder);
        EXPECT_EQ(q.Insert(c.at, "new"), c.result) << c.name;
        EXPECT_EQ(Paths(q), c.paths) << c.name;
        EXPECT_EQ(q.Position(), c.newPosition) << c.name;
        // In normal mode the play order must stay the identity after any insert, whichever row it
        // used.
        std::vector<uint16_t> identity(c.paths.size());
        std::iota(identity.begin(), identity.end(), 0);
        EXPECT_EQ(q.Order(), identity) << c.name;
        EXPECT_EQ(q.CountMarked(), int(c.paths.size())) << c.name;
    }
}

TEST(PlayQueueTest, RandomModeInsertsAfterThePosition) {
    // Seed 1 draws 41 first: with the position on 0 of three items the new one goes to
    // 1 + 41 % 2 = 2.
    FakeClock clock(1);
    PlayQueue q(clock);
    Fill(q, 3);
    q.SetMode(kPlayRandom);
    q.SetPosition(0, IndexKind::ByOrder);
    // Snapshot before the add, so the expected order is the old shuffle with the new entry index 3
    // spliced in at place 2.
    const auto before = q.Order();
    EXPECT_EQ(q.Add("x"), 3);
    auto expected = before;
    expected.insert(expected.begin() + 2, 3);
    EXPECT_EQ(q.Order(), expected);
    // The position stays 0 because the new entry goes after the current place, never at or before
    // it.
    EXPECT_EQ(q.Position(), 0);

    // Over many seconds it lands on 1 or 2, never before or at the position.
    std::vector<int> seen(5);
    // Each of 64 seconds gives a different shuffle seed. seen counts the order place where entry 3
    // lands; with the position on place 0 of three, only places 1 and 2 are possible.
    for (int s = 0; s < 64; ++s) {
        FakeClock c2(1000 + s);
        PlayQueue r(c2);
        Fill(r, 3);
        r.SetMode(kPlayRandom);
        r.SetPosition(0, IndexKind::ByOrder);
        r.Add("x");
        const auto order = r.Order();
        ++seen[size_t(std::find(order.begin(), order.end(), 3) - order.begin())];
        EXPECT_TRUE(IsPermutation(r));
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // Place 3 would be an append past the last old entry, which the draw range 1 + r % 2 never
    // reaches while entries follow the position.
    EXPECT_EQ(seen[3], 0);
}

TEST(PlayQueueTest, RandomModeAppendsWhenOnTheLastItemOrPastTheEnd) {
    FakeClock clock;
    PlayQueue q(clock);
    Fill(q, 3);
    q.SetMode(kPlayRandomRepeat);
    // On the last place of the order there is nothing after the position to pick from, so the new
    // entry is appended and the position stays 2.
    q.SetPosition(2, IndexKind::ByOrder);
    q.Add("x");
    EXPECT_EQ(q.Order().back(), 3);
    EXPECT_EQ(q.Position(), 2);

    // Removing the current last item leaves the position past the end; a later add must still
    // land inside the order.
    q.SetPosition(3, IndexKind::ByOrder);
    // With four entries and the position on place 3, removing the current entry leaves Count 3 and
    // position 3, one past the end, with no current entry.
    q.RemoveCurrent();
    EXPECT_EQ(q.Position(), 3);
    EXPECT_EQ(q.CurrentEntry(), -1);
    // Entries 0..2 remain, so "y" gets entry index 3 and must be appended at the end rather than
    // placed relative to an out-of-range position.
    q.Add("y");
    EXPECT_TRUE(IsPermutation(q));
    EXPECT_EQ(q.Order().back(), 3);
}

TEST(PlayQueueTest, ShuffleFollowsTheGeneratorAndPutsTheCurrentEntryFirst) {
    // Seed 1 draws 41, 18467, 6334, 26500, 19169: modulo 5 that is 1, 2, 4, 0, 4, which turns
    // 0 1 2 3 4 into 3 2 4 1 0.
    struct Case {
        // A negative entry index means no entry is marked and no position is set before the
        // shuffle.
        int current;  // entry to make current, -1 for none
        std::vector<uint16_t> order;
        int position;
    } cases[] = {
        {-1, Seq({3, 2, 4, 1, 0}), -1},
        {2, Seq({2, 3, 4, 1, 0}), 0},
        {0, Seq({0, 2, 4, 1, 3}), 0},
    };
    for (const auto& c : cases) {
        FakeClock clock(1);
        PlayQueue q(clock);
        Fill(q, 5);
        if (c.current < 0) {
            // Clearing every flag unmarks all entries, so SetPosition(-1) finds no first marked
            // entry and returns -1.
            for (int i = 0; i < 5; ++i) q.SetFlags(i, 0, IndexKind::ByEntry);
            EXPECT_EQ(q.SetPosition(-1, IndexKind::ByEntry), -1);
        } else {
            q.SetPosition(c.current, IndexKind::ByEntry);
        }
        EXPECT_TRUE(q.SetMode(kPlayRandom));
        EXPECT_EQ(q.Order(), c.order) << c.current;
        EXPECT_EQ(q.Position(), c.position) << c.current;
    }
}

TEST(PlayQueueTest, SwitchingModesKeepsTheCurrentEntry) {
    FakeClock clock;
    PlayQueue q(clock);
    Fill(q, 3);
    // Entry and order indices coincide before the shuffle, so the current entry is 2.
    q.SetPosition(2, IndexKind::ByEntry);
    q.SetMode(kPlayRandom);
    EXPECT_EQ(q.Order()[0], 2);
    EXPECT_EQ(q.Position(), 0);
    EXPECT_TRUE(IsPermutation(q));
    // Leaving the random mode restores the identity order, and the position follows entry 2 back
    // to place 2.
    q.SetMode(kPlayNormal);
    EXPECT_EQ(q.Order(), Seq({0, 1, 2}));
    EXPECT_EQ(q.Position(), 2);
    EXPECT_EQ(q.Mode(), kPlayNormal);

    // PlayMode values 5 and -1 are refused with false, and the mode stays as it was.
    EXPECT_FALSE(q.SetMode(PlayMode(5)));
    EXPECT_FALSE(q.SetMode(PlayMode(-1)));
    EXPECT_EQ(q.Mode(), kPlayNormal);
}

// With 40 entries the shuffle is reproducible for the same clock second and differs for the next
// second, which shows the seed comes from the clock.
TEST(PlayQueueTest, ShuffleDependsOnTheCalendarSecond) {
    auto shuffled = [](int64_t seconds) {
        FakeClock clock(seconds);
        PlayQueue q(clock);
        Fill(q, 40);
        q.SetMode(kPlayRandom);
        return q.Order();
    };
    EXPECT_EQ(shuffled(5000), shuffled(5000));
    EXPECT_NE(shuffled(5000), shuffled(5001));
}

TEST(PlayQueueTest, RemoveAdjustsPositionAndRenumbers) {
    struct Case {
        const char* name;
        PlayMode mode;
        int position;  // by order
        int index;
        IndexKind kind;
        int newPosition;
        std::vector<std::string> paths;
    } cases[] = {
        {"before current, by order", kPlayNormal, 2, 0, IndexKind::ByOrder, 1, {"e1", "e2", "e3"}},
        {"before current, by entry", kPlayNormal, 2, 1, IndexKind::ByEntry, 1, {"e0", "e2", "e3"}},
        {"current keeps the number", kPlayNormal, 1, 1, IndexKind::ByOrder, 1, {"e0", "e2", "e3"}},
        {"after current", kPlayNormal, 1, 3, IndexKind::ByEntry, 1, {"e0", "e1", "e2"}},
        {"out of range ignored", kPlayNormal, 1, 4, IndexKind::ByOrder, 1, {"e0", "e1", "e2", "e3"}},
        {"negative ignored", kPlayNormal, 1, -1, IndexKind::ByEntry, 1, {"e0", "e1", "e2", "e3"}},
    };
    // Each case has four entries in normal mode with the position set by order, then one removal
    // by order or entry index. In this mode the two index kinds coincide. Removing before the
    // current entry lowers the position (2 to 1). Removing the current entry keeps number 1, so
    // the next entry slides into the current place. Indices 4 and -1 are ignored.
    for (const auto& c : cases) {
        FakeClock clock;
        PlayQueue q(clock);
        Fill(q, 4);
        q.SetMode(c.mode);
        q.SetPosition(c.position, IndexKind::ByOrder);
        q.Remove(c.index, c.kind);
        EXPECT_EQ(q.Position(), c.newPosition) << c.name;
        EXPECT_EQ(Paths(q), c.paths) << c.name;
        EXPECT_TRUE(IsPermutation(q)) << c.name;
        EXPECT_EQ(q.CountMarked(), int(c.paths.size())) << c.name;
    }
}

TEST(PlayQueueTest, RemoveInRandomModeKeepsEveryOtherEntryInItsPlace) {
    // Seed 77 gives a fixed shuffle of eight entries, with the position on place 4.
    FakeClock clock(77);
    PlayQueue q(clock);
    Start(q, 8, kPlayRandom, 4);
    const std::string current = q.CurrentPath();
    std::vector<std::string> playOrder = PlayOrderPaths(q);

    // Remove the entry at order place 1 (before the current one) by its entry index.
    const std::string gone = playOrder[1];
    // Order()[1] turns order place 1 into its entry index, so the removal also checks the
    // translation back from entry to order place.
    q.Remove(q.Order()[1], IndexKind::ByEntry);
    playOrder.erase(playOrder.begin() + 1);
    EXPECT_EQ(PlayOrderPaths(q), playOrder);
    EXPECT_EQ(q.CurrentPath(), current);
    // The removed entry stood before the current place, so the position drops from 4 to 3 while
    // the current path stays the same.
    EXPECT_EQ(q.Position(), 3);
    EXPECT_TRUE(IsPermutation(q));
}

TEST(PlayQueueTest, RemovingTheLastEntryLeavesNoPosition) {
    FakeClock clock;
    PlayQueue q(clock);
    q.Add("only");
    q.RemoveCurrent();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Position(), -1);
    EXPECT_EQ(q.CurrentEntry(), -1);
    // With nothing current, CurrentPath returns an empty string.
    EXPECT_EQ(q.CurrentPath(), "");
    // A second RemoveCurrent on an empty queue must be a no-op rather than touch position -1.
    q.RemoveCurrent();  // nothing to remove
    EXPECT_EQ(q.Count(), 0);
}

TEST(PlayQueueTest, SetPosition) {
    struct Case {
        const char* name;
        std::vector<uint8_t> flags;
        int start, index;
        IndexKind kind;
        int result, position;
    } cases[] = {
        {"first marked", {0, 0, 1, 1}, 0, -1, IndexKind::ByEntry, 0, 2},
        {"first marked, asked by order", {0, 1, 1, 1}, 3, -1, IndexKind::ByOrder, 3, 1},
        {"none marked", {0, 0}, 1, -1, IndexKind::ByEntry, -1, -1},
        {"by order", {1, 1, 1}, 0, 2, IndexKind::ByOrder, 0, 2},
        {"by entry", {1, 1, 1}, 2, 1, IndexKind::ByEntry, 2, 1},
        {"unknown entry changes nothing", {1, 1, 1}, 2, 7, IndexKind::ByEntry, 2, 2},
        {"order index outside", {1, 1, 1}, 1, 9, IndexKind::ByOrder, 1, 1},
    };
    // An index of -1 asks for the first marked entry in list order, even when asked by order. The
    // return value equals the starting position in every case except "none marked". There it is -1
    // and the position is cleared to -1. Unknown entries and order indices outside the range leave
    // the position as it was.
    for (const auto& c : cases) {
        FakeClock clock;
        PlayQueue q(clock);
        Fill(q, int(c.flags.size()));
        // Flags are written after Fill, so they replace the marked flag every new entry starts
        // with.
        for (size_t i = 0; i < c.flags.size(); ++i) q.SetFlags(int(i), c.flags[i], IndexKind::ByEntry);
        q.SetPosition(c.start, IndexKind::ByOrder);
        EXPECT_EQ(q.SetPosition(c.index, c.kind), c.result) << c.name;
        EXPECT_EQ(q.Position(), c.position) << c.name;
    }
}

TEST(PlayQueueTest, FlagsKeepTheCountsAndAnswerByEitherIndex) {
    // Seed 1 in a random mode makes order place 3 differ from entry index 3, so the calls by order
    // and by entry must agree through the order.
    FakeClock clock(1);
    PlayQueue q(clock);
    Fill(q, 5);
    q.SetMode(kPlayRandom);
    const int entry = q.Order()[3];
    // SetFlags returns the previous flags: only marked before, marked and selected after.
    EXPECT_EQ(q.SetFlags(3, kEntryMarked | kEntrySelected, IndexKind::ByOrder), kEntryMarked);
    EXPECT_EQ(q.FlagsOf(entry, IndexKind::ByEntry), kEntryMarked | kEntrySelected);
    EXPECT_EQ(q.PathOf(3, IndexKind::ByOrder), q.PathOf(entry, IndexKind::ByEntry));
    EXPECT_EQ(q.CountSelected(), 1);
    // Setting only the selected flag drops the marked one, so CountMarked falls from 5 to 4 while
    // CountSelected stays 1.
    EXPECT_EQ(q.SetFlags(entry, kEntrySelected, IndexKind::ByEntry), kEntryMarked | kEntrySelected);
    EXPECT_EQ(q.CountMarked(), 4);
    EXPECT_EQ(q.CountSelected(), 1);
    // The removed entry was the one selected and unmarked, so the selected count falls to 0 and
    // the marked count stays 4.
    q.Remove(entry, IndexKind::ByEntry);
    EXPECT_EQ(q.CountMarked(), 4);
    EXPECT_EQ(q.CountSelected(), 0);
    // Out-of-range indices answer 0 flags or an empty path instead of failing.
    EXPECT_EQ(q.SetFlags(99, 1, IndexKind::ByEntry), 0);
    EXPECT_EQ(q.FlagsOf(-2, IndexKind::ByOrder), 0);
    EXPECT_EQ(q.PathOf(99, IndexKind::ByOrder), "");
    q.Clear();
    EXPECT_EQ(q.CountMarked(), 0);
    EXPECT_EQ(q.CountSelected(), 0);
    EXPECT_EQ(q.Position(), -1);
    EXPECT_TRUE(q.Order().empty());
}

TEST(PlayQueueTest, RefusesEntriesBeyondSixteenBitIndices) {
    FakeClock clock;
    PlayQueue q(clock);
    // Entry indices are uint16_t, so the limit is reached with the last index, 65535, at the end
    // of the identity order.
    for (int i = 0; i < PlayQueue::kMaxEntries; ++i) ASSERT_EQ(q.Add("f"), i);
    EXPECT_EQ(q.Add("one too many"), -1);
    EXPECT_EQ(q.Insert(0, "one too many"), -1);
    EXPECT_EQ(q.Count(), PlayQueue::kMaxEntries);
    EXPECT_EQ(q.Order().back(), 65535);
    // Shuffling a full queue must still produce a valid permutation.
    q.SetMode(kPlayRandom);
    EXPECT_TRUE(IsPermutation(q));
}

TEST(PlayQueueTest, DroppedRunsKeepThePlayOrderOfEveryEntry) {
    // Files dropped one after another in a random mode: every entry keeps its place relative to
    // the others in the play order, whatever mix of runs, removals and reads comes between.
    for (PlayMode mode : {kPlayNormal, kPlayRandom, kPlayRandomRepeat}) {
        FakeClock clock(77);
        PlayQueue q(clock);
        Start(q, 40, mode, 5);
        const std::string current = q.CurrentPath();
        // Insert returns the new entry's index, which equals its list row, so the next file goes
        // one row after it and a run keeps its list order a0, a1, and so on.
        auto dropAt = [&](int row, int n, const std::string& tag) {
            for (int i = 0; i < n; ++i) {
                row = q.Insert(row, tag + std::to_string(i)) + 1;
                if (i % 7 == 3) { EXPECT_EQ(q.CurrentPath(), current); }  // a read in the middle of a run
            }
        };
        std::vector<std::string> before = PlayOrderPaths(q);
        dropAt(3, 30, "a");
        dropAt(0, 10, "b");
        // After the drops the last list entry is still e39, so this removes e39 by entry index.
        q.Remove(q.Count() - 1, IndexKind::ByEntry);
        before.erase(std::find(before.begin(), before.end(), "e39"));
        // Inserting repeatedly at the same row pushes earlier ones down, so the run appears as
        // c4..c0.
        for (int i = 0; i < 5; ++i) q.Insert(10, "c" + std::to_string(i));  // the same row each time
        dropAt(q.Count(), 5, "d");
        ASSERT_TRUE(IsPermutation(q)) << mode;
        EXPECT_EQ(q.CurrentPath(), current) << mode;
        // The old entries in their old relative order.
        std::vector<std::string> old;
        for (const auto& p : PlayOrderPaths(q))
            if (p[0] == 'e') old.push_back(p);
        EXPECT_EQ(old, before) << mode;
        // List order: b0..b9, e0..e2, a0..a29 with c4..c0 at row 10, e3..e38, d0..d4.
        const auto paths = Paths(q);
        // 40 + 30 + 10 - 1 + 5 + 5 = 89 entries; b0..b9 fill rows 0..9, c4..c0 rows 10..14, e0..e2
        // rows 15..17, a0..a29 rows 18..47, and e3 is at row 48.
        ASSERT_EQ(paths.size(), 89u);
        EXPECT_EQ(paths[0], "b0");
        EXPECT_EQ(paths[10], "c4");
        EXPECT_EQ(paths[14], "c0");
        EXPECT_EQ(paths[15], "e0");
        EXPECT_EQ(paths[18], "a0");
        EXPECT_EQ(paths[48], "e3");
        EXPECT_EQ(paths.back(), "d4");
        // Reading by order place i must equal reading entry Order()[i], which ties both index
        // kinds to the same order.
        for (int i = 0; i < q.Count(); ++i)
            EXPECT_EQ(q.PathOf(q.Order()[size_t(i)], IndexKind::ByEntry), q.PathOf(i, IndexKind::ByOrder));
    }
}

TEST(PlayQueueTest, MixedOperationsKeepTheInvariants) {
    // A long run of operations in every mode: the order stays a permutation, the counts match
    // the flags, and changes elsewhere in the list never change which entry is current.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        FakeClock clock(seed);
        PlayQueue q(clock);
        PlayQueueRandom pick;
        // A separate generator, seeded per run, picks the operations, so each seed replays the
        // same sequence while the queue shuffles from its own clock seed.
        pick.Seed(seed * 7919);
        for (int step = 0; step < 400; ++step) {
            const int op = pick.Next() % 8;
            const int n = q.Count();
            const std::string current = q.CurrentPath();
            const int currentEntry = q.CurrentEntry();
            // The current path only has to survive when an entry was current and the operation
            // neither removes it nor moves the position.
            bool keepsCurrent = currentEntry >= 0;
            switch (op) {
                case 0:
                case 1:
                    q.Add("p" + std::to_string(step));
                    break;
                case 2:
                    // Rows run 0..n inclusive, so Insert is also used as an append.
                    q.Insert(n ? pick.Next() % (n + 1) : 0, "i" + std::to_string(step));
                    break;
                case 3:
                    if (n) {
                        int e = pick.Next() % n;
                        if (e == currentEntry) keepsCurrent = false;
                        q.Remove(e, IndexKind::ByEntry);
                    }
                    break;
                case 4:
                    q.SetMode(PlayMode(pick.Next() % 5));
                    break;
                case 5:
                    if (n) q.SetFlags(pick.Next() % n, uint8_t(pick.Next() % 4), IndexKind::ByEntry);
                    break;
                case 6:
                    keepsCurrent = false;
                    if (pick.Next() % 2)
                        q.StepForward(PlayMode(pick.Next() % 5));
                    else
                        q.StepBackward(PlayMode(pick.Next() % 5));
                    break;
                case 7:
                    keepsCurrent = false;
                    if (n) q.SetPosition(pick.Next() % n, IndexKind::ByOrder);
                    break;
            }
            ASSERT_TRUE(IsPermutation(q)) << "seed " << seed << " step " << step;
            int marked = 0, selected = 0;
            for (const auto& e : q.Entries()) {
                marked += e.flags & kEntryMarked ? 1 : 0;
                selected += e.flags & kEntrySelected ? 1 : 0;
            }
            ASSERT_EQ(q.CountMarked(), marked);
            ASSERT_EQ(q.CountSelected(), selected);
            ASSERT_GE(q.Position(), -1);
            // The position may equal Count: removing the entry on the last place leaves it one
            // past the end.
            ASSERT_LE(q.Position(), q.Count());
            if (keepsCurrent) {
                ASSERT_EQ(q.CurrentPath(), current) << "seed " << seed << " step " << step;
            }
        }
    }
}

TEST(PlayQueueTest, EntriesKeepTheirIdsAndEveryChangeMovesTheRevision) {
    // Built without a clock, so only ids and revisions are checked, never the shuffle.
    PlayQueue q;
    Fill(q, 3);
    std::vector<uint32_t> ids;
    for (const auto& e : q.Entries()) ids.push_back(e.id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
    std::vector<uint32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // An entry keeps its id when others come and go before it; a removed id is never seen again.
    q.Insert(0, "first");
    // After the insert the list is first, e0, e1, e2; entry index 2 is now e1, so this removes
    // ids[1].
    q.Remove(2, IndexKind::ByEntry);
    EXPECT_EQ(q.IndexOfId(ids[0]), 1);
    EXPECT_EQ(q.IndexOfId(ids[1]), -1);
    EXPECT_EQ(q.IndexOfId(ids[2]), 2);
    q.Add("again e1");
    // A new entry never reuses the id of a removed one.
    for (const auto& e : q.Entries()) EXPECT_NE(e.id, ids[1]);

    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"add", [&] { q.Add("x"); }},
        {"flags", [&] { q.SetFlags(0, 0, IndexKind::ByEntry); }},
        {"position", [&] { q.SetPosition(2, IndexKind::ByEntry); }},
        {"step", [&] { q.SetFlags(3, kEntryMarked, IndexKind::ByEntry); q.StepForward(kPlayNormal); }},
        {"mode", [&] { q.SetMode(kPlayRandom); }},
        {"remove", [&] { q.Remove(0, IndexKind::ByEntry); }},
        {"clear", [&] { q.Clear(); }},
    };
    for (const auto& c : changes) {
        const uint64_t before = q.Revision();
        c.change();
        EXPECT_GT(q.Revision(), before) << c.name;
    }
    // Clear removes every entry, so even the oldest id no longer resolves.
    EXPECT_EQ(q.IndexOfId(ids[0]), -1);
}
