// The player driven through its own commands, with the real decoder plug-ins on generated files.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/Settings.h"
#include "common/testing/DiskAudio.h"
#include "common/testing/DropAnswers.h"
#include "common/testing/LoadGate.h"
#include "common/testing/Mp3Fixture.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/BitmapSlider.h"
#include "common/ui/PlayFilesRequest.h"
#include "common/ui/SkinCallbacks.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/player/PlayerControl.h"
#include "skin/SkinStore.h"

using namespace zanto;
using namespace zanto::player;
using namespace zanto::testkit;
namespace fs = std::filesystem;

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Questions as a person would answer them: from a script at once, or held until the test answers.
struct ScriptedPrompt : PlaybackPrompt {
    // Every question text in the order asked, whether it was answered at once or held.
    std::vector<QString> asked;
    std::deque<int> answers;  // used up in order; No once empty
    bool hold = false;        // keep the question up until Answer
    // Callbacks of held questions, oldest first; Answer hands each one its reply in that order.
    std::deque<std::function<void(int)>> pending;
    // The number argument is ignored. Without hold, the callback runs inside Ask, so the player
    // gets its answer before Ask returns and a test must script answers before the command that
    // triggers the question.
    void Ask(const QString& text, unsigned, std::function<void(int)> answer) override {
        asked.push_back(text);
        if (hold) {
            pending.push_back(std::move(answer));
            return;
        }
        // The front is read before it is popped: with answers {Yes}, the first question gets Yes
        // and every later one gets No.
        const int a = answers.empty() ? ui::kIdNo : answers.front();
        if (!answers.empty()) answers.pop_front();
        answer(a);
    }
    // Only valid while a question is held. The callback is moved out and popped before it runs, so
    // a callback that asks again appends a new held question that is not removed by mistake.
    void Answer(int a) {
        auto next = std::move(pending.front());
        pending.pop_front();
        next(a);
    }
};

// Members are built in declaration order, so dir exists before the settings file, audio file and
// plug-in folder placed in it, and prompt exists before the references into it. Each test gets its
// own temporary folder, so no stored settings or plug-in cache carry over between tests.
struct PlayerViewTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    // Points ZANTO_SETTINGS at a file in this test's folder for the fixture's lifetime, so stored
    // filter text and volume stay local to the test.
    ScopedVariable settingsFile{"ZANTO_SETTINGS", dir / "settings.reg"};
    DiskAudio audio{dir / "out.raw"};
    std::string plugins = dir / "Plug-in";
    PlayQueue queue;
    QWidget frame;
    ScriptedPrompt prompt;
    std::vector<QString>& asked = prompt.asked;
    std::deque<int>& answers = prompt.answers;
    // Held by pointer so a test can end the view part-way (to check what closing does) and build a
    // new one over the same queue and folder.
    std::unique_ptr<CPlayerView> view;

    // The skin store is built once per process and reused. Both real decoders are copied in, so
    // the default plug-in folder holds exactly these two.
    void SetUp() override {
        QtApp();
        if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
        fs::create_directories(plugins);
        fs::copy_file(MPEGAUD_PLUGIN, plugins + "/mpegaud.hma");
        fs::copy_file(PCMWAVE_PLUGIN, plugins + "/pcmwave.hma");
        // A fatal failure here stops the test body from running. b.mp3 uses different generation
        // settings, which is why its channel display differs from a.mp3's in the first test.
        ASSERT_TRUE(WriteSineMp3(dir / "a.mp3", {1.0}));
        ASSERT_TRUE(WriteSineMp3(dir / "b.mp3", {1.0, 22050, 1, 32}));
        ASSERT_TRUE(WriteSineMp3(dir / "c.mp3", {1.0}));
        // 3000 bytes of 'x' with an .mp3 name: a file no decoder can open, used to trigger the
        // failed-open question.
        std::ofstream(dir / "broken.mp3") << std::string(3000, 'x');
    }
    // The view was given the queue, frame and prompt, so it is ended here before any fixture
    // member goes.
    void TearDown() override { view.reset(); }

    // An empty folder means the fixture's own plug-in folder. With waitForPlugins false the call
    // returns as soon as the view exists, so a test can act while the probe is still running.
    void MakeView(const std::string& pluginFolder = "", bool waitForPlugins = true) {
        PlayerViewOptions options;
        options.pluginFolder = pluginFolder.empty() ? plugins : pluginFolder;
        options.prompt = &prompt;
        view = std::make_unique<CPlayerView>(queue, &frame, options);
        view->InitialUpdate();
        if (!waitForPlugins) return;
        // The host has scanned the plug-ins on its thread.
        ASSERT_TRUE(WaitFor([&] {
            // Events are pumped on each poll so announcements posted from the host thread reach
            // the view; without that PluginsKnown would never turn true.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return view->PluginsKnown();
        }));
    }
    // Names are taken relative to the test folder and appended in order; titles number entries
    // from 1, so the first added shows as "1. a".
    void Queue(std::initializer_list<const char*> names) {
        for (const char* n : names) queue.Add(dir / n);
    }
    // Runs work on the plug-in's thread and waits for it (and for what it announced before).
    bool OnHost(std::function<void(PluginHost&)> work) {
        // Set by the completion callback; the poll pumps events so that callback, and anything the
        // host posted before it, is delivered here.
        bool done = false;
        view->Worker().RunOnHost(std::move(work), [&] { done = true; });
        return WaitFor([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return done;
        }, std::chrono::seconds(20));
    }
    // Until the player has had every plug-in answer and nothing is being opened (a question that
    // is held up counts as settled when questionUp is set).
    bool Settle(bool questionUp = false) {
        for (int round = 0; round < 200; ++round) {
            // A barrier that does not complete within its 20 seconds ends the wait with false at
            // once.
            if (!OnHost([](PluginHost&) {})) return false;
            QCoreApplication::processEvents();
            if (!view->Playback().Loading() && view->Playback().QuestionUp() == questionUp) return true;
        }
        return false;
    }
    // Commands sent this way must settle; a direct OnCommand call does not wait.
    void Command(int id) {
        view->OnCommand(id);
        ASSERT_TRUE(Settle());
    }
    // The open item comes to its end, as the scripted plug-in is told: at its last millisecond,
    // stopped; then the playback timer ticks.
    void FinishItem() {
        ASSERT_TRUE(view->Playback().ItemOpen());
        ASSERT_TRUE(OnHost([](PluginHost& host) {
            host.MoveTo(host.Duration());
            host.Stop();
        }));
        view->TickPlayback();
        ASSERT_TRUE(Settle());
    }
    QString Title() const { return view->Display().Title(); }
    // As at the first start: no filter text stored, no plug-in cache.
    void ForgetPlugins() {
        settings::WriteSfmt("");
        fs::remove(dir / "plugins.cache");
    }
};

