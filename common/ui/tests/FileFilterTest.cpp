/*
 * Checks that DialogNameFilters turns label-and-pattern pairs separated by bars into Qt dialog
 * name filters.
 */
#include <gtest/gtest.h>

#include "common/ui/FileFilter.h"

using zanto::ui::DialogNameFilters;

// Commas in a label become spaces, a label without brackets gets its patterns appended, an empty
// label takes the pattern, and a label with no pattern yields nothing.
TEST(FileFilterTest, BarPairsBecomeDialogEntries) {
    struct {
        const char* bars;
        QStringList expected;
    } cases[] = {
        {"MPEG (*.mp3,*.mp2)|*.mp3;*.mp2|WAV (*.wav)|*.wav|All Files (*.*)|*.*||",
         {QStringLiteral("MPEG (*.mp3 *.mp2)"), QStringLiteral("WAV (*.wav)"), QStringLiteral("All Files (*.*)")}},
        {"Playlist (*.pst)|*.pst|M3U Files (*.m3u)|*.m3u||", {QStringLiteral("Playlist (*.pst)"), QStringLiteral("M3U Files (*.m3u)")}},
        {"CD Audio|*.cda|", {QStringLiteral("CD Audio (*.cda)")}},
        {"", {}},
        {"Broken|", {}},
        {"|*.x|", {QStringLiteral("*.x (*.x)")}},
    };
    // The input is printed with a failure to name its case.
    for (const auto& c : cases) EXPECT_EQ(DialogNameFilters(c.bars), c.expected) << c.bars;
}
