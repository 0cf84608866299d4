/*
 * Checks the title marquee's scrolling, the time digits and their glyphs, and the conversion of
 * plugin filter text into Qt name filters. Each marquee case sets the full and visible widths,
 * then reads the offsets that successive ticks return. Each text case compares the formatted
 * strings with literal ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/ui/FileFilter.h"
#include "zantodesk/player/TimeText.h"
#include "zantodesk/player/TitleMarquee.h"

using namespace zanto::player;

namespace {

// Collects the offsets returned by n plain ticks (Tick(false)), in order, so a whole run of
// scrolling can be compared with one vector.
std::vector<int> Ticks(TitleMarquee& m, int n) {
    std::vector<int> drawn;
    for (int i = 0; i < n; ++i) drawn.push_back(m.Tick(false));
    return drawn;
}

// The turn mirrors the way out: 23 minus 10 is 13, then 3, then the offset stops at 0 and rests
// there before moving out again.
TEST(TitleMarqueeTest, WideTitleMovesTenPixelsRestsThreeTicksAtEachEndAndTurns) {
    TitleMarquee m;
    m.SetWidths(250, 227);  // 23 pixels too wide
    EXPECT_EQ(m.Step(), 10);
    // Rests at 0 (first two ticks), moves to 10 and 20, clamps to 23, rests three ticks, turns back.
    EXPECT_EQ(Ticks(m, 14), (std::vector<int>{0, 0, 10, 20, 23, 23, 23, 13, 3, 0, 0, 0, 10, 20}));
}

TEST(TitleMarqueeTest, TitleThatFitsStaysAndRestartGoesBackToTheStart) {
    TitleMarquee fits;
    fits.SetWidths(227, 227);
    EXPECT_EQ(fits.Step(), 0);
    EXPECT_EQ(Ticks(fits, 6), (std::vector<int>(6, 0)));

    TitleMarquee wide;
    wide.SetWidths(400, 227);
    Ticks(wide, 5);
    EXPECT_GT(wide.Offset(), 0);
    // Tick(true) puts the offset straight back to 0, whatever the offset was before.
    EXPECT_EQ(wide.Tick(true), 0);
    // A new picture (the duration arrived) keeps the place but scrolls forward again.
    wide.SetWidths(420, 227);
    EXPECT_EQ(wide.Step(), 10);
}

TEST(TimeTextTest, DigitsDurationAndGlyphs) {
    struct Case {
        int position, duration;
        bool elapsed;
        const char* digits;
    } cases[] = {
        {65000, 275000, true, " 1: 5"},     // 65 s in: 01:05 (blanks draw the zero glyph)
        {65000, 275000, false, " 3:30"},    // remaining
        {0, 3000, true, " 0: 0"},
        {3000, 3000, false, " 0: 0"},
        {5999000, 6000000, true, "99:59"},
        {6000000, 7000000, true, "100: 0"}, // a long item pushes the seconds along
    };
    // Remaining time counts down from the duration: 275000 minus 65000 is 210000 ms, which is 210
    // s, shown as 3:30. The position is streamed into the failure message so the failing case can
    // be told apart.
    for (const Case& c : cases) EXPECT_EQ(DigitsText(c.position, c.duration, c.elapsed), c.digits) << c.position;
    EXPECT_EQ(DurationText(275000), "04:35");
    EXPECT_EQ(DurationText(275999), "04:35") << "the seconds are truncated, not rounded";
    EXPECT_EQ(DurationText(3000), "00:03");
    EXPECT_EQ(DurationText(0), "00:00");
    // A blank and a '0' both draw glyph 0, and '#' and '-' both draw glyph 10.
    EXPECT_EQ(DigitGlyph(' '), 0);
    EXPECT_EQ(DigitGlyph('0'), 0);
    EXPECT_EQ(DigitGlyph('7'), 7);
    EXPECT_EQ(DigitGlyph('#'), 10);
    EXPECT_EQ(DigitGlyph('-'), 10);
    // Where the digits read '#', every digit shows '-'. Blanks show as '0', and a three-digit
    // minute count stays three digits.
    EXPECT_EQ(DigitsShown("##:##"), "--:--");
    EXPECT_EQ(DigitsShown(" 1: 5"), "01:05");
    EXPECT_EQ(DigitsShown("100: 0"), "100:00");
}

TEST(FileDialogFilterTest, PluginFilterTextBecomesQtNameFilters) {
    const QStringList filters =
        zanto::ui::DialogNameFilters("MPEG Audio (*.mp3;*.mp2)|*.mp3;*.mp2|WAV (*.wav)|*.wav|All Files (*.*)|*.*||");
    EXPECT_EQ(filters, (QStringList{QStringLiteral("MPEG Audio (*.mp3 *.mp2)"), QStringLiteral("WAV (*.wav)"),
                                    QStringLiteral("All Files (*.*)")}));
    EXPECT_TRUE(zanto::ui::DialogNameFilters("").isEmpty());
    // A description with no pattern after it yields no filter.
    EXPECT_EQ(zanto::ui::DialogNameFilters("Odd|").size(), 0);
}

}  // namespace