TEST_F(PlayerViewTest, AFileThatCannotOpenAsksString20AndYesGoesOnWithTheFileAfterIt) {
    Queue({"a.mp3", "broken.mp3", "b.mp3"});
    MakeView();
    Command(CPlayerView::kIdPlay);
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    EXPECT_EQ(Title(), QStringLiteral("1. a"));
    EXPECT_EQ(view->PlayButtonId(), CPlayerView::kIdPause);
    EXPECT_EQ(view->Display().BitRateText(), QStringLiteral("128KBps"));
    EXPECT_EQ(view->Display().SampleRateText(), QStringLiteral("44.1KHz"));
    EXPECT_EQ(view->Display().Channel(), 1);

    // Scripted before the command, because the prompt answers inside the question.
    answers = {ui::kIdYes};
    Command(CPlayerView::kIdNext);
    ASSERT_EQ(asked.size(), 1u);
    // The question carries the file name, a newline, then the fixed text.
    EXPECT_EQ(asked[0], QStringLiteral("broken.mp3\nCannot open file or file type is unsupported. Continue?"));
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    EXPECT_EQ(Title(), QStringLiteral("2. b"));  // b moved up to entry 2
    EXPECT_EQ(view->Display().Channel(), 0);
    // Three entries became two: the unopenable one was removed after the Yes.
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_TRUE(queue.Changed());
}

TEST_F(PlayerViewTest, NoToString20StopsWithTheDisplayResetAndTheEntryGone) {
    Queue({"broken.mp3", "a.mp3"});
    MakeView();
    // No still removes the failed entry, but playback stops instead of moving to a.mp3.
    answers = {ui::kIdNo};
    Command(CPlayerView::kIdPlay);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(view->State(), CPlayerView::kStopped);
    EXPECT_TRUE(Title().isEmpty());
    // With nothing open, the time shows as placeholders and the channel as unknown.
    EXPECT_EQ(view->Display().TimeText(), QStringLiteral("##:##"));
    EXPECT_EQ(view->Display().Channel(), InfoDisplay::kChannelUnknown);
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.PathOf(0, IndexKind::ByEntry), dir / "a.mp3");
}

