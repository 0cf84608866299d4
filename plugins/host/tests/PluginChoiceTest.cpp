// The host loads a plug-in only when a file may be of its kind, yet chooses the plug-in that
// asking every library in list order would choose; what it needs beforehand is kept in the
// plug-in cache beside the settings.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/Settings.h"
#include "common/stream/MediaFileStream.h"
#include "common/testing/DummyAudio.h"
#include "common/testing/Mp3Fixture.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"
#include "plugins/host/PluginHost.h"

using namespace zanto;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

// One outcome of choosing: the CanBeOpen answer and the library that gave it. The default {0, ""}
// means that nothing was chosen.
struct Choice {
    int32_t result = 0;
    std::string plugin;
    bool operator==(const Choice& o) const { return result == o.result && plugin == o.plugin; }
};

// Used by gtest messages: only the library's file name is printed, or "none" when no library was
// chosen.
std::ostream& operator<<(std::ostream& os, const Choice& c) {
    return os << c.result << " by " << (c.plugin.empty() ? "none" : fs::path(c.plugin).filename().string());
}

// Every library in list order, loaded and asked, as a host that keeps nothing does it; the one
// that answers yes then opens the file.
Choice AskEveryLibrary(const std::vector<std::string>& plugins, const std::string& path) {
    // One stream serves every library. A file that cannot be opened gives the default Choice
    // without loading anything.
    CMediaFileStream stream;
    if (!stream.Open(path.c_str())) return {};
    for (const std::string& plugin : plugins) {
        void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A library that fails to load is passed over, as if it had answered no.
        if (!library) continue;
        auto canBeOpen = reinterpret_cast<hma::CanBeOpenFn>(dlsym(library, "CanBeOpen"));
        // A library without a CanBeOpen export counts as answering no.
        int32_t answer = HMA_OPEN_NO;
        if (canBeOpen) {
            // Rewinds before each question, because an earlier library may already have read from
            // the stream.
            stream.SeekToBegin();
            answer = canBeOpen(&stream);
        }
        Choice choice{answer, plugin};
        // A yes is only proven by an actual Open. The handle is released at once with Clear, and a
        // null handle turns the whole choice back into "nothing chosen".
        if (answer == HMA_OPEN_YES) {
            auto open = reinterpret_cast<hma::OpenFn>(dlsym(library, "Open"));
            auto clear = reinterpret_cast<hma::HandleFn>(dlsym(library, "Clear"));
            HMA_HANDLE handle = open(&stream);
            if (handle)
                clear(handle);
            else
                choice = {};
        }
        dlclose(library);
        // Any answer other than no ends the search. For example, an error answer returns that
        // answer with its library without trying Open, and the library has already been unloaded.
        if (answer != HMA_OPEN_NO) return choice;
    }
    return {};
}

// Little-endian bytes, lowest first. For example, 22050 = 0x5622 gives 0x22, 0x56, 0, 0.
std::string Le32(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}
// v >> 8 needs no mask, because a 16-bit value leaves only 8 bits after the shift.
std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }

