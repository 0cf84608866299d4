#include "common/cd/CueSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/cd/CDDevice.h"
#include "common/cd/tests/FakeSink.h"
#include "common/testing/DiscImage.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"

namespace zanto::cd {
namespace {

namespace fs = std::filesystem;

TEST(CueSheetTest, TheFileLineNamesTheDataFile) {
    const struct {
        const char* sheet;
        const char* name;
    } cases[] = {
        {"FILE \"Night Crossing.bin\" BINARY\n  TRACK 01 AUDIO\n", "Night Crossing.bin"},
        {"REM made elsewhere\r\nfile \"a.bin\" binary\r\n", "a.bin"},
        {"\tFILE   plain.bin   BINARY\n", "plain.bin"},
        {"FILE two words.bin BINARY\n", "two words.bin"},
        {"FILE \"C:\\rips\\x.bin\" BINARY\n", "C:\\rips\\x.bin"},
        {"FILE \"unterminated.bin\n", "unterminated.bin"},
        {"FILENAME \"no.bin\" BINARY\nTRACK 01 AUDIO\n", ""},
        {"TITLE \"FILE\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CueFileName(c.sheet), c.name) << c.sheet;
}

TEST(CueSheetTest, TheDataFileIsFoundBesideTheSheetWhateverItsName) {
    testkit::TempDir dir;
    testkit::WriteDiscImage(dir.Path(), {{true, 75}}, "Other Name");
    fs::rename(dir / "Other Name.cue", dir / "disc.cue");
    EXPECT_EQ(CueDataFile(dir / "disc.cue"), dir / "Other Name.bin");
    EXPECT_EQ(CueProblem(dir / "disc.cue"), "");

    // Written on a system that ignores letter case and uses another separator.
    std::ofstream(dir / "upper.cue") << "FILE \"OTHER NAME.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    EXPECT_EQ(CueDataFile(dir / "upper.cue"), dir / "Other Name.bin");
    fs::create_directory(dir / "sub");
    fs::rename(dir / "Other Name.bin", dir / "sub/data.bin");
    std::ofstream(dir / "sub.cue") << "FILE \"sub\\data.bin\" BINARY\n";
    EXPECT_EQ(CueDataFile(dir / "sub.cue"), dir / "sub/data.bin");

    // What is wrong, said so.
    EXPECT_EQ(CueDataFile(dir / "disc.cue"), "");
    EXPECT_EQ(CueProblem(dir / "disc.cue"), "The data file Other Name.bin of the disc image disc.cue is missing.");
    std::ofstream(dir / "empty.cue") << "REM nothing\n";
    EXPECT_EQ(CueProblem(dir / "empty.cue"), "The disc image empty.cue names no data file.");
    EXPECT_EQ(CueProblem(dir / "absent.cue"), "Cannot read the disc image absent.cue.");
}

// The drive reads a sheet whose data file has another name: the table of contents and the audio
// are those of that file.
TEST(CueSheetTest, TheDriveOpensASheetWhoseDataFileHasAnotherName) {
    testkit::TempDir dir;
    testkit::ScopedVariable temp("ZANTO_TEST_TMP", dir / "tmp");
    const testkit::DiscImage image = testkit::WriteDiscImage(dir.Path(), {{true, 100}, {true, 50}}, "rip-2024");
    fs::rename(image.cue, dir / "Night Crossing.cue");
    FakeClock clock;
    testing::FakeSinkState sink(588 * 4);
    CCDDevice device(clock, dir / "Night Crossing.cue", sink.Factory(), dir / "MxAudio");
    ASSERT_EQ(device.Open(0), 1);
    CDDiscInfo info;
    ASSERT_EQ(device.GetDiscInfo(info), 1);
    EXPECT_EQ(info.trackCount, 2);
    CDTrackInfo track;
    ASSERT_EQ(device.GetTrackInfo(2, track), 1);
    EXPECT_EQ(track.length, 50u << 16);  // 0 min 0 s 50 frames
    EXPECT_EQ(device.Close(), 1);
    // Nothing of the way it was read stays behind.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().rfind("cue-", 0), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace zanto::cd

namespace zanto::cd {
namespace {

// What the drive layer hands over is UTF-8 made from ISO 8859-1 bytes; the text written is found
// again when those bytes were UTF-8.
TEST(CdTextTest, TextWrittenInUtf8IsReadBackWhole) {
    const std::string cyrillic = "Ночной переход";
    std::string twice;  // each byte of the UTF-8 text taken as one ISO 8859-1 character
    for (unsigned char c : cyrillic) {
        if (c < 0x80) twice.push_back(char(c));
        else twice += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    }
    const struct {
        std::string given;
        std::string read;
    } cases[] = {
        {"Harbour Band", "Harbour Band"},
        {twice, cyrillic},
        {"Ærø", "Ærø"},                  // ISO 8859-1 text that is no UTF-8: as it is
        {"東京", "東京"},                  // beyond ISO 8859-1: decoded from another code already
        {"\xC3\x83\xC2", "\xC3\x83\xC2"},  // broken: as it is
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeCdText(c.given), c.read) << c.given;
}

}  // namespace
}  // namespace zanto::cd