TEST_F(PlayerViewTest, NextAndPreviousWrapAroundTheList) {
    Queue({"a.mp3", "b.mp3"});
    MakeView();
    Command(CPlayerView::kIdPlay);
    // With two entries: Next from 2 goes to 1, and Previous from 1 goes back to 2.
    Command(CPlayerView::kIdNext);
    EXPECT_EQ(Title(), QStringLiteral("2. b"));
    Command(CPlayerView::kIdNext);
    EXPECT_EQ(Title(), QStringLiteral("1. a"));
    Command(CPlayerView::kIdPrevious);
    EXPECT_EQ(Title(), QStringLiteral("2. b"));
}

// Every call into the plug-in after start-up comes from its own thread, whatever the person does,
// up to and including the window closing with an item open: the interface thread never waits on a
// plug-in.
TEST_F(PlayerViewTest, ThePlugInIsCalledOnlyFromItsOwnThread) {
    // The scripted plug-in sits alone in its own folder, so it is the only one loaded.
    const std::string scripted = dir / "Scripted";
    fs::create_directories(scripted);
    fs::copy_file(FX_MPEG_PLUGIN, scripted + "/fx_mpeg.hma");
    Queue({"a.mp3", "b.mp3", "c.mp3"});
    MakeView(scripted);
    const std::string log = dir / "threads.log";
    // The thread log starts only after the view is built and the probe is done, so only calls made
    // after start-up are checked.
    ScopedVariable threads{"ZANTO_FIXTURE_THREAD_LOG", log};
    Command(CPlayerView::kIdPlay);
    Command(CPlayerView::kIdNext);
    Command(CPlayerView::kIdPause);
    Command(CPlayerView::kIdPlay);
    // These three are called directly, with no Settle; the following Command settles everything
    // they queued.
    view->SetVolume(40);
    view->SeekMs(500);
    view->TickPlayback();
    Command(CPlayerView::kIdPrevious);
    FinishItem();
    Command(CPlayerView::kIdStop);
    Command(CPlayerView::kIdPlay);
    // The window goes while the plug-in thread is busy (an open can take a while): the work in
    // hand lasts until the worker is being ended, and a moment more.
    std::atomic<bool> busy{false};
    PluginWorker& worker = view->Worker();
    // The job keeps the host busy until the worker takes its ending token, then 20 ms more, so the
    // view is destroyed while the host is mid-job.
    worker.RunOnHost([&busy, &worker](PluginHost&) {
        busy = true;
        WaitFor([&] { return worker.LatestToken() == ~uint64_t{0}; });
        Clock::System().Sleep(std::chrono::milliseconds(20));
    });
    // busy is set at the start of the job, so reset is not reached before the host is actually
    // occupied.
    ASSERT_TRUE(WaitFor([&] { return busy.load(); }));
    view.reset();

    std::ifstream in(log);
    std::vector<std::string> elsewhere;
    std::set<std::string> calls;
    std::string last;
    // Each line is "thread<TAB>call"; last is assigned after each body, so it ends as the final
    // line. A line with no tab goes whole into both the set and elsewhere.
    for (std::string line; std::getline(in, line); last = line) {
        const size_t tab = line.find('\t');
        calls.insert(line.substr(tab + 1));
        if (line.substr(0, tab) != "plug-in host") elsewhere.push_back(line);
    }
    EXPECT_TRUE(elsewhere.empty()) << ::testing::PrintToString(elsewhere);
    // The item open when the window went was closed and its library let go.
    EXPECT_EQ(last, "plug-in host\tunload");
    // A set's count is 0 or 1, so this checks each call appeared, not how often. "SetPos 500"
    // comes from SeekMs(500).
    for (const char* call : {"Open", "Play", "Pause", "SetPos 500", "GetState", "Stop", "Clear"})
        EXPECT_EQ(calls.count(call), 1u) << call;
}