// Builds a minimal RIFF WAVE file: a 16-byte fmt chunk (PCM, 2 channels, 22050 Hz, 88200 bytes a
// second, 4-byte blocks, 16 bits) and 4000 data bytes of the pattern i*13. The RIFF size counts
// everything after the size field.
std::string PcmWave() {
    std::string samples(4000, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = char(i * 13);
    std::string fmt = Le16(1) + Le16(2) + Le32(22050) + Le32(22050 * 4) + Le16(4) + Le16(16);
    std::string body = "WAVEfmt " + Le32(16) + fmt + "data" + Le32(uint32_t(samples.size())) + samples;
    return "RIFF" + Le32(uint32_t(body.size())) + body;
}

// A RIFF file of form CDDA with one 24-byte fmt chunk, made of two 16-bit and five 32-bit fields.
// The chunk size field is taken from the chunk itself.
std::string CdTrack() {
    std::string chunk = Le16(1) + Le16(3) + Le32(0x1234) + Le32(100) + Le32(2000) + Le32(0) + Le32(0);
    std::string body = "CDDAfmt " + Le32(uint32_t(chunk.size())) + chunk;
    return "RIFF" + Le32(uint32_t(body.size())) + body;
}

// A MIDI header chunk followed by one track chunk. The track chunk's length field of 12 matches
// the 12 track bytes.
std::string Midi() {
    std::string track = std::string("\x00\x90\x3C\x40\x60\x80\x3C\x40\x00\xFF\x2F\x00", 12);
    return "MThd" + std::string("\0\0\0\6\0\0\0\1\0\x60", 10) + "MTrk" + std::string("\0\0\0\x0C", 4) + track;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own temporary folder, and ZANTO_SETTINGS points there, so the settings and
// the plug-in cache beside them stay inside it.
struct PluginChoiceTest : testing::Test {
    TempDir dir;
    std::string folder = dir / "Plug-in";
    std::vector<std::string> plugins;  // mpegaud last: the others come first

    void SetUp() override {
        fs::create_directories(folder);
        setenv("ZANTO_SETTINGS", (dir / "settings.reg").c_str(), 1);
        // Copies of the real plug-ins are used, so that the host scans and loads files inside the
        // temporary folder. Their list order is the order of this loop.
        for (const char* library : {RASTREAM_PLUGIN, MIDISEQ_PLUGIN, PCMWAVE_PLUGIN, CDTRACK_PLUGIN,
                                    MPEGAUD_PLUGIN}) {
            std::string to = folder + "/" + fs::path(library).filename().string();
            fs::copy_file(library, to);
            plugins.push_back(to);
        }
    }
    // The first test leaves SDL_AUDIODRIVER set to a driver that does not exist; setting it back
    // to dummy keeps later tests with a usable driver.
    void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Writes the bytes into the temporary folder and returns the full path.
    std::string File(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
};

// The host is checked against the brute-force reference for each file, in both list orders and
// with and without a working sound driver.
TEST_F(PluginChoiceTest, TheSamePluginIsChosenAsWhenEveryLibraryIsAsked) {
    ASSERT_TRUE(WriteSineMp3(dir / "tone.mp3", {0.5, 44100, 2, 128, true}));
    const std::string mp3 = Read(dir / "tone.mp3");
    const std::vector<std::string> files = {
        dir / "tone.mp3",
        File("tone.dat", mp3),                         // MPEG audio by its bytes, not its name
        File("pcm.wav", PcmWave()),
        File("mpeg.wav", "RIFF" + Le32(uint32_t(mp3.size() + 4)) + "WAVE" + mp3),
        File("track.cda", CdTrack()),
        File("song.mid", Midi()),
        File("clip.ra", std::string(".ra\xfd", 4) + std::string(64, '\1')),
        File("clip.rm", ".RMF" + std::string(64, '\0')),
        File("riff.wav", "RIFF"),                      // a header cut short
        File("short.mid", "MTh"),
        File("empty.bin", ""),
        File("notes.txt", "nothing to play here"),
    };
    // The reversed list shows that the host follows whatever list order it is given.
    std::vector<std::string> reversed(plugins.rbegin(), plugins.rend());
    // With no sound output every plug-in turns down every file before it looks at it.
    for (const char* driver : {"dummy", "no-such-driver"}) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        for (const auto& order : {plugins, reversed}) {
            for (const std::string& file : files) {
                // The reference runs first, and a fresh host is built for each file, so no state
                // from an earlier file can carry over.
                const Choice expected = AskEveryLibrary(order, file);
                PluginHost host(folder);
                host.SetPlugins(order);
                // The result and the chosen library are read before Close releases them.
                Choice got{host.OpenFile(file), host.ChosenPlugin()};
                host.Close();
                EXPECT_EQ(got, expected) << fs::path(file).filename() << " with " << driver
                                         << (order == plugins ? "" : ", reversed");
            }
        }
    }
}

// Checks the process's memory maps while an MP3 plays: only mpegaud.hma may appear, and neither
// the other plug-ins nor the listed codec libraries may.
TEST_F(PluginChoiceTest, PlayingAnMp3MapsNoneOfTheOtherPluginsLibraries) {
    ASSERT_TRUE(WriteSineMp3(dir / "tone.mp3", {1.0, 44100, 2, 128, true}));
    PluginHost host(folder);
    host.SetPlugins(plugins);
    ASSERT_EQ(host.OpenFile(dir / "tone.mp3"), 1);
    EXPECT_EQ(fs::path(host.ChosenPlugin()).filename(), "mpegaud.hma");
    host.Play();
    // Waits until playback is under way and the duration is known before reading the maps.
    ASSERT_TRUE(WaitFor([&] { return host.State() == HMA_STATE_PLAYING && host.Duration() > 0; }));
    const std::string maps = Read("/proc/self/maps");
    EXPECT_NE(maps.find("mpegaud.hma"), std::string::npos);
    for (const char* library : {"rastream.hma", "midiseq.hma", "pcmwave.hma", "cdtrack.hma",
                                "libavcodec", "libavformat", "libavutil", "libfluidsynth"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
    host.Close();
}

TEST_F(PluginChoiceTest, TheCacheSparesLoadingUntilAPluginFileChanges) {
    // The fixture plug-ins write their load and unload lines to calls.log.
    setenv("ZANTO_FIXTURE_LOG", (dir / "calls.log").c_str(), 1);
    // Only the two fixtures are left in the folder, so the log shows just their loads.
    for (const std::string& p : plugins) fs::remove(p);
    const std::string fixtures = PLUGINHOST_FIXTURES;
    fs::copy_file(fixtures + "/fx_wav.hma", folder + "/a.hma");
    fs::copy_file(fixtures + "/fx_mpeg.hma", folder + "/b.hma");
    // Clears the stored filter text so that Initialise has to build it, and empties the log. A
    // fresh host is used each time and is destroyed on return, unloading whatever it held.
    auto initialise = [&] {
        settings::WriteSfmt("");
        fs::remove(dir / "calls.log");
        PluginHost host(folder);
        std::string filter;
        host.Initialise(&filter);
        return std::make_pair(filter, Read(dir / "calls.log"));
    };
    const auto first = initialise();
    // With no cache yet, both libraries are loaded to be probed.
    EXPECT_NE(first.second.find(".wav load"), std::string::npos);
    EXPECT_NE(first.second.find(".mp3 load"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "plugins.cache")) << "beside the settings";

    // With nothing in the folder changed, the cached entries give the same text without loading
    // any library.
    const auto again = initialise();
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(again.second, "") << "nothing loaded";

    // Another library under the same name: probed afresh, the others still not.
    fs::remove(folder + "/a.hma");
    // The same name now holds a different library, whose cache entry must no longer match.
    fs::copy_file(fixtures + "/fx_refuse.hma", folder + "/a.hma");
    const auto changed = initialise();
    // Only the replaced file is loaded, once, and unloaded after probing.
    EXPECT_EQ(changed.second, ".ref load\n.ref unload\n");
    // The MPEG text leads, the refusing fixture's text follows, and the all-files pair closes the
    // list.
    EXPECT_EQ(changed.first, "MPEG (*.mp3)|*.mp3|Refuse (*.ref)|*.ref|" + std::string(PluginHost::kAllFilesFilter));

    // A damaged cache is read past: every library is probed again and the text is the same.
    for (const std::string& junk : {std::string("zanto plug-in cache 1\n\t\t\\x\n") + folder + "/a.hma\t1\n",
                                    std::string(5000, '\xff')}) {
        // Two kinds of junk: a proper first line followed by malformed entries, and 5000 bytes of
        // 0xFF.
        std::ofstream(dir / "plugins.cache", std::ios::binary) << junk;
        const auto damaged = initialise();
        EXPECT_EQ(damaged.first, changed.first);
        // The replaced library is probed again, since no entry from the junk is used.
        EXPECT_NE(damaged.second.find(".ref load"), std::string::npos);
    }

    // The Register Plug-In dialog's probe refreshes the entry it probed.
    fs::remove(folder + "/a.hma");
    fs::copy_file(fixtures + "/fx_wav.hma", folder + "/a.hma");
    std::string filter, name;
    // ProbeLibrary is static; it probes the file that has just been put back and updates its cache
    // entry.
    ASSERT_TRUE(PluginHost::ProbeLibrary(folder + "/a.hma", &filter, &name));
    const auto afterDialog = initialise();
    // The refreshed entry matches the file on disk, so Initialise loads nothing.
    EXPECT_EQ(afterDialog.second, "");
    EXPECT_EQ(afterDialog.first, first.first);
    // Later tests in the process must not log through this variable.
    unsetenv("ZANTO_FIXTURE_LOG");
}

}  // namespace
