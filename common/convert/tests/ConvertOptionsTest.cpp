/*
 * Checks the free functions of the conversion options against fixed tables. Bitrate texts parse
 * and print back: V0 to V9 for variable quality, and listed constant rates only. Converted names
 * swap the extension for .mp3, and OutputRate resamples only rates the player does not play.
 * Settings default to ConvertOptions{} and round-trip through storage, and the size estimate
 * follows the rate.
 */
#include <gtest/gtest.h>

#include "common/convert/ConvertOptions.h"

namespace zanto::convert {
namespace {

TEST(ConvertOptions, BitrateTextsParseAndPrint) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"V2", 2}, {"v0", 0}, {"V9", 9}, {"128", 128}, {"320", 320}, {"192", 192},
                 {"V10", std::nullopt}, {"200", std::nullopt}, {"", std::nullopt},
                 {"-1", std::nullopt}, {"1280", std::nullopt}, {"x", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParseBitrate(c.text), c.value) << c.text;
        if (c.value) {
            // Printing a parsed value and parsing the text again must give the same value, so for
            // example 2 and 320 survive the round trip.
            EXPECT_EQ(ParseBitrate(BitrateText(*c.value)), c.value) << c.text;
        }
    }
}

TEST(ConvertOptions, StoredNameIsTheSourceNameWithMp3) {
    const std::pair<const char*, const char*> cases[] = {
        {"song.flac", "song.mp3"}, {"live.set.ogg", "live.set.mp3"}, {"readme", "readme.mp3"},
        {".hidden", ".hidden.mp3"}, {"Track 01.M4A", "Track 01.mp3"}};
    for (const auto& [source, stored] : cases) EXPECT_EQ(ConvertedName(source), stored);
}

TEST(ConvertOptions, OnlyRatesThePlayerDoesNotPlayAreResampled) {
    ConvertOptions on;
    ConvertOptions off;
    off.resample = false;
    const struct {
        int source, withResample, without;
    } cases[] = {{32000, 32000, 32000}, {44100, 44100, 44100}, {48000, 48000, 48000},
                 {22050, 44100, 22050}, {96000, 44100, 44100}, {8000, 44100, 8000},
                 {37800, 44100, 44100}, {88200, 44100, 44100}};
    // Resampling off keeps only the low rates such as 22050 and 8000. 96000, 37800 and 88200 still
    // become 44100 either way.
    for (const auto& c : cases) {
        EXPECT_EQ(OutputRate(c.source, on), c.withResample) << c.source;
        EXPECT_EQ(OutputRate(c.source, off), c.without) << c.source;
    }
}

TEST(ConvertOptions, SettingsDefaultToVariableQualityTwoAndRoundTrip) {
    // This reads before any write, so it expects no settings to be stored yet in the test's
    // environment.
    EXPECT_EQ(ReadConvertSettings(), ConvertOptions{});
    ConvertOptions changed;
    changed.enabled = false;
    changed.bitrate = 256;
    changed.resample = false;
    ASSERT_TRUE(WriteConvertSettings(changed));
    EXPECT_EQ(ReadConvertSettings(), changed);
}

TEST(ConvertOptions, EstimateFollowsTheRate) {
    ConvertOptions cbr;
    cbr.bitrate = 128;
    // At 128 kbit/s for 10 s the estimate is 128000 / 8 × 10 = 160000 bytes, and a negative length
    // estimates 0.
    EXPECT_EQ(EstimatedBytes(10.0, cbr), 160000u);
    EXPECT_EQ(EstimatedBytes(-1, cbr), 0u);
    // The default variable quality is estimated above the 128 kbit/s figure.
    EXPECT_GT(EstimatedBytes(10.0, ConvertOptions{}), 160000u);
}

}  // namespace
}  // namespace zanto::convert