// At the first start the host probes every plug-in, loading its library: that happens on the
// plug-in thread while the window is up. Whatever arrives meanwhile that needs the plug-ins is
// taken at once and goes on when their answers are in.
TEST_F(PlayerViewTest, AtTheFirstStartThePlugInsAreProbedOffTheInterfaceThreadAndRequestsWaitForThem) {
    // Thirty seconds is long enough that it is still playing when the checks run.
    const std::string a = dir / "long.mp3";  // it plays on until the test has looked
    ASSERT_TRUE(WriteSineMp3(a, {30.0, 22050, 1, 32}));
    // Four ways a file can reach the player, each run through its own cold start.
    struct Request {
        const char* name;
        bool commandLine;  // the file is queued before the window is made
        std::function<void()> send;
    };
    const Request requests[] = {
        {"files from the command line", true, [&] { view->StartQueued(); }},
        {"play request", false, [&] {
             ui::MxPlayFilesEvent play(ui::kMxPlayFiles, {.paths = {a}});
             QCoreApplication::sendEvent(view.get(), &play);
         }},
        {"media control", false, [&] { EXPECT_TRUE(view->Control().OpenFile(QString::fromStdString(a))); }},
        {"drop", false, [&] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a))});
             EXPECT_EQ(testkit::DragAndDrop(view.get(), &data, QPoint(5, 5), Qt::CopyAction).drop, Qt::CopyAction);
         }},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        // Each round starts cold with an empty queue; only the command-line case queues the file
        // before the view exists.
        ForgetPlugins();
        queue.Clear();
        if (r.commandLine) queue.Add(a);
        LoadGate gate;
        MakeView(plugins, false);
        // The gate holds library loads, so Holding shows the probe has begun loading on a thread
        // other than this one.
        ASSERT_TRUE(WaitFor([&] { return gate.Holding(); })) << "no probe on another thread";
        r.send();
        QCoreApplication::processEvents();
        // The request has been handled, yet nothing plays: it waits for the plug-in answers.
        EXPECT_FALSE(view->PluginsKnown());
        EXPECT_EQ(view->State(), CPlayerView::kStopped);
        gate.Open();
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return view->PluginsKnown();
        }));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(view->State(), CPlayerView::kPlaying);
        EXPECT_EQ(Title(), QStringLiteral("1. long"));
        // No library was loaded on the test's thread; the first load elsewhere came from the
        // plug-in folder.
        EXPECT_EQ(gate.OnOwnThread(), std::vector<std::string>{});
        EXPECT_EQ(fs::path(gate.OnOtherThreads().front()).parent_path(), plugins);
        // Ended each round so the next one builds a fresh view after forgetting the plug-ins.
        view.reset();
    }
}

// The Open dialog lists the plug-ins' file kinds: pressed (twice) during the first start's probe,
// one dialog opens once their answers are in.
TEST_F(PlayerViewTest, OpenDuringTheFirstStartProbeOpensOnceThePlugInsAreKnown) {
    ForgetPlugins();
    LoadGate gate;
    MakeView(plugins, false);
    ASSERT_TRUE(WaitFor([&] { return gate.Holding(); })) << "no probe on another thread";
    // Two presses during the probe must still give a single dialog later.
    view->OnCommand(CPlayerView::kIdOpen);
    view->OnCommand(CPlayerView::kIdOpen);
    QCoreApplication::processEvents();
    // findChildren searches the whole tree under frame, so this holds for a dialog parented to the
    // view as well.
    EXPECT_TRUE(frame.findChildren<QFileDialog*>().isEmpty());
    gate.Open();
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !frame.findChildren<QFileDialog*>().isEmpty();
    }));
    const QList<QFileDialog*> dialogs = frame.findChildren<QFileDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    const QStringList filters = dialogs.front()->nameFilters();
    // One filter per decoder, then All Files, in this order.
    ASSERT_EQ(filters.size(), 3) << filters.join(QStringLiteral(" ; ")).toStdString();
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.mp3"))) << filters[0].toStdString();
    EXPECT_TRUE(filters[1].contains(QStringLiteral("*.wav"))) << filters[1].toStdString();
    EXPECT_TRUE(filters[2].startsWith(QStringLiteral("All Files"))) << filters[2].toStdString();
    // Rejected so the dialog does not stay open after the test.
    dialogs.front()->reject();
}

namespace {

// Builds a minimal PCM WAVE file in memory: RIFF header, fmt chunk, data chunk.
std::string PcmWave() {
    // Writes the low bytes of v, least significant first: le(22050, 4) gives 0x22, 0x56, 0, 0.
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xFF);
        return out;
    };
    // 8820 bytes are 4410 16-bit mono samples, 0.2 s at 22050 Hz.
    const std::string samples(8820, '\x10');
    // Format 1, one channel, 22050 Hz, 44100 bytes per second (22050 × 2), block align 2, 16 bits.
    const std::string fmt = le(1, 2) + le(1, 2) + le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2);
    const std::string body = "WAVEfmt " + le(16, 4) + fmt + "data" + le(uint32_t(samples.size()), 4) + samples;
    // The RIFF size counts everything after it: 12 bytes for WAVE and the fmt header, 16 of fmt, 8
    // of data header, 8820 of samples, 8856 in all.
    return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

}  // namespace

