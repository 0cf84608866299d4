// The exports of a plug-in on the playback device (the WAVE and MIDI plug-ins), with the device's
// output, the output checks and the mixer replaced by fakes: the CanBeOpen codes and texts, the
// volume arithmetic on the mixer line, and what a handle answers when its file or the sound output
// fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <future>
#include <map>
#include <thread>

#include "plugins/support/DevicePlugin.h"
#include "plugins/support/WaveDecoder.h"
#include "plugins/support/testing/FakePcmOutput.h"
#include "common/testing/MpegFixtures.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"

using namespace zanto;
using namespace zanto::playback;
using testkit::Bytes;

namespace {

// A mixer whose lines the test sets up and reads back.
struct FakeMixer final : MixerBackend {
    // Channel values for each line type. A test puts a line's values here and reads back what
    // SetData wrote. A type that is not in the map makes OpenControl return null, and the tests
    // then expect no volume answer at all.
    std::map<uint32_t, std::vector<uint32_t>> lines;
    struct Control final : MixerControl {
        // Points into an entry of lines. Map nodes keep their address when other keys are added,
        // but the entry must not be erased while a Control made from it is still in use.
        std::vector<uint32_t>* values;
        explicit Control(std::vector<uint32_t>* v) : values(v) {}
        // The channel count is the vector's length, so the one-value line in the volume test acts
        // as a single channel.
        int Channels() const override { return static_cast<int>(values->size()); }
        bool Read(std::vector<uint32_t>& out) override {
            out = *values;
            return true;
        }
        // Stores the values exactly as given and reports 0, so the test compares the plug-in's
        // computed levels directly.
        int Write(const std::vector<uint32_t>& in) override {
            *values = in;
            return 0;
        }
    };
    // Looks up by component type alone; the second argument is ignored.
    std::unique_ptr<MixerControl> OpenControl(uint32_t type, uint32_t) override {
        auto it = lines.find(type);
        return it == lines.end() ? nullptr : std::make_unique<Control>(&it->second);
    }
};

// A stream that holds only a path, or fails when asked for it.
struct PathStream final : CMediaStream {
    // Set to make GetPath throw, so the test can check that CanBeOpen answers NO and Open returns
    // null when the path cannot be had.
    bool fail = false;
    // Every position, length and read answers 0, so whatever the plug-in learns of the file must
    // come through GetPath.
    uint32_t SeekToEnd() override { return 0; }
    void SeekToBegin() override {}
    uint32_t GetPosition() override { return 0; }
    int32_t Seek(int32_t, int32_t) override { return 0; }
    uint32_t GetLength() override { return 0; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    const char* GetPath() override {
        if (fail) throw std::runtime_error("gone");
        return CMediaStream::GetPath();
    }
    void Abort() override {}
    void Flush() override {}
    void Close() override {}
};

// Declared ahead because TestPlugin's static pointer and hooks refer to the fixture, which is
// defined after it.
struct PluginFixture;

// The WAVE plug-in's description with the outputs, the mixer and the decoder's opening taken from
// the running test.
struct TestPlugin : DevicePlugin<TestPlugin> {
    // Set by the fixture's constructor and reset to null by its destructor, so the static hooks
    // below work only while a test runs.
    static inline PluginFixture* fixture = nullptr;
    static constexpr hma::FixedTexts kTexts{"WAV (*.wav)|*.wav|", "WAV Player"};
    static constexpr const char* kTextNoDevice = "There is no audio device";
    static constexpr const char* kTextBusy = "Already used wave-out";
    // The "WAV" here is what GetData answers for HMA_DATA_TYPE, even for a handle whose file the
    // device refused.
    static constexpr DeviceItemTexts kItemTexts{"WAV", true};
    // Only the leading bytes are checked, so a RIFF file of another form, such as the AVI header
    // below, is still recognised.
    static bool RecognisesFile(const std::string& path) { return FileBeginsWith(path, "RIFF"); }
    static bool HasOutput();
    static bool OutputFree();
    static DevicePlayerSetup Setup();
    // Only paths containing "titled" get a title. The en dash checks that non-ASCII text reaches
    // the caller's buffer unchanged.
    static std::string Title(const std::string& path) {
        return path.find("titled") != std::string::npos ? "A \u2013 B" : "";
    }
};

struct PluginFixture : testing::Test {
    testkit::TempDir dir;
    bool hasOutput = true;
    bool outputFree = true;
    bool refuseOutput = false;
    // Opened in the background, the decoder's opening waits for the gate (the limit only turns a
    // blocking Open into a failure).
    bool background = false;
    // Replaced with a fresh future for each background open; the delayed decoder opening waits on
    // it.
    std::shared_future<void> gate;
    // Shared with the device setup, so values a test writes to the mixer lines are the ones the
    // plug-in sees.
    std::shared_ptr<FakeMixer> mixer = std::make_shared<FakeMixer>();
    // The exports as the plug-in library has them (static: called through this object).
    hma::Exports<TestPlugin> plugin;

