// The built plug-in, loaded and driven as a host drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/stream/MediaFileStream.h"
#include "plugins/contract/testing/HmaLibrary.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/WaitFor.h"
#include "plugins/cdtrack/tests/CdTrackFixture.h"

namespace cdtrack {
namespace {

using Library = zanto::testkit::HmaLibrary;

using zanto::testkit::ScopedVariable;

TEST(CdTrackContract, RecognisesTrackFilesOnly) {
    // The dummy SDL driver gives the plug-in a sound output; without one, canBeOpen answers with
    // an error, as the next test shows.
    ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
    Library lib{CDTRACK_PLUGIN};
    ASSERT_TRUE(lib.Complete());
    testing::CdFixture fixture;
    EXPECT_EQ(lib.canBeOpen(nullptr), HMA_OPEN_YES);

    // The length 16 is given because the literal holds NUL bytes that would otherwise end it
    // early. The file starts with RIFF, so only reading the track can reject it.
    const std::string wave = fixture.dir / "sound.wav";
    std::ofstream(wave, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16)
                                          << std::string(28, '\0');
    // The header names CDDA but nothing follows it, so reading the track fails.
    const std::string shortFile = fixture.dir / "short.cda";
    std::ofstream(shortFile, std::ios::binary) << std::string("RIFF\x24\0\0\0CDDAfmt ", 16);
    struct Case {
        const char* name;
        std::string path;
        int32_t result;
    };
    const Case cases[] = {
        {"track file", fixture.TrackFile(2), HMA_OPEN_YES},
        {"wave file", wave, HMA_OPEN_NO},
        {"cut short", shortFile, HMA_OPEN_NO},
        {"disc image", fixture.image.cue, HMA_OPEN_NO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMediaFileStream stream;
        // Open answers non-zero when the file opened.
        ASSERT_NE(stream.Open(c.path.c_str()), 0);
        EXPECT_EQ(lib.canBeOpen(&stream), c.result);
        // open must agree with canBeOpen. clear is also called with the null handle that a refused
        // file gives.
        HMA_HANDLE handle = lib.open(&stream);
        EXPECT_EQ(handle != nullptr, c.result == HMA_OPEN_YES);
        lib.clear(handle);
    }
    // Nothing was recorded: the text handed out is empty.
    EXPECT_EQ(lib.LastError(), "");
}

// The text is 40 characters, so with its NUL the first read returns 41. Once emptied, only the NUL
// remains and the read returns 1.
TEST(CdTrackContract, NoSoundOutputIsReportedOnce) {
    Library lib{CDTRACK_PLUGIN};
    testing::CdFixture fixture;
    CMediaFileStream stream;
    ASSERT_NE(stream.Open(fixture.TrackFile(1).c_str()), 0);
    {
        ScopedVariable driver("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_EQ(lib.canBeOpen(&stream), HMA_OPEN_ERROR);
    }
    // The dummy driver is back before the last probe, so the emptied error is the only difference.
    ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
    char text[HMA_ERROR_TEXT_SIZE];
    // The handle is an arbitrary value: the recorded text is not tied to any player.
    EXPECT_EQ(lib.getLastErrorString(reinterpret_cast<HMA_HANDLE>(0x1234), text, sizeof text),
              41);
    EXPECT_STREQ(text, "There is no soundcard present/installed.");
    // Reading it emptied it.
    EXPECT_EQ(lib.getLastErrorString(nullptr, text, sizeof text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(lib.canBeOpen(&stream), HMA_OPEN_YES);
}

// The fixed texts are answered without a player. Title, volume and sample rate need one, so they
// return 0 and leave the buffer as it was.
TEST(CdTrackContract, AnswersWithoutAHandle) {
    Library lib{CDTRACK_PLUGIN};
    struct Case {
        int32_t code;
        int32_t result;
        const char* text;
    };
    const Case cases[] = {
        {HMA_DATA_TYPE, 1, "CD"},
        {HMA_DATA_FILTER, 1, "CD Audio (*.cda)|*.cda|"},
        {HMA_DATA_NAME, 1, "Audio CD Player"},
        {HMA_DATA_TITLE, 0, "untouched"},
        {HMA_DATA_VOLUME, 0, "untouched"},
        {HMA_DATA_SAMPLERATE, 0, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char buffer[HMA_PROBE_TEXT_SIZE];
        std::strcpy(buffer, "untouched");
        EXPECT_EQ(lib.getData(nullptr, c.code, buffer, sizeof buffer), c.result);
        EXPECT_STREQ(buffer, c.text);
    }
    char small[3];
    EXPECT_EQ(lib.getData(nullptr, HMA_DATA_TYPE, small, 2), 0);  // "CD" and NUL need 3
    EXPECT_EQ(lib.getData(nullptr, HMA_DATA_TYPE, small, 3), 1);
    int32_t volume = 50;
    // Without a player, setting the volume fails with 0.
    EXPECT_EQ(lib.setData(nullptr, HMA_DATA_VOLUME, &volume, 4), 0);
    // Every call with a null handle must return its empty answer or do nothing, without touching
    // memory.
    EXPECT_EQ(lib.getState(nullptr), 0);
    EXPECT_EQ(lib.getPos(nullptr), 0);
    EXPECT_EQ(lib.getDuration(nullptr), 0);
    EXPECT_EQ(lib.getStream(nullptr), nullptr);
    lib.play(nullptr);
    lib.pause(nullptr);
    lib.stop(nullptr);
    lib.setPos(nullptr, 5);
    lib.clear(nullptr);
}

// A whole track through the real drive code on a disc image and the sound output's disk writer:
// the item plays, ends when the drive passes into the next track, and reports its full length.
TEST(CdTrackContract, PlaysATrackToItsEnd) {
    testing::CdFixture fixture;
    const std::string out = fixture.dir / "heard.raw";
    // The drive code reads the cue image instead of a real drive.
    ScopedVariable device("ZANTO_CD_DEVICE", fixture.image.cue);
    ScopedVariable runtime("XDG_RUNTIME_DIR", fixture.dir.Path());
    ScopedVariable settings("ZANTO_SETTINGS", fixture.dir / "settings.reg");
    ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    // The disk driver writes what the output plays into this file. A delay of 0 lets it write
    // without waiting in real time.
    ScopedVariable file("SDL_DISKAUDIOFILE", out);
    ScopedVariable delay("SDL_DISKAUDIODELAY", "0");
    {
        // The library lives in its own block, so it is unloaded before the written file is read
        // back.
        Library lib{CDTRACK_PLUGIN};
        CMediaFileStream stream;
        ASSERT_NE(stream.Open(fixture.TrackFile(1).c_str()), 0);
        ASSERT_EQ(lib.canBeOpen(&stream), HMA_OPEN_YES);
        HMA_HANDLE handle = lib.open(&stream);
        ASSERT_NE(handle, nullptr);
        // The fixture's track lasts one second. A player opened but never played reports playing.
        EXPECT_EQ(lib.getDuration(handle), 1000);
        EXPECT_EQ(lib.getState(handle), HMA_STATE_PLAYING);
        lib.play(handle);
        ASSERT_TRUE(zanto::testkit::WaitFor(
            [&] { return lib.getState(handle) == HMA_STATE_STOPPED; }));
        // Once the drive has passed into the next track, the position is the track's full length.
        EXPECT_GE(lib.getPos(handle), lib.getDuration(handle));
        lib.stop(handle);
        lib.clear(handle);
    }
    std::ifstream raw(out, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // Bytes are read as 16-bit samples, and an odd trailing byte is dropped.
    std::vector<int16_t> heard(bytes.size() / 2);
    std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
    size_t lead = 0;
    while (lead + 1 < heard.size() && heard[lead] == 0 && heard[lead + 1] == 0) lead += 2;
    std::vector<int16_t> expected;
    zanto::testkit::AppendExpectedSamples(expected, 0, 100);
    ASSERT_GE(heard.size() - lead, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + static_cast<long>(lead)));
}

}  // namespace
}  // namespace cdtrack