// The plug-in chosen for a file is the same whether the first start's probe has just answered or
// the stored filter text and the plug-in cache spared it.
TEST_F(PlayerViewTest, TheFirstStartChoosesTheSamePlugInsAsAWarmStart) {
    std::ofstream(dir / "tone.wav", std::ios::binary) << PcmWave();
    // MPEG content under an unknown extension: the decoder must be picked by content.
    fs::copy_file(dir / "a.mp3", dir / "tone.dat");
    std::ofstream(dir / "empty.mp3").close();
    struct Choice {
        const char* file;
        int32_t result;
        const char* plugin;  // empty: none
    };
    // tone.dat goes to the MPEG decoder despite its name; the broken and the empty file open with
    // 0 and no plug-in.
    const Choice expected[] = {
        {"a.mp3", 1, "mpegaud.hma"}, {"tone.wav", 1, "pcmwave.hma"}, {"tone.dat", 1, "mpegaud.hma"},
        {"broken.mp3", 0, ""},       {"empty.mp3", 0, ""},
    };
    auto choices = [&] {
        std::vector<std::pair<int32_t, std::string>> got;
        for (const Choice& c : expected) {
            // Starts at -1 so a job that never ran shows up in the comparison.
            int32_t result = -1;
            std::string plugin;
            EXPECT_TRUE(OnHost([&](PluginHost& host) {
                result = host.OpenFile(dir / c.file);
                // With no plug-in chosen, the filename of the empty path is empty, matching "" in
                // the table.
                plugin = fs::path(host.ChosenPlugin()).filename().string();
                host.Close();
            }));
            got.emplace_back(result, plugin);
        }
        return got;
    };
    // Cold start: the probe runs and its answers are waited for before opening anything.
    ForgetPlugins();
    MakeView();
    const auto cold = choices();
    view.reset();
    // Ending the view stored the filter text that the warm start then uses in place of a probe.
    ASSERT_FALSE(settings::ReadSfmt().empty());
    MakeView();
    const auto warm = choices();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Choice& c = expected[i];
        EXPECT_EQ(cold[i], std::make_pair(c.result, std::string(c.plugin))) << c.file << ", first start";
        // Checked against the cold result, so a mismatch is reported as the warm start differing.
        EXPECT_EQ(warm[i], cold[i]) << c.file << ", warm start";
    }
}

// What follows the end of an item in each mode that does not pick at random: the plug-in is a
// scripted one, so the end comes when the test says.
struct EndOfItemCase {
    const char* name;
    PlayMode mode;
    int first;          // entry playing when it ends (0-based)
    const char* next;   // title then, empty: playback stopped
};

struct PlayerViewEndOfItemTest : PlayerViewTest, ::testing::WithParamInterface<EndOfItemCase> {};

// Next is pressed to reach the entry, then the mode is set just before the end, so only the end of
// item follows the mode.
TEST_P(PlayerViewEndOfItemTest, TheEndOfAnItemFollowsThePlayMode) {
    const std::string scripted = dir / "Scripted";
    fs::create_directories(scripted);
    fs::copy_file(FX_MPEG_PLUGIN, scripted + "/fx_mpeg.hma");
    Queue({"a.mp3", "b.mp3"});
    MakeView(scripted);
    view->StartQueued();
    ASSERT_TRUE(Settle());
    for (int i = 0; i < GetParam().first; ++i) Command(CPlayerView::kIdNext);
    view->SetMode(GetParam().mode);
    FinishItem();
    const QString next = QString::fromLatin1(GetParam().next);
    // Stopped means the timer is off and no item is left open, not just a state flag.
    if (next.isEmpty()) {
        EXPECT_EQ(view->State(), CPlayerView::kStopped);
        EXPECT_FALSE(view->PlaybackTimerActive());
        EXPECT_FALSE(view->Playback().ItemOpen());
    } else {
        EXPECT_EQ(view->State(), CPlayerView::kPlaying);
        EXPECT_EQ(Title(), next);
    }
}

