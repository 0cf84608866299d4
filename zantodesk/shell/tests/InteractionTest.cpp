// The windows driven as a person and other programs would drive them at once: questions up while
// play requests and media-control calls arrive and their senders leave. The person's and the
// programs' steps run from the event loop, one after another as each one's moment comes.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/Settings.h"
#include "common/testing/DiskAudio.h"
#include "common/testing/LoadGate.h"
#include "common/testing/Mp3Fixture.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/ui/BitmapButton.h"
#include "common/ui/CopyData.h"
#include "common/ui/SkinCallbacks.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/player/PlayerControl.h"
#include "zantodesk/shell/CMainFrame.h"
#include "zantodesk/shell/RequestRelay.h"
#include "zantodesk/windows/WindowKinds.h"
#include "zantodesk/shell/tests/SocketTestKit.h"
#include "skin/SkinMessageBox.h"
#include "skin/SkinStore.h"

using namespace zanto;
using namespace zanto::shell;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

// Steps that each wait for their moment; checked from fresh timers, so they go on even while
// something runs a nested event loop.
class Script : public QObject {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) { QTimer::singleShot(0, this, [this] { Poll(); }); }
    bool Done() const { return next_ >= steps_.size(); }
    size_t At() const { return next_; }

private:
    void Poll() {
        if (Done()) return;
        // The next check is due whatever the step does (it may not return for a while).
        QTimer::singleShot(20, this, [this] { Poll(); });
        Step& step = steps_[next_];
        if (!step.ready()) return;
        ++next_;
        step.act();
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
};

std::vector<skin::SkinMessageDialog*> Boxes() {
    std::vector<skin::SkinMessageDialog*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<skin::SkinMessageDialog*>(w); box != nullptr && box->isVisible()) boxes.push_back(box);
    return boxes;
}

// Presses the button of the first box that gives answer, as a person would click it.
void Press(int answer) {
    const auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    for (int i = 0; i < 3; ++i) {
        if (skin::MessageBoxAnswer(boxes.front()->Type(), i) == answer) {
            boxes.front()->Button(i)->click();
            return;
        }
    }
    FAIL() << "no button answers " << answer;
}

std::string Quoted(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths) text += (text.empty() ? "\"" : " \"") + p + "\"";
    return text;
}

struct InteractionTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    ScopedVariable settingsFile{"ZANTO_SETTINGS", dir / "settings.reg"};
    DiskAudio audio{dir / "out.raw"};
    player::PlayQueue queue;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<RequestRelay> relay;
    std::unique_ptr<CommandServer> server;
    std::string socket = dir / "sock";
    size_t mostBoxes = 0;
    QTimer boxWatch;

    void SetUp() override {
        if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
        TheWindowKinds() = {};
        fs::create_directories(dir / "Plug-in");
        fs::copy_file(MPEGAUD_PLUGIN, dir / "Plug-in/mpegaud.hma");
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) ASSERT_TRUE(WriteSineMp3(dir / name, {30.0, 22050, 1, 32}));
        std::ofstream(dir / "empty.mp3").close();
        StartProgram();
        // The most boxes ever up at once.
        QObject::connect(&boxWatch, &QTimer::timeout, [this] { NoteBoxes(); });
        boxWatch.start(5);
    }
    void TearDown() override { EndProgram(); }
    // Sampled by the watch and before every answer: a box answered at once may come and go
    // between two ticks of the watch.
    void NoteBoxes() { mostBoxes = std::max(mostBoxes, Boxes().size()); }
    // The main frame, serving the socket.
    void StartProgram() {
        MainFrameOptions options;
        options.pluginFolder = dir / "Plug-in";
        frame = std::make_unique<CMainFrame>(queue, options);
        frame->show();
        relay = std::make_unique<RequestRelay>(*frame);
        server = std::make_unique<CommandServer>(*relay);
        ASSERT_TRUE(server->Listen(QString::fromStdString(socket)));
    }
    void EndProgram() {
        skin::CloseOpenMessageBoxes();
        server.reset();
        relay.reset();
        frame.reset();
        QCoreApplication::processEvents();
    }
    player::CPlayerView& View() { return *frame->View(); }
    QString Title() { return View().Display().Title(); }
    bool Playing(const QString& title) {
        return View().State() == player::CPlayerView::kPlaying && !View().Playback().Loading() && Title() == title;
    }
    std::vector<std::string> QueuePaths() {
        std::vector<std::string> paths;
        for (int i = 0; i < queue.Count(); ++i) paths.push_back(queue.PathOf(i, player::IndexKind::ByEntry));
        return paths;
    }
    // Runs the event loop until the script is done and then until done() holds.
    bool Run(Script& script, const std::function<bool()>& done) {
        return PumpUntil([&] { return script.Done() && done(); });
    }
    void SendPlay(CommandClient& client, const std::vector<std::string>& paths) {
        ASSERT_TRUE(client.IsConnected() || client.Connect(socket));
        const std::string text = Quoted(paths);
        ASSERT_TRUE(client.Send(ui::kPlayFilesCopyDataId, text.data(), static_cast<uint32_t>(text.size())));
    }
};

