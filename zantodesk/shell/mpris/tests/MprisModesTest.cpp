/*
 * Checks the two-way mapping between the player's play modes and the pair of MPRIS switches,
 * LoopStatus and Shuffle. kModes gives each mode the pair it must show. The first test reads each
 * mode's pair, then sets that pair onto every starting mode in both orders and expects to land on
 * the row's mode. The second test covers single-switch changes where the other switch has to give
 * way. The last test checks that a loop string it does not know yields no mode.
 */
#include <gtest/gtest.h>

#include "zantodesk/shell/mpris/MprisModes.h"

namespace zanto::mpris {
namespace {

using namespace player;

// One mode with the LoopStatus string and Shuffle flag it must show.
struct ModeRow {
    PlayMode mode;
    const char* loop;
    bool shuffle;
};

// Each mode shows as exactly one pair of switches.
constexpr ModeRow kModes[] = {
    {kPlayNormal, "None", false},         {kPlayRepeat, "Track", false},
    {kPlayRepeatAll, "Playlist", false},  {kPlayRandom, "None", true},
    {kPlayRandomRepeat, "Playlist", true},
};

TEST(MprisModes, EachModeShowsAsItsPairOfSwitchesAndComesBackFromIt) {
    for (const ModeRow& row : kModes) {
        EXPECT_EQ(LoopStatusOf(row.mode), QLatin1String(row.loop)) << row.mode;
        EXPECT_EQ(ShuffleOf(row.mode), row.shuffle) << row.mode;
        // Setting the two switches, in either order and from any mode, lands on the mode they show.
        for (const ModeRow& from : kModes) {
            // Shuffle is set first and loop last; the next check sets them in the opposite order
            // and dereferences the optional directly, because every loop string in kModes is a
            // known value.
            auto loopLast = WithLoopStatus(WithShuffle(from.mode, row.shuffle), QLatin1String(row.loop));
            ASSERT_TRUE(loopLast.has_value());
            EXPECT_EQ(*loopLast, row.mode) << from.mode << " -> " << row.mode;
            EXPECT_EQ(WithShuffle(*WithLoopStatus(from.mode, QLatin1String(row.loop)), row.shuffle), row.mode)
                << from.mode << " -> " << row.mode;
        }
    }
}

TEST(MprisModes, OneSwitchKeepsTheOtherWhereTheModesAllowIt) {
    struct Row {
        PlayMode from;
        const char* loop;  // nullptr: set Shuffle instead
        bool shuffle;
        PlayMode to;
    };
    const Row rows[] = {
        {kPlayRandom, "Playlist", false, kPlayRandomRepeat},
        {kPlayRandomRepeat, "None", false, kPlayRandom},
        {kPlayRandomRepeat, "Track", false, kPlayRepeat},  // no shuffled repeat of one track
        {kPlayRepeat, nullptr, true, kPlayRandomRepeat},   // shuffling keeps repeating
        {kPlayRepeat, nullptr, false, kPlayRepeat},
        {kPlayRandomRepeat, nullptr, false, kPlayRepeatAll},
        {kPlayRandom, nullptr, false, kPlayNormal},
        {kPlayRepeatAll, nullptr, true, kPlayRandomRepeat},
    };
    for (const Row& r : rows) {
        // A null loop means the row sets Shuffle to r.shuffle; with a loop string, r.shuffle is
        // not used.
        const PlayMode to = r.loop ? *WithLoopStatus(r.from, QLatin1String(r.loop)) : WithShuffle(r.from, r.shuffle);
        EXPECT_EQ(to, r.to) << r.from << " " << (r.loop ? r.loop : (r.shuffle ? "shuffle on" : "shuffle off"));
    }
}

TEST(MprisModes, AnUnknownLoopStatusChangesNothing) {
    // "track" differs from the accepted "Track" only in case, so loop names must match exactly.
    EXPECT_FALSE(WithLoopStatus(kPlayRepeatAll, QStringLiteral("track")).has_value());
    EXPECT_FALSE(WithLoopStatus(kPlayNormal, QString()).has_value());
}

}  // namespace
}  // namespace zanto::mpris