// Normal from entry 0 goes to b; Normal from the last stops; Repeat replays a; Repeat All from the
// last wraps to a. The case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Modes, PlayerViewEndOfItemTest,
                         ::testing::Values(EndOfItemCase{"NormalGoesOn", kPlayNormal, 0, "2. b"},
                                           EndOfItemCase{"NormalStopsAfterTheLast", kPlayNormal, 1, ""},
                                           EndOfItemCase{"RepeatPlaysItAgain", kPlayRepeat, 0, "1. a"},
                                           EndOfItemCase{"RepeatAllWraps", kPlayRepeatAll, 1, "1. a"}),
                         [](const ::testing::TestParamInfo<EndOfItemCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerViewTest, ModeButtonCyclesThroughTheFiveModesWithTheirTooltips) {
    MakeView();
    const char* tips[] = {"Play through playlist once", "Repeat current selection forever", "Repeat current playlist forever",
                          "Randomly select tracks from current playlist once",
                          "Randomly select tracks from current playlist forever"};
    ui::BitmapButton* mode = view->Button(CPlayerView::kIdMode);
    // Six passes: the sixth checks that five clicks bring the mode back to 0.
    for (int click = 0; click <= 5; ++click) {
        const int m = click % 5;
        EXPECT_EQ(queue.Mode(), m);
        EXPECT_EQ(view->ModeButtonId(), 32772 + m);
        EXPECT_EQ(mode->toolTip(), QString::fromLatin1(tips[m]));
        const QPixmap* picture = nullptr;
        skin::GetSkinBitmap(resources::Number(resources::Slot::PlayerFirstMode) + m, &picture, nullptr, nullptr);
        // Compared by pointer: the button must show the skin's own pixmap for that mode.
        EXPECT_EQ(mode->Picture(), picture);
        mode->click();
    }
}

TEST_F(PlayerViewTest, PauseResumeStopAndTheControlsThatGoWithThem) {
    // Entries are added after the view is built, so UpdateControls is needed before the enabled
    // states reflect them.
    MakeView();
    Queue({"a.mp3"});
    view->UpdateControls();
    EXPECT_TRUE(view->Button(CPlayerView::kIdPlay)->isEnabled());
    EXPECT_FALSE(view->Button(CPlayerView::kIdStop)->isEnabled());
    EXPECT_EQ(view->Button(CPlayerView::kIdPlay)->toolTip(), QStringLiteral("Begin playback of current selection"));
    view->Button(CPlayerView::kIdPlay)->click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view->Button(CPlayerView::kIdPlay)->toolTip(), QStringLiteral("Pause playback of current selection"));
    view->Button(CPlayerView::kIdPlay)->click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view->State(), CPlayerView::kPaused);
    // The play mark blinks while paused.
    const int mark = view->Display().PlayMark();
    // Each Refresh while paused flips the play mark.
    view->Refresh();
    EXPECT_NE(view->Display().PlayMark(), mark);
    view->UpdateControls();
    EXPECT_TRUE(view->Button(CPlayerView::kIdStop)->isEnabled());
    view->Button(CPlayerView::kIdPlay)->click();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    // Stop takes effect without Settle: the state is Stopped at once.
    view->Button(CPlayerView::kIdStop)->click();
    EXPECT_EQ(view->State(), CPlayerView::kStopped);
    EXPECT_FALSE(view->VolumeSlider()->isEnabled());
    EXPECT_EQ(view->Display().PlayMark(), 0);
}

TEST_F(PlayerViewTest, AClickOnTheDigitsSwitchesBetweenElapsedAndRemainingTime) {
    ASSERT_TRUE(WriteSineMp3(dir / "long.mp3", {70.0, 22050, 1, 32}));
    MakeView();
    Queue({"long.mp3"});
    // Paused so the position does not move while the test checks it.
    Command(CPlayerView::kIdPlay);
    Command(CPlayerView::kIdPause);
    // Seeks are clamped to the length the plug-in last told.
    ASSERT_TRUE(WaitFor([&] {
        view->TickPlayback();
        return Settle() && view->DurationMs() > 0;
    }));
    view->SeekMs(65000);
    ASSERT_TRUE(WaitFor([&] { return view->PositionMs() >= 65000; }));
    view->Refresh();
    // 65 s elapsed shows as " 1: 5"; after the click, 70 − 65 = 5 s remaining shows as " 0: 5".
    EXPECT_EQ(view->Display().TimeText(), QStringLiteral(" 1: 5"));
    EXPECT_EQ(view->Display().DurationText(), QStringLiteral("01:10"));
    const QPoint digits = view->Display().DigitsHitArea().boundingRect().topLeft() + QPoint(2, 2);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, digits);
    EXPECT_FALSE(view->ShowElapsed());
    EXPECT_EQ(view->Display().TimeText(), QStringLiteral(" 0: 5"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, digits);
    EXPECT_TRUE(view->ShowElapsed());
    // The slider works in percent with integer division: 65000 × 100 / 70000 = 92.
    EXPECT_EQ(view->SeekSlider()->Position(), 65000 * 100 / 70000);
}