    PluginFixture() {
        TestPlugin::fixture = this;
        hma::LastErrorText().clear();  // the library's text outlives a test
    }
    ~PluginFixture() override { TestPlugin::fixture = nullptr; }

    // A failed write is reported but does not stop the test; the path is returned either way.
    std::string File(const std::string& name, const Bytes& bytes) {
        std::string path = dir / name;
        EXPECT_TRUE(testkit::WriteFile(path, bytes));
        return path;
    }
    // 176400 bytes of zero samples, which the tests expect to last 1000 ms.
    std::string Wave() { return File("a.wav", testkit::WaveFile(1, 2, 44100, 16, Bytes(44100 * 4, 0))); }
    std::string ErrorText(HMA_HANDLE handle = nullptr) {
        char text[HMA_ERROR_TEXT_SIZE];
        std::memset(text, 'x', sizeof text);
        int32_t n = plugin.GetLastErrorString(text, sizeof text);
        (void)handle;
        return n > 0 ? std::string(text, static_cast<size_t>(n - 1)) : "<none>";
    }
    // The stream is destroyed when this returns, so a handle cannot rely on the stream object
    // after Open.
    HMA_HANDLE OpenPath(const std::string& path) {
        PathStream s;
        s.Open(path.c_str());
        return plugin.Open(&s);
    }
    // -999 marks a GetData that answered nothing.
    int32_t Volume(HMA_HANDLE h) {
        int32_t v = -999;
        return plugin.GetData(h, HMA_DATA_VOLUME, &v, sizeof v) ? v : -999;
    }
};

bool TestPlugin::HasOutput() { return fixture->hasOutput; }
bool TestPlugin::OutputFree() { return fixture->outputFree; }

// Reads the fixture's flags when the plug-in asks for its setup, so a test changes them before
// opening.
DevicePlayerSetup TestPlugin::Setup() {
    PluginFixture& f = *fixture;
    DevicePlayerSetup s;
    s.type = {"waveaudio", true, &WaveDecoder::Open};
    s.mixerLine = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    s.readWaveFormat = true;
    s.mixer = f.mixer;
    s.openInBackground = f.background;
    // Setup copies the gate at the time it runs, so a handle from an earlier row keeps its own
    // future after the fixture's gate is replaced.
    if (f.background)
        s.type.openDecoder = [held = f.gate](const std::string& path, int32_t* error) {
            // The 30 second limit only keeps a forgotten release from hanging the run.
            held.wait_for(std::chrono::seconds(30));
            return WaveDecoder::Open(path, error);
        };
    // Captures the fixture by reference, so this factory is valid only while the test lives.
    s.output = [&f](int rate, int channels, std::function<void()> progress,
                    std::string*) -> std::unique_ptr<PcmOutput> {
        // A null output is what the tests expect to turn into an error state with the busy text at
        // Play.
        if (f.refuseOutput) return nullptr;
        // The fake starts paused and nothing here calls Consume, so no frames are ever played and
        // positions stay where the commands left them.
        return std::make_unique<testkit::FakePcmOutput>(rate, channels, 4096, progress);
    };
    return s;
}

TEST_F(PluginFixture, TitleIsAnsweredOnlyWhenTheFileGivesOne) {
    const Bytes wave = testkit::WaveFile(1, 2, 44100, 16, Bytes(4410 * 4, 0));
    HMA_HANDLE titled = OpenPath(File("titled.wav", wave));
    HMA_HANDLE plain = OpenPath(File("plain.wav", wave));
    ASSERT_TRUE(titled && plain);
    char buffer[64];
    std::strcpy(buffer, "untouched");
    // Returning 0 for a file without a title leaves the caller's buffer as it was.
    EXPECT_EQ(plugin.GetData(plain, HMA_DATA_TITLE, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(plugin.GetData(titled, HMA_DATA_TITLE, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "A \u2013 B");
    EXPECT_EQ(plugin.GetData(nullptr, HMA_DATA_TITLE, buffer, sizeof buffer), 0);
    plugin.Clear(titled);
    plugin.Clear(plain);
}

// Row four shows the output is checked before the file: a text file still gives ERROR with the
// no-device text. Row two shows the busy check comes after the file: a busy device with a text
// file is just NO. Row five shows a YES leaves the earlier text in place.
TEST_F(PluginFixture, CanBeOpenChecksTheOutputFirstAndTheBusyDeviceAfterTheFile) {
    std::string wav = Wave();
    std::string text = File("a.txt", {'h', 'e', 'l', 'l', 'o'});
    struct Case {
        bool hasOutput, free;
        std::string path;
        int32_t result;
        std::string error;  // the text afterwards
    };
    EXPECT_EQ(ErrorText(), "<none>") << "no text before any failure";
    for (const Case& c : {Case{true, true, wav, HMA_OPEN_YES, "<none>"},
                          Case{true, false, text, HMA_OPEN_NO, "<none>"},
                          Case{true, true, dir / "missing.wav", HMA_OPEN_NO, "<none>"},
                          Case{false, true, text, HMA_OPEN_ERROR, "There is no audio device"},
                          Case{true, true, wav, HMA_OPEN_YES, "There is no audio device"},
                          Case{true, false, wav, HMA_OPEN_ERROR, "Already used wave-out"},
                          Case{false, false, wav, HMA_OPEN_ERROR, "There is no audio device"}}) {
        SCOPED_TRACE(c.path);
        hasOutput = c.hasOutput;
        outputFree = c.free;
        PathStream s;
        s.Open(c.path.c_str());
        EXPECT_EQ(plugin.CanBeOpen(&s), c.result);
        EXPECT_EQ(ErrorText(), c.error) << "codes are never cleared";
    }
    // A null stream is accepted without any check.
    EXPECT_EQ(plugin.CanBeOpen(nullptr), HMA_OPEN_YES);
    hasOutput = outputFree = true;
    PathStream failing;
    failing.fail = true;
    // A path that cannot be read is a plain NO and sets no text, so the text stays "There is no
    // audio device", which the short buffer below cuts.
    EXPECT_EQ(plugin.CanBeOpen(&failing), HMA_OPEN_NO);
    EXPECT_EQ(plugin.Open(&failing), nullptr);

    // The text is cut to the buffer, its NUL always included.
    char small[8];
    EXPECT_EQ(plugin.GetLastErrorString(small, sizeof small), 8);
    EXPECT_STREQ(small, "There i");
}

TEST_F(PluginFixture, VolumeActsOnTheLineAndKeepsItsBalance) {
    struct Case {
        std::vector<uint32_t> line;
        int32_t volume;
        std::vector<uint32_t> after;
    };
    // Setting 100 raises the loudest channel to 65534 and scales the other by the same factor, so
    // 16384 of 32768 becomes 32767. Setting 0 leaves each channel at 1, not 0. At 50, a line whose
    // loudest channel is 32768 is left as it is, and 25 sets a one-channel line to 16384.
    for (const Case& c : {Case{{30000, 30000}, 100, {65534, 65534}},
                          Case{{30000, 30000}, 0, {1, 1}},
                          Case{{32768, 16384}, 100, {65534, 32767}},
                          Case{{16384, 32768}, 50, {16384, 32768}},
                          Case{{1000}, 25, {16384}}}) {
        mixer->lines[MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT] = c.line;
        HMA_HANDLE h = OpenPath(Wave());
        ASSERT_NE(h, nullptr);
        // The answer is 55 for every line above, so it does not come from the line's values.
        EXPECT_EQ(Volume(h), 55) << "level 128 before any volume is set";
        int32_t v = c.volume;
        EXPECT_EQ(plugin.SetData(h, HMA_DATA_VOLUME, &v, sizeof v), 1);
        EXPECT_EQ(mixer->lines[MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT], c.after);
        plugin.Clear(h);
    }
    HMA_HANDLE h = OpenPath(Wave());
    int32_t v = 100;
    ASSERT_EQ(plugin.SetData(h, HMA_DATA_VOLUME, &v, sizeof v), 1);
    // After setting 100 the answer is 111, not the value that was given.
    EXPECT_EQ(Volume(h), 111);
    EXPECT_EQ(plugin.SetData(h, HMA_DATA_TITLE, &v, sizeof v), 1) << "other codes are ignored";
    EXPECT_EQ(Volume(h), 111);
    plugin.Clear(h);

    // Without the line there is no volume control: neither answered nor taken.
    mixer->lines.clear();
    h = OpenPath(Wave());
    // With no control for the line, GetData fails, so the helper reports -999.
    EXPECT_EQ(Volume(h), -999);
    EXPECT_EQ(plugin.SetData(h, HMA_DATA_VOLUME, &v, sizeof v), 0);
    plugin.Clear(h);
}

TEST_F(PluginFixture, OnlyRegularFilesAreLookedAt) {
    const std::string fifo = dir / "pipe.wav";
    // Opening a named pipe for reading normally blocks until a writer appears, so a check that
    // opened it that way would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(FileBeginsWith(fifo, "RIFF")) << "returns at once instead of waiting for a writer";
    // A directory is refused like the pipe.
    EXPECT_FALSE(FileBeginsWith(dir.Path(), "RIFF"));
    EXPECT_TRUE(FileBeginsWith(File("w.wav", Bytes{'R', 'I', 'F', 'F', 0}), "RIFF"));
    // Three bytes are too few for the four-letter mark.
    EXPECT_FALSE(FileBeginsWith(File("short.wav", Bytes{'R', 'I', 'F'}), "RIFF"));
}

TEST_F(PluginFixture, AFileTheDeviceCannotOpenGivesAHandleThatPlaysNothing) {
    // A RIFF file of another form passes CanBeOpen; the device then refuses it, and the handle
    // says so through its state and the error text, so a host does not count it as played.
    Bytes avi = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    std::string path = File("v.avi", avi);
    PathStream s;
    s.Open(path.c_str());
    ASSERT_EQ(plugin.CanBeOpen(&s), HMA_OPEN_YES);
    HMA_HANDLE h = plugin.Open(&s);
    ASSERT_NE(h, nullptr);
    // A file the device cannot read reports a duration of 0 even before Play.
    EXPECT_EQ(plugin.GetDuration(h), 0);
    plugin.Play(h);
    EXPECT_EQ(plugin.GetState(h), HMA_STATE_ERROR);
    EXPECT_EQ(ErrorText(), "The file is not of a form this device plays.");
    EXPECT_EQ(plugin.GetPos(h), 0);
    char text[16];
    EXPECT_EQ(plugin.GetData(h, HMA_DATA_TYPE, text, sizeof text), 1);
    EXPECT_STREQ(text, "WAV");
    plugin.Clear(h);
}

TEST_F(PluginFixture, NoSoundOutputAtPlayIsAnErrorWithItsText) {
    refuseOutput = true;
    HMA_HANDLE h = OpenPath(Wave());
    // The file itself opens fine; the failure comes only when Play asks for an output.
    ASSERT_EQ(plugin.GetDuration(h), 1000);
    EXPECT_EQ(plugin.GetState(h), HMA_STATE_STOPPED);
    plugin.Play(h);
    EXPECT_EQ(plugin.GetState(h), HMA_STATE_ERROR);
    EXPECT_EQ(ErrorText(), "Already used wave-out");
    // The error stays through every later command until the host closes the item.
    for (int round = 0; round < 2; ++round) {
        plugin.GetPos(h);
        EXPECT_EQ(plugin.GetState(h), HMA_STATE_ERROR) << "after GetPos, round " << round;
        plugin.Stop(h);
        plugin.Pause(h);
        EXPECT_EQ(plugin.GetState(h), HMA_STATE_ERROR) << "after Stop and Pause, round " << round;
        plugin.SetPos(h, 100);
        EXPECT_EQ(plugin.GetState(h), HMA_STATE_ERROR) << "after SetPos, round " << round;
    }
    EXPECT_EQ(ErrorText(), "Already used wave-out");
    plugin.Clear(h);
    // Reopened with the output free again, the new item starts clean.
    refuseOutput = false;
    h = OpenPath(Wave());
    EXPECT_EQ(plugin.GetState(h), HMA_STATE_STOPPED);
    plugin.Clear(h);
}

// Opened in the background, Open returns while the decoder is still being made; the commands
// given meanwhile lead to the state they would have led to, and take effect once it is made.
TEST_F(PluginFixture, ABackgroundOpenAnswersAtOnceAndKeepsTheCommandsGivenMeanwhile) {
    background = true;
    const std::string wave = Wave();
    enum Command { kPlay, kPause, kStop, kSetPos500 };
    struct Row {
        const char* name;
        std::vector<Command> commands;
        int32_t state;  // while loading and after
        int32_t pos;
    };
    // Set position alone starts playing at 500. Pause alone has no effect on a stopped item. Stop
    // after a seek returns to 0. Pause after a seek keeps 500.
    const Row rows[] = {
        {"nothing", {}, HMA_STATE_STOPPED, 0},
        {"play", {kPlay}, HMA_STATE_PLAYING, 0},
        {"set position", {kSetPos500}, HMA_STATE_PLAYING, 500},
        {"play, pause", {kPlay, kPause}, HMA_STATE_PAUSED, 0},
        {"pause alone", {kPause}, HMA_STATE_STOPPED, 0},
        {"set position, stop", {kSetPos500, kStop}, HMA_STATE_STOPPED, 0},
        {"set position, pause", {kSetPos500, kPause}, HMA_STATE_PAUSED, 500},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A promise can be fulfilled only once, so each row makes a new one.
        std::promise<void> release;
        gate = release.get_future().share();
        HMA_HANDLE h = OpenPath(wave);
        ASSERT_NE(h, nullptr);
        // A duration of -1 means the decoder is still being made.
        EXPECT_EQ(plugin.GetDuration(h), -1);
        for (Command c : r.commands) {
            switch (c) {
                case kPlay: plugin.Play(h); break;
                case kPause: plugin.Pause(h); break;
                case kStop: plugin.Stop(h); break;
                case kSetPos500: plugin.SetPos(h, 500); break;
            }
        }
        EXPECT_EQ(plugin.GetState(h), r.state);
        EXPECT_EQ(plugin.GetPos(h), r.pos);
        EXPECT_EQ(plugin.GetDuration(h), -1);
        release.set_value();
        // WaitFor polls the duration; the assertion ends the row if it gives up rather than
        // leaving the handle waiting.
        ASSERT_TRUE(testkit::WaitFor([&] { return plugin.GetDuration(h) >= 0; }));
        EXPECT_EQ(plugin.GetDuration(h), 1000);
        EXPECT_EQ(plugin.GetState(h), r.state);
        EXPECT_EQ(plugin.GetPos(h), r.pos);
        plugin.Clear(h);
    }
    // None of the rows may leave an error text behind.
    EXPECT_EQ(ErrorText(), "<none>");
}

TEST_F(PluginFixture, ABackgroundOpenThatFailsEndsWithADurationOf0AndTheError) {
    background = true;
    std::promise<void> release;
    gate = release.get_future().share();
    HMA_HANDLE h = OpenPath(File("v.avi", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}));
    ASSERT_NE(h, nullptr);
    // Play given while loading still ends in the error state once the load fails.
    plugin.Play(h);
    EXPECT_EQ(plugin.GetDuration(h), -1);
    release.set_value();
    ASSERT_TRUE(testkit::WaitFor([&] { return plugin.GetDuration(h) >= 0; }));
    EXPECT_EQ(plugin.GetDuration(h), 0);
    EXPECT_EQ(plugin.GetState(h), HMA_STATE_ERROR);
    EXPECT_EQ(ErrorText(), "The file is not of a form this device plays.");
    plugin.Clear(h);
}

// Clear while the decoder is being made waits for the loader; nothing is left behind.
TEST_F(PluginFixture, ClearDuringABackgroundOpenWaitsForTheLoader) {
    background = true;
    std::promise<void> release;
    gate = release.get_future().share();
    HMA_HANDLE h = OpenPath(Wave());
    ASSERT_NE(h, nullptr);
    // Clear runs on another thread because it waits for the loader, which is blocked on the gate
    // until the release below.
    std::thread clearing([&] { plugin.Clear(h); });
    release.set_value();
    clearing.join();
    // A cleared handle is answered like a stale one: a duration of 0.
    EXPECT_EQ(plugin.GetDuration(h), 0) << "the handle is gone";
}

TEST_F(PluginFixture, StaleAndNullHandlesAreIgnored) {
    HMA_HANDLE h = OpenPath(Wave());
    // After Clear, h is a stale handle, tested the same way as null.
    plugin.Clear(h);
    int32_t v = 50;
    char buffer[64] = "untouched";
    for (HMA_HANDLE handle : {HMA_HANDLE(nullptr), h}) {
        plugin.Play(handle);
        plugin.Stop(handle);
        plugin.Pause(handle);
        plugin.SetPos(handle, 10);
        // Clearing again is a no-op, not a double release.
        plugin.Clear(handle);
        EXPECT_EQ(plugin.GetDuration(handle), 0);
        EXPECT_EQ(plugin.GetState(handle), 0);
        EXPECT_EQ(plugin.GetPos(handle), 0);
        EXPECT_EQ(plugin.SetData(handle, HMA_DATA_VOLUME, &v, sizeof v), 0);
        for (int32_t code = 0; code <= 10; ++code) {
            // Only these two codes are answered without a live handle.
            bool answered = code == HMA_DATA_FILTER || code == HMA_DATA_NAME;
            EXPECT_EQ(plugin.GetData(handle, code, buffer, sizeof buffer), answered ? 1 : 0) << code;
        }
    }
}

}  // namespace