// Two second copies hand over a file that cannot be opened; each gives up waiting and leaves
// while the question about it is up, then the person presses Enter on whatever box is up.
TEST_F(InteractionTest, PlayRequestsAreAnsweredAtOnceWhileAQuestionIsUpAndSendersThatLeaveBreakNothing) {
    std::atomic<int> answered{0}, finished{0};
    std::vector<std::thread> copies;
    auto secondCopy = [&] {
        copies.emplace_back([&] {
            CommandClient client;
            const std::string text = Quoted({dir / "empty.mp3"});
            if (client.Connect(socket) &&
                client.Request(ui::kPlayFilesCopyDataId, text.data(), static_cast<uint32_t>(text.size()), 3000) == 1u)
                ++answered;
            ++finished;
        });
    };
    Script script({
        {[] { return true; }, secondCopy},
        {[&] { return finished == 1 && !Boxes().empty(); }, secondCopy},
        {[&] { return finished == 2; }, [] { QTest::keyClick(Boxes().front(), Qt::Key_Return); }},
        {[&] { return !Boxes().empty(); }, [] { QTest::keyClick(Boxes().front(), Qt::Key_Return); }},
    });
    // The senders are answered without anybody touching the box.
    EXPECT_TRUE(Run(script, [&] { return Boxes().empty() && !View().Playback().QuestionUp(); }));
    for (std::thread& t : copies) t.join();
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_EQ(queue.Count(), 0);
    // The program goes on serving.
    CommandClient next;
    SendPlay(next, {dir / "a.mp3"});
    const auto m = PumpRead(next);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->a, 1u);
    EXPECT_TRUE(PumpUntil([&] { return Playing(QStringLiteral("1. a")); }));
}

// At the first start the plug-ins are probed on the plug-in thread while the window is up. A play
// request that arrives meanwhile is answered at once; its files play once the probe is in.
TEST_F(InteractionTest, APlayRequestDuringTheFirstStartProbeIsAnsweredAtOnceAndPlaysAfterIt) {
    EndProgram();
    settings::WriteSfmt("");
    fs::remove(dir / "plugins.cache");
    LoadGate gate;
    StartProgram();
    ASSERT_TRUE(PumpUntil([&] { return gate.Holding(); })) << "no probe on another thread";
    CommandClient client;
    SendPlay(client, {dir / "a.mp3"});
    const auto answer = PumpRead(client);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->a, 1u);
    EXPECT_TRUE(gate.Holding());
    EXPECT_FALSE(View().PluginsKnown());
    EXPECT_EQ(QueuePaths(), std::vector<std::string>{fs::canonical(dir / "a.mp3").string()});
    EXPECT_EQ(View().State(), player::CPlayerView::kStopped);
    gate.Open();
    EXPECT_TRUE(PumpUntil([&] { return Playing(QStringLiteral("1. a")); }));
    EXPECT_EQ(gate.OnOwnThread(), std::vector<std::string>{});
}