TEST_F(PlayerViewTest, SliderCodesSeekAndSetTheVolume) {
    // A 20 s file, so 50 percent maps to 10000 ms.
    ASSERT_TRUE(WriteSineMp3(dir / "long.mp3", {20.0, 22050, 1, 32}));
    MakeView();
    Queue({"long.mp3"});
    Command(CPlayerView::kIdPlay);
    Command(CPlayerView::kIdPause);
    // Percentages mean something once the plug-in knows the length.
    ASSERT_TRUE(WaitFor([&] {
        view->TickPlayback();
        return Settle() && view->DurationMs() > 0;
    }));
    ui::BitmapSlider* seek = view->SeekSlider();
    struct Case {
        int code, position;
        int64_t expectedMs;  // -1: the position stays
    } cases[] = {
        {ui::BitmapSlider::kThumbTrack, 80, -1},  // dragging moves nothing yet
        {ui::BitmapSlider::kThumbPosition, 50, 10000},
        {ui::BitmapSlider::kRightEnd, 0, 20000},
        {ui::BitmapSlider::kLeftEnd, 0, 0},
        {ui::BitmapSlider::kEndScroll, 70, -1},
    };
    // Each code is emitted straight from the slider's signal. Track and EndScroll keep the
    // position; Position 50 seeks to 10000; the right end to the full 20000 ms; the left end to 0.
    for (const Case& c : cases) {
        const int64_t before = view->PositionMs();
        emit seek->Scrolled(c.code, c.position);
        const int64_t expected = c.expectedMs < 0 ? before : c.expectedMs;
        // The plug-in seeks on its own thread: the position gets there a moment later.
        EXPECT_TRUE(WaitFor([&] { return std::abs(view->PositionMs() - expected) <= 100; })) << c.code << " at " << view->PositionMs();
    }
    ui::BitmapSlider* volume = view->VolumeSlider();
    // Unlike seeking, dragging the volume takes effect at once; the right end gives 100.
    emit volume->Scrolled(ui::BitmapSlider::kThumbTrack, 30);
    EXPECT_EQ(view->Volume(), 30);
    emit volume->Scrolled(ui::BitmapSlider::kRightEnd, 0);
    EXPECT_EQ(view->Volume(), 100);
}

TEST_F(PlayerViewTest, FilesFromTheCommandLineStartAfterTheQueuedStartTimer) {
    Queue({"a.mp3", "b.mp3"});
    MakeView();
    // A view built with queued files stays disabled until the queued start runs; the test runs it
    // directly instead of waiting for the timer.
    EXPECT_FALSE(view->isEnabled());
    EXPECT_TRUE(view->QueuedStartPending());
    EXPECT_EQ(view->State(), CPlayerView::kStopped);
    view->StartQueued();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(view->isEnabled());
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    EXPECT_EQ(Title(), QStringLiteral("1. a"));
    EXPECT_TRUE(view->PlaybackTimerActive());
}

TEST_F(PlayerViewTest, PlayFilesMessageReplacesTheQueueAndPlaysFromTheFirst) {
    Queue({"a.mp3"});
    MakeView();
    // The two files replace the one queued entry, and playback starts from the first of them.
    ui::MxPlayFilesEvent play(ui::kMxPlayFiles, {.paths = {dir / "b.mp3", dir / "c.mp3"}});
    QCoreApplication::sendEvent(view.get(), &play);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    EXPECT_EQ(Title(), QStringLiteral("1. b"));
    // A restart plays again what plays.
    Command(CPlayerView::kIdNext);
    // Restart carries no paths: the current entry, c, plays again and the queue is left as it is.
    ui::MxPlayFilesEvent again(ui::kMxPlayFiles, {.action = ui::PlayFilesRequest::Action::Restart});
    QCoreApplication::sendEvent(view.get(), &again);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    EXPECT_EQ(Title(), QStringLiteral("2. c"));
}

