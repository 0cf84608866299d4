/*
 * Runs kp50 probe on an MPEG file and a plain text file, checking the text and JSON header
 * reports, then the exit codes for a missing file, a bare probe and an unknown command.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/testing/MpegFixtures.h"
#include "common/testing/TempDir.h"
#include "common/testing/ToolRun.h"

using namespace zanto::testkit;

namespace {

ToolRun Kp50(const std::string& args) {
    // The static folder is made on the first call and shared by every later call in the process.
    static TempDir work;
    return RunKp50(work.Path(), args);
}

TEST(Kp50ProbeTest, PrintsHeadersAsTextAndJson) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "a.mp3", MpegFrames(kMp3Header, 8)));
    ASSERT_TRUE(WriteFile(dir / "b.txt", Bytes(100, 'x')));

    ToolRun text = Kp50("probe " + (dir / "a.mp3") + " " + (dir / "b.txt"));
    EXPECT_EQ(text.status, 0);
    // For MPEG-1 Layer III the frame length is 144 × 128000 / 44100 = 417.96, truncated to 417
    // bytes.
    EXPECT_NE(text.out.find("header fffb9044 MPEG-1 Layer III, 128000 bit/s, 44100 Hz, joint stereo, frame 417 bytes"),
              std::string::npos) << text.out;
    EXPECT_NE(text.out.find("b.txt: header 0"), std::string::npos) << text.out;

    ToolRun json = Kp50("probe --json " + (dir / "a.mp3") + " " + (dir / "b.txt"));
    EXPECT_EQ(json.status, 0);
    // The JSON header 4294676548 is the decimal value of fffb9044.
    EXPECT_NE(json.out.find("{\"path\":\"" + (dir / "a.mp3") +
                            "\",\"header\":4294676548,\"mpeg\":true,\"version\":1,\"layer\":3,"
                            "\"bitrate\":128000,\"samplerate\":44100,\"channel_mode\":1,"
                            "\"frame_length\":417}"),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"mpeg\":false"), std::string::npos);
}

TEST(Kp50ProbeTest, UnreadableFileExitsOneAndGoesOn) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "a.mp3", MpegFrames(kMp3Header, 8)));
    ToolRun r = Kp50("probe " + (dir / "missing.mp3") + " " + (dir / "a.mp3"));
    // A missing file sets exit status 1, but probing still goes on to a.mp3.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("a.mp3: header fffb9044"), std::string::npos);
    // Usage errors exit with status 2.
    EXPECT_EQ(Kp50("probe").status, 2);
    EXPECT_EQ(Kp50("no-such-command").status, 2);
}

}  // namespace