// Yes answers for the entry the question named. What changed the queue meanwhile differs.
struct ChangeCase {
    const char* name;
    std::vector<std::string> first;      // the list played first
    int nextsBeforeQuestion;             // Next presses until the question is up
    bool listArrives;                    // meanwhile: a new list over the socket; else a media-control Next
    std::vector<std::string> expectQueue;
    const char* expectTitle;
};

struct InteractionChangeTest : InteractionTest, ::testing::WithParamInterface<ChangeCase> {};

TEST_P(InteractionChangeTest, YesAppliesToTheEntryAskedAboutWhenTheQueueChangedMeanwhile) {
    const ChangeCase& c = GetParam();
    auto paths = [&](const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& n : names) out.push_back(fs::canonical(dir / n).string());
        return out;
    };
    CommandClient first, second;
    player::PlayerControl& control = View().Control();
    int nexts = 0;
    Script script({
        {[] { return true; }, [&] { SendPlay(first, paths(c.first)); }},
        {[&] { return nexts == c.nextsBeforeQuestion || (!View().Playback().Loading() && View().State() == player::CPlayerView::kPlaying); },
         [&] {
             for (; nexts < c.nextsBeforeQuestion; ++nexts) control.Next();
         }},
        {[&] { return !Boxes().empty(); },
         [&] {
             if (c.listArrives)
                 SendPlay(second, paths({"b.mp3", "c.mp3"}));
             else
                 control.Next();
         }},
        {[&] { return Playing(QString::fromLatin1(c.expectTitle)); }, [] { Press(ui::kIdYes); }},
    });
    ASSERT_TRUE(Run(script, [&] { return Boxes().empty() && !View().Playback().Loading(); }));
    EXPECT_EQ(QueuePaths(), paths(c.expectQueue));
    EXPECT_TRUE(Playing(QString::fromLatin1(c.expectTitle))) << Title().toStdString();
    // Next and Previous stay usable: the queue still has what plays.
    View().UpdateControls();
    EXPECT_TRUE(View().Button(player::CPlayerView::kIdNext)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, InteractionChangeTest,
    ::testing::Values(
        ChangeCase{"ANewListOverTheSocket", {"empty.mp3", "a.mp3"}, 0, true, {"b.mp3", "c.mp3"}, "1. b"},
        ChangeCase{"AMediaControlNext", {"a.mp3", "empty.mp3", "b.mp3"}, 1, false, {"a.mp3", "b.mp3"}, "3. b"}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(InteractionTest, UnsupportedFilesStackNoBoxesAndPlaylistFilesPlayTheirEntries) {
    // Thirty programs each send a file no plug-in takes, all while the first question is up.
    std::vector<std::unique_ptr<CommandClient>> senders;
    for (int i = 0; i < 30; ++i) {
        const std::string name = dir / ("note" + std::to_string(i) + ".txt");
        std::ofstream(name) << "not audio";
        senders.push_back(std::make_unique<CommandClient>());
        SendPlay(*senders.back(), {name});
        const auto m = PumpRead(*senders.back());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->a, 1u);
    }
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }));
    int questions = 0;
    while (PumpUntil([&] { return !Boxes().empty() || (!View().Playback().QuestionUp() && !View().Playback().Loading()); }) &&
           !Boxes().empty()) {
        ++questions;
        NoteBoxes();
        Press(ui::kIdNo);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_LE(questions, 2);  // the one up and the newest that waited
    EXPECT_EQ(queue.Count(), 0);

    // A playlist file sent to be played is opened as a playlist.
    std::ofstream(dir / "list.m3u") << "#EXTM3U\n" << (dir / "a.mp3") << "\n" << (dir / "b.mp3") << "\n";
    CommandClient player;
    SendPlay(player, {dir / "list.m3u"});
    EXPECT_TRUE(PumpUntil([&] { return Playing(QStringLiteral("1. a")); }));
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
