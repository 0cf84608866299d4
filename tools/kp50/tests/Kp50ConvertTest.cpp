// kp50 put of music in every format the converter takes: each file stored as MP3 under its own
// name, read back from the virtual player and played by the MPEG plug-in to the source's length
// with the source's title.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/convert/ConvertOptions.h"
#include "common/stream/MediaFileStream.h"
#include "common/tags/TagFields.h"
#include "common/testing/DummyAudio.h"
#include "common/testing/MpegFixtures.h"
#include "plugins/contract/testing/HmaLibrary.h"
#include "common/testing/MusicFixtures.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"
#include "common/testing/ToolRun.h"
#include "memview/link/transfer/Converter.h"
#include "memview/link/virtual/VirtualPlayer.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// Every test starts from a fresh virtual player with one internal chip 0xE6 and an empty card code
// list (not nullopt). It is initialized with --yes before the test body runs.
class Kp50ConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The music fixtures are made with ffmpeg, so without it the whole fixture is skipped
        // rather than failed.
        if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg to make music with";
        std::string error;
        ASSERT_TRUE(VirtualPlayer::Create(player_.Path(), {0xE6}, std::vector<uint8_t>{}, &error))
            << error;
        ASSERT_EQ(Kp50("init --yes").status, 0);
    }
    // Runs kp50 in the work folder on this player's folder, with the virtual clock and no input.
    ToolRun Kp50(const std::string& args) {
        return RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' " + args, "",
                       "ZANTO_VIRTUAL_CLOCK=1");
    }

    TempDir player_;
    TempDir work_;
};

// Builds one file per format whose encoder is present, each titled with its format label, and
// stores them all in a single put.
TEST_F(Kp50ConvertTest, EveryFormatIsStoredAsMp3ThatPlaysToItsLengthWithItsTitle) {
    Music music;
    music.seconds = 3.0;
    std::string args;
    std::vector<std::string> stored;
    // stored keeps the order of the put's arguments, so stored[i] should appear as entry number i
    // + 1.
    for (const MusicFormat& format : MusicFormats()) {
        if (!HaveEncoder(format.encoder)) continue;
        const std::string name = std::string("song-") + format.label;
        Music tagged = music;
        tagged.title = format.label;
        ASSERT_TRUE(MakeMusic(work_ / (name + "." + format.extension), format, tagged)) << name;
        args += " " + Quoted(work_ / (name + "." + format.extension));
        stored.push_back(name);
    }
    ASSERT_FALSE(stored.empty());
    const ToolRun put = Kp50("put" + args);
    ASSERT_EQ(put.status, 0) << put.err;
    // Each entry is reported with its source extension replaced by .mp3. For example, the second
    // stored file shows as "2. song-LABEL.mp3 (".
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_NE(put.out.find(std::to_string(i + 1) + ". " + stored[i] + ".mp3 ("),
                  std::string::npos) << put.out;

    const std::string back = work_ / "back";
    std::filesystem::create_directories(back);
    std::string numbers;
    // Fetches every stored entry by number, 1 through stored.size(), into the back folder.
    for (size_t i = 0; i < stored.size(); ++i) numbers += " " + std::to_string(i + 1);
    ASSERT_EQ(Kp50("get" + numbers + " --to " + back).status, 0);

    HmaLibrary mpegaud(MPEGAUD_PLUGIN);
    ASSERT_TRUE(mpegaud.Complete());
    for (const std::string& name : stored) {
        SCOPED_TRACE(name);
        const std::string path = back + "/" + name + ".mp3";
        CMediaFileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        // The plug-in must claim the file outright, not just as a possible match.
        ASSERT_EQ(mpegaud.canBeOpen(&stream), HMA_OPEN_YES);
        HMA_HANDLE h = mpegaud.open(&stream);
        ASSERT_NE(h, nullptr);
        // The plug-in tells whole seconds: the encoder's delay and the last frame's padding
        // (a few frames) do not change them. The unit tests count the samples.
        EXPECT_TRUE(WaitFor([&] { return mpegaud.getDuration(h) == 3000; }))
            << mpegaud.getDuration(h);
        // Strips the "song-" prefix (5 characters), leaving the format label that was set as the
        // title.
        const std::string label = name.substr(5);
        EXPECT_EQ(mpegaud.Text(h, HMA_DATA_TITLE), "Band \u2013 " + label);
        EXPECT_EQ(tags::ReadTagFields(path).album, "Record");
        mpegaud.clear(h);
    }
}