TEST_F(PlayerViewTest, DroppedFilesAndFoldersPlayButSelectedEntriesWinOverThem) {
    MakeView();
    fs::create_directories(dir / "album");
    ASSERT_TRUE(WriteSineMp3(dir / "album/x.mp3", {1.0}));
    ASSERT_TRUE(WriteSineMp3(dir / "album/y.mp3", {1.0}));
    // Returns whether the enter event was accepted, which is false for a path that does not exist.
    auto drop = [&](std::initializer_list<std::string> paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &dropped);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Settle());
        return accepted;
    };
    // The folder expands to its two files after a.mp3: a, x, y, with y as the third entry.
    EXPECT_TRUE(drop({dir / "a.mp3", dir / "album"}));
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.PathOf(2, IndexKind::ByEntry), dir / "album/y.mp3");
    EXPECT_EQ(view->State(), CPlayerView::kPlaying);
    EXPECT_EQ(Title(), QStringLiteral("1. a"));

    // With entry 1 (x) marked and selected, the dropped c is not added and x plays instead.
    queue.SetFlags(1, kEntryMarked | kEntrySelected, IndexKind::ByEntry);
    drop({dir / "c.mp3"});
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.CountMarked(), 1);
    EXPECT_EQ(Title(), QStringLiteral("2. x"));
    EXPECT_FALSE(drop({dir / "missing.mp3"}));
}

TEST_F(PlayerViewTest, WithoutPlugInsNothingPlays) {
    fs::create_directories(dir / "empty");
    Queue({"a.mp3"});
    // The empty folder gives a probe with no decoders, so PluginsKnown turns true with nothing to
    // play with.
    MakeView(dir / "empty");
    view->StartQueued();
    // Both starts are refused, and Play and Next stay disabled.
    view->Start();
    view->UpdateControls();
    EXPECT_EQ(view->State(), CPlayerView::kStopped);
    EXPECT_FALSE(view->Button(CPlayerView::kIdPlay)->isEnabled());
    EXPECT_FALSE(view->Button(CPlayerView::kIdNext)->isEnabled());
}

TEST_F(PlayerViewTest, VolumeIsSentToThePlugInAndStoredWhenTheViewGoes) {
    Queue({"a.mp3"});
    MakeView();
    view->StartQueued();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(view->VolumeSlider()->isEnabled());
    int changes = 0;
    QObject::connect(&view->Control(), &PlayerControl::VolumeChanged, [&] { ++changes; });
    view->Control().SetVolume(73);
    int32_t volume = 0;
    bool answered = false;
    // Queued on the host behind the volume change, so it reads the value already sent.
    ASSERT_TRUE(OnHost([&](PluginHost& host) { answered = host.NumberItem(HMA_DATA_VOLUME, volume); }));
    EXPECT_TRUE(answered);
    EXPECT_EQ(volume, 73);
    EXPECT_EQ(view->VolumeSlider()->Position(), 73);
    // One SetVolume gives exactly one VolumeChanged.
    EXPECT_EQ(changes, 1);
    view.reset();
    // The volume is written to the settings when the view goes.
    EXPECT_EQ(settings::ReadVolume(), 73);
}

TEST_F(PlayerViewTest, ControlInterfaceAnnouncesStateAndTrackChanges) {
    Queue({"a.mp3", "b.mp3"});
    MakeView();
    PlayerControl& control = view->Control();
    std::vector<PlayerControl::Status> states;
    int tracks = 0;
    QObject::connect(&control, &PlayerControl::StateChanged, [&] { states.push_back(control.State()); });
    QObject::connect(&control, &PlayerControl::TrackChanged, [&] { ++tracks; });
    control.Play();
    ASSERT_TRUE(Settle());
    // Pause and Next are sent without settling in between.
    control.Pause();
    control.Next();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(control.Current().index, 1);
    EXPECT_EQ(control.Current().title, QStringLiteral("2. b"));
    EXPECT_EQ(control.Current().lengthMs, view->DurationMs());
    control.Stop();
    using S = PlayerControl::Status;
    // Next while paused passes through Stopped before Playing; two track changes, a then b.
    EXPECT_EQ(states, (std::vector<S>{S::Playing, S::Paused, S::Stopped, S::Playing, S::Stopped}));
    EXPECT_EQ(tracks, 2);
}

}  // namespace

// Another program's drag: the player takes the files and answers copy (or nothing when the source
// allows no copy), never a move that would let the source delete them.
TEST_F(PlayerViewTest, DropsFromOtherProgramsAreAnsweredCopy) {
    MakeView();
    // Each case offers its own actions and modifier keys; no answer may ever be a move, and a copy
    // is required when the source allows it.
    for (const auto& c : testkit::OtherProgramDrags()) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "a.mp3"))});
        const auto answers = testkit::DragAndDrop(view.get(), &data, QPoint(5, 5), c.offered, c.keys);
        EXPECT_FALSE(answers.AnyMove()) << c.name;
        if ((c.offered & Qt::CopyAction) != 0) { EXPECT_EQ(answers.drop, Qt::CopyAction) << c.name; }
    }
}
