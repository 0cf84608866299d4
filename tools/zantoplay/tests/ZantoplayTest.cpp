/*
 * Checks zantoplay at three levels: key bytes turned into actions and the status line formatted, a
 * Session playing real files through the decoder plug-ins, and the built program run through a
 * shell. The session fixture copies the mpegaud plug-in into a fresh Plug-in folder, points SDL's
 * disk driver at a file in the temp folder and writes two one-second sine MP3s with different
 * rates and bitrates. Session tests use a FakeClock and plain string streams with one status line
 * per change, so what was played can be read back from the text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "common/testing/DummyAudio.h"
#include "common/testing/MidiFixtures.h"
#include "common/testing/Mp3Fixture.h"
#include "common/testing/MpegFixtures.h"
#include "common/testing/TempDir.h"
#include "plugins/contract/HmaPlugin.h"
#include "tools/zantoplay/Keys.h"
#include "tools/zantoplay/Session.h"
#include "tools/zantoplay/Status.h"

using namespace zantoplay;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

TEST(ZantoplayKeysTest, BytesBecomeActions) {
    struct Case {
        std::string bytes;
        std::vector<Action> actions;
    } cases[] = {
        {" pnbq", {Action::PauseResume, Action::PauseResume, Action::Next, Action::Previous, Action::Quit}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {Action::VolumeUp, Action::VolumeDown, Action::SeekForward, Action::SeekBack}},
        {",.-+=", {Action::SeekBack, Action::SeekForward, Action::VolumeDown, Action::VolumeUp, Action::VolumeUp}},
        {"xyz\x1b[Z\x1b", {}},  // unknown keys and a cut-off escape sequence
        {"\x1b[", {}},
    };
    // Space and p both toggle pause; unknown bytes and an escape sequence cut short yield no
    // action rather than a partial one.
    for (const Case& c : cases) EXPECT_EQ(ParseKeys(c.bytes), c.actions) << c.bytes;
}

TEST(ZantoplayStatusTest, OneLineWithWhatIsKnown) {
    // Negative times clamp to 0:00, and 61999 ms truncates to 61 s, so 1:01, not 1:02; 3723000 ms
    // is 3723 s, which needs the hour form 1:02:03.
    EXPECT_EQ(FormatTime(-5), "0:00");
    EXPECT_EQ(FormatTime(61999), "1:01");
    EXPECT_EQ(FormatTime(3723000), "1:02:03");
    StatusInfo full{"Song", 62000, 225000, "128", "44.1", "MP3", HMA_STATE_PLAYING, 77};
    EXPECT_EQ(FormatStatus(full), "Song  1:02/3:45  128 kbit/s  44.1 kHz  MP3  playing  vol 77");
    // A zero duration shows as ##:##, and empty fields and a volume of -1 are left out along with
    // their separators.
    StatusInfo bare{"x.wav", 0, 0, "", "", "", HMA_STATE_PAUSED, -1};
    EXPECT_EQ(FormatStatus(bare), "x.wav  0:00/##:##  paused");
    bare.state = HMA_STATE_ERROR;
    EXPECT_EQ(FormatStatus(bare), "x.wav  0:00/##:##  error");
}

struct ZantoplaySessionTest : testing::Test {
    TempDir dir;
    std::string folder = dir / "Plug-in";
    void SetUp() override {
        fs::create_directories(folder);
        fs::copy_file(MPEGAUD_PLUGIN, folder + "/mpegaud.hma");
        // SDL's disk driver writes the decoded audio to out.raw instead of a device; a zero delay
        // keeps it from waiting between buffers.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        // a.mp3 is 44100 Hz stereo at 128 kbit/s and b.mp3 22050 Hz mono at 32, which the status
        // lines below show as 44.1 and 22.0 kHz.
        ASSERT_TRUE(WriteSineMp3(dir / "a.mp3", {1.0, 44100, 2, 128, true}));
        ASSERT_TRUE(WriteSineMp3(dir / "b.mp3", {1.0, 22050, 1, 32, true}));
    }
    void TearDown() override {
        // Later tests get the dummy driver back rather than writing into a folder that is removed.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

TEST_F(ZantoplaySessionTest, PlaysEveryFileInOrderAndReportsTheOnesItCannot) {
    zanto::PluginHost host(folder);
    host.Initialise(nullptr);
    zanto::FakeClock clock;
    std::ostringstream out, err;
    // No key reader is given, and the status is printed line by line rather than rewritten in
    // place.
    Session session(host, clock, {nullptr, &out, &err, false}, 40);
    // The missing file in the middle makes the result 1, but the files on either side still play,
    // in order.
    EXPECT_EQ(session.Run({dir / "a.mp3", dir / "missing.mp3", dir / "b.mp3"}), 1);
    std::string o = out.str();
    // A one-second file ends at 0:01/0:01 and its last status reads stopped.
    EXPECT_NE(o.find("a.mp3  0:01/0:01  128 kbit/s  44.1 kHz  MP3  stopped  vol 40"), std::string::npos) << o;
    EXPECT_NE(o.find("b.mp3  0:01/0:01  32 kbit/s  22.0 kHz  MPEG  stopped  vol 40"), std::string::npos) << o;
    EXPECT_LT(o.find("a.mp3"), o.find("b.mp3"));
    // The error stream names the path on one line and gives the plug-in host's message on the
    // next.
    EXPECT_EQ(err.str(), dir / "missing.mp3" + "\nCannot open file or file type is unsupported.\n");
}

// Files a plug-in takes but its device cannot open count as not played: the run ends with 1.
TEST_F(ZantoplaySessionTest, FilesTheDeviceCannotOpenAreReportedAsNotPlayed) {
    fs::copy_file(PCMWAVE_PLUGIN, folder + "/pcmwave.hma");
    fs::copy_file(MIDISEQ_PLUGIN, folder + "/midiseq.hma");
    // A WAV whose format declares zero channels.
    Bytes noChannels = WaveFile(1, 0, 44100, 16, Bytes(64, 0));
    Bytes noData = WaveFile(1, 2, 44100, 16, {});
    // Byte 4 holds the RIFF size, the byte count after the first 8 bytes; writing only its low
    // byte is enough for a file this small.
    noData.resize(noData.size() - 8);  // without its "data" chunk
    noData[4] = uint8_t(noData.size() - 8);
    MidiTrack t;
    t.Event(0, {0x90, 60, 100}).Event(480, {0x80, 60, 0}).End();
    Bytes cut = MidiFile(0, 480, {t});
    // Dropping the last 6 bytes leaves the track cut short.
    cut.resize(cut.size() - 6);
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"zero.wav", noChannels}, {"nodata.wav", noData}, {"cut.mid", cut}};
    zanto::PluginHost host(folder);
    host.Initialise(nullptr);
    zanto::FakeClock clock;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteFile(dir / name, bytes));
        std::ostringstream out, err;
        // A fresh Session per file over the same host, so each run's result and error text stand
        // alone.
        Session session(host, clock, {nullptr, &out, &err, false}, 40);
        EXPECT_EQ(session.Run({dir / name}), 1);
        EXPECT_NE(err.str().find(dir / name + "\n"), std::string::npos) << err.str();
    }
}

TEST_F(ZantoplaySessionTest, KeysMoveOnAndQuit) {
    zanto::PluginHost host(folder);
    host.Initialise(nullptr);
    zanto::FakeClock clock;
    std::ostringstream out, err;
    // "-" lowers the volume from 50 to 45, "n" leaves the first file, "" is a poll with no keys
    // and "q" quits during the second; after the script every poll returns no keys.
    std::vector<std::string> script = {"-", "n", "", "q"};
    size_t next = 0;
    auto keys = [&] { return next < script.size() ? script[next++] : std::string(); };
    Session session(host, clock, {keys, &out, &err, false}, 50);
    // Quitting with q is not a failure, so the run returns 0 although the third file never played.
    EXPECT_EQ(session.Run({dir / "a.mp3", dir / "b.mp3", dir / "a.mp3"}), 0);
    EXPECT_EQ(session.Volume(), 45);
    std::string o = out.str();
    // "n" moved on to the second file, "q" ended the run before the third.
    size_t second = o.find("b.mp3");
    ASSERT_NE(second, std::string::npos) << o;
    EXPECT_EQ(o.find("a.mp3", second), std::string::npos) << o;
    // No file is left open in the host after the run.
    EXPECT_FALSE(host.IsOpen());
}

TEST_F(ZantoplaySessionTest, TheProgramPlaysFromTheCommandLine) {
    fs::create_directories(dir / "bin/Plug-in");
    auto run = [&](const std::string& args) {
        // The program's settings are pointed at a file in the temp folder, stdin is not a terminal
        // and stderr is merged into the captured text.
        std::string cmd = "ZANTO_SETTINGS='" + dir / "s.reg" + "' " + ZANTOPLAY_PATH + " " + args +
                          " </dev/null 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string text;
        std::array<char, 4096> buf{};
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) text.append(buf.data(), n);
        int st = pclose(p);
        return std::make_pair(WIFEXITED(st) ? WEXITSTATUS(st) : -1, text);
    };
    auto [status, text] = run("--plugins '" + folder + "' '" + dir / "a.mp3" + "'");
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("a.mp3  0:01/0:01  128 kbit/s  44.1 kHz  MP3  stopped"), std::string::npos) << text;
    // Without --plugins it uses the "Plug-in" folder beside the program.
    std::tie(status, text) = run("'" + dir / "b.mp3" + "'");
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("b.mp3  0:01/0:01  32 kbit/s  22.0 kHz  MPEG  stopped"), std::string::npos) << text;
    // An empty plug-in folder ends the run with 1 before any file is tried.
    std::tie(status, text) = run("--plugins '" + dir / "bin/Plug-in" + "' x.mp3");
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("no decoder plug-ins"), std::string::npos) << text;
    // No files at all is a usage error: exit 2 with the usage text, which goes to stderr and is
    // captured through 2>&1.
    std::tie(status, text) = run("");
    EXPECT_EQ(status, 2);
    EXPECT_NE(text.find("usage: zantoplay"), std::string::npos);
}

}  // namespace