TEST_F(Kp50ConvertTest, OptionsChooseTheRateOrTheSkip) {
    const std::string flac = work_ / "a.flac";
    ASSERT_TRUE(MakeMusic(flac, MusicFormats()[0]));

    // Without conversion, the FLAC is skipped with a reason on stderr, but the run still succeeds.
    const ToolRun off = Kp50("put --no-convert " + flac);
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_NE(off.err.find("a.flac: skipped, not MPEG audio"), std::string::npos) << off.err;

    // Off in the settings file, on for this run at a constant 192 kbit/s.
    convert::ConvertOptions settingsOff;
    settingsOff.enabled = false;
    // The settings file turns conversion off, so the success below shows that --convert on the
    // command line overrides it.
    ASSERT_TRUE(convert::WriteConvertSettings(settingsOff));
    const ToolRun on = Kp50("put --convert --bitrate 192 --json " + flac);
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_NE(on.out.find("\"name\":\"a.mp3\""), std::string::npos) << on.out;
    const ToolRun ls = Kp50("ls");
    // The listing should show the 192 kbit/s rate asked for.
    EXPECT_NE(ls.out.find("192"), std::string::npos) << ls.out;

    // 200 is not an accepted rate. In the second run, --bitrate takes the FLAC path as its value,
    // which is not a number. Both are usage errors (2).
    EXPECT_EQ(Kp50("put --bitrate 200 " + flac).status, 2);
    EXPECT_EQ(Kp50("put --bitrate " + flac).status, 2);
}

// An installation that lacks the converter module: the music is skipped with the reason, what is
// MPEG audio already is stored, and nothing crashes.
TEST_F(Kp50ConvertTest, WithoutTheConverterModuleMusicIsSkippedWithTheReason) {
    namespace fs = std::filesystem;
    // The converter module is expected to sit beside the built program, which is what makes its
    // absence in the copy meaningful.
    const fs::path built = fs::path(KP50_PATH).parent_path();
    ASSERT_TRUE(fs::exists(built / kConverterModuleName)) << "built beside the program";
    TempDir install;
    // Only the program and the link library are copied, so the copied kp50 finds no converter
    // module beside it.
    for (const char* file : {"kp50", "libmemview_link.so"})
        fs::copy_file(built / file, install / file);
    const std::string flac = work_ / "a.flac";
    ASSERT_TRUE(MakeMusic(flac, MusicFormats()[0]));
    ASSERT_TRUE(WriteFile(work_ / "b.mp3", MpegFrames(kMp3Header, 8)));

    const std::string err = work_ / "put.err";
    // std::system runs the copied program directly. stdout is discarded and stderr is kept in a
    // file for the check below.
    const int status = std::system(("ZANTO_VIRTUAL_CLOCK=1 " + Quoted(install / "kp50") +
                                    " --virtual-player " + Quoted(player_.Path()) + " put " +
                                    Quoted(flac) + " " + Quoted(work_ / "b.mp3") + " >/dev/null 2>" +
                                    Quoted(err)).c_str());
    // system returns a wait status, so the exit code is read only after checking that the process
    // exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said = Slurp(err);
    // The message names both the module and the canonical installation folder it was looked for
    // in.
    EXPECT_NE(said.find("a.flac: skipped, not MPEG audio, and the converter is not installed (no " +
                        std::string(kConverterModuleName) + " in " +
                        fs::canonical(install.Path()).string() + ")"),
              std::string::npos)
        << said;
    // The MP3 is stored even though the FLAC in the same put was skipped.
    const ToolRun ls = Kp50("ls");
    EXPECT_NE(ls.out.find("b.mp3"), std::string::npos) << ls.out;
    EXPECT_EQ(ls.out.find("a.mp3"), std::string::npos) << ls.out;
}

}  // namespace
