/*
 * Tests CMainFrame against a fake player-memory library reached through kFakeApi and the global
 * g_fake, with a message-box hook that records each question and returns the fixture's chosen
 * answer. The TheWindowKinds slots are set per test. SetUp builds the frame from these options.
 * ServeSocket adds a RequestRelay and a CommandServer and connects a client, so wire requests
 * reach the frame. The tests cover the memory window and port search, window reuse per kind,
 * nested requests, the About owner, close retries and termination signals, the help fallback,
 * socket routing, and the frame's refusal of untyped word-pair events.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "common/Settings.h"
#include "common/testing/QtApp.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "common/ui/CopyData.h"
#include "common/ui/BitmapButton.h"
#include "common/testing/WordPairEvent.h"
#include "common/ui/PlayFilesRequest.h"
#include "common/ui/ZantoCommandRequest.h"
#include "zantodesk/player/CPlayerView.h"
#include "zantodesk/shell/CMainFrame.h"
#include "zantodesk/shell/Help.h"
#include "zantodesk/shell/RequestRelay.h"
#include "zantodesk/shell/TerminationSignals.h"
#include "zantodesk/windows/WindowKinds.h"
#include "zantodesk/shell/tests/SocketTestKit.h"
#include "skin/SkinMessageBox.h"
#include "skin/SkinStore.h"

using namespace zanto;
using namespace zanto::shell;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

// A player-memory window that keeps what it was handed and answers reply (0x99 unless told).
class FakeMemoryWindow : public QWidget {
public:
    ui::ZantoCommandAnswer reply{0x99};
    std::vector<uint8_t> record;
    uint32_t recordKind = 0;
    QPointer<QObject> sender;
    // Only a typed interface event (As returns non-null) is taken. Its kind, record bytes and
    // client are kept, and the reply is set as the answer. Every other event goes to QWidget.
    // sender is a QPointer, so it reads null once that connection object is gone.
    bool event(QEvent* e) override {
        if (auto* command = ui::MxZantoInterfaceEvent::As(e, ui::kMxZantoInterface)) {
            recordKind = command->request.kind;
            record.assign(command->request.record.begin(), command->request.record.end());
            sender = command->request.client;
            command->answer = reply;
            return true;
        }
        return QWidget::event(e);
    }
};

// The player-memory library as the tests want it.
struct FakeLibrary {
    std::vector<std::string> calls;
    // Left at its default, the search counts as not found: CreateFrame asks the user, as the first
    // test shows.
    uint32_t foundPort = 0xFFFFFFFF;
    QWidget* window = nullptr;
    int refusals = 0;  // CloseAllMediaWindows answers 0 this many times
    int closeCalls = 0;
};
// The API entries are captureless lambdas, so they reach the fake through this global, which SetUp
// sets and TearDown clears.
FakeLibrary* g_fake = nullptr;

// Entries in order: port search, the four skin-service setters (each logs its name, or "null" for
// a null procedure), window opening (which logs its flags) and close-all.
const MemViewApi kFakeApi{
    [](void*) -> uint32_t {
        g_fake->calls.push_back("find");
        return g_fake->foundPort;
    },
    [](ui::SkinRgnProc p) { g_fake->calls.push_back(p ? "region" : "null"); },
    [](ui::SkinBitmapProc p) { g_fake->calls.push_back(p ? "bitmap" : "null"); },
    [](ui::SkinFontProc p) { g_fake->calls.push_back(p ? "font" : "null"); },
    [](ui::MessageBoxProc p) { g_fake->calls.push_back(p ? "messagebox" : "null"); },
    [](QWidget*, uint32_t flags) -> QWidget* {
        g_fake->calls.push_back("open " + std::to_string(flags));
        return g_fake->window;
    },
    []() -> int {
        ++g_fake->closeCalls;
        // Post-decrement: with refusals = 2 the calls answer 0, 0, then 1, so three calls in all.
        return g_fake->refusals-- > 0 ? 0 : 1;
    },
};

struct MainFrameTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    ScopedVariable settingsFile{"ZANTO_SETTINGS", dir / "settings.reg"};
    FakeLibrary fake;
    std::vector<QString> asked;
    int answer = ui::kIdCancel;
    player::PlayQueue queue;
    std::unique_ptr<CMainFrame> frame;

    // Read by SetUp, so a test that changes it must call SetUp again to rebuild the frame.
    int closeLimitMs = 4000;
    std::unique_ptr<RequestRelay> relay;
    std::unique_ptr<CommandServer> server;
    CommandClient client;

    // The frame serves the command socket (no wait for a window to get ready); client is connected.
    bool ServeSocket() {
        // The relay is built with no wait for a window to become ready, so relayed commands are
        // answered without a delay.
        relay = std::make_unique<RequestRelay>(*frame);
        relay->SetWindowReadyDelay(0);
        server = std::make_unique<CommandServer>(*relay);
        return server->Listen(QString::fromStdString(dir / "sock")) && client.Connect(dir / "sock");
    }

    // Also callable a second time: assigning frame destroys the earlier frame. TheWindowKinds is
    // reset so no slot leaks between tests.
    void SetUp() override {
        g_fake = &fake;
        if (!skin::TheSkinStore().IsBuilt()) skin::TheSkinStore().Build();
        fs::create_directories(dir / "Plug-in");
        TheWindowKinds() = {};
        MainFrameOptions options;
        options.memView = &kFakeApi;
        options.pluginFolder = dir / "Plug-in";
        options.messageBox = [this](const QString& text, unsigned) {
            asked.push_back(text);
            return answer;
        };
        options.closeLimitMs = closeLimitMs;
        frame = std::make_unique<CMainFrame>(queue, options);
    }
    // The server holds the relay and the relay holds the frame, so they are destroyed in that
    // order.
    void TearDown() override {
        server.reset();
        relay.reset();
        frame.reset();
        TheWindowKinds() = {};
        g_fake = nullptr;
    }
};

TEST_F(MainFrameTest, MemoryButtonWithoutAPlayerAsksAndCancelLeavesEverythingAsItWas) {
    for (int press = 0; press < 2; ++press) {
        // Each press with no port found asks once, returns no window, and leaves the stored port
        // at -1.
        EXPECT_EQ(frame->CreateFrame({.kind = kFrameMemory, .openFlags = 7}), nullptr);
        ASSERT_EQ(asked.size(), static_cast<size_t>(press + 1));
        EXPECT_EQ(asked.back(), QStringLiteral("Zanto was not detected on any parallel ports.\nWould you like to set it manually?"));
        EXPECT_EQ(settings::ReadPort(), -1);
    }
    // Cancel stops after the search; nothing is lent or opened.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"find", "find"}));

    // OK, then the Options dialog: the window opens, the four services lent first, in order.
    FakeMemoryWindow window;
    fake.window = &window;
    fake.calls.clear();
    answer = ui::kIdOk;
    TheWindowKinds().options = [](QWidget*, HelpOpener) { return true; };
    // OK leads to the Options slot, and since it returns true the window opens. The skin services
    // are lent before the window is opened with flags 7.
    EXPECT_EQ(frame->CreateFrame({.kind = kFrameMemory, .openFlags = 7}), &window);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"find", "region", "bitmap", "font", "messagebox", "open 7"}));
}

TEST_F(MainFrameTest, AFoundPortIsStoredAndNotSearchedAgain) {
    fake.foundPort = 0x378;
    frame->CreateFrame({.kind = kFrameMemory, .openFlags = 7});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(settings::ReadPort(), 0x378);
    fake.calls.clear();
    frame->CreateFrame({.kind = kFrameMemory, .openFlags = 7});
    // With the port stored, the second opening skips "find" and starts at lending.
    EXPECT_EQ(fake.calls.front(), "region");
}

// Globals, because the factory must be a captureless lambda.
QWidget* g_made = nullptr;
int g_factoryCalls = 0;
bool g_factoryGotHelp = false;

TEST_F(MainFrameTest, FrameListBringsUpTheExistingWindowAndMakesANewOneAfterItWasClosed) {
    EXPECT_EQ(frame->CreateFrame({.kind = kFrameCd}), nullptr);  // empty slot: nothing happens
    g_factoryCalls = 0;
    TheWindowKinds().frames = {{kFrameCd, "CD Track", [](QWidget* parent, HelpOpener openHelp) -> QWidget* {
                                    ++g_factoryCalls;
                                    g_factoryGotHelp = static_cast<bool>(openHelp);
                                    g_made = new QWidget(parent, Qt::Window);
                                    g_made->show();
                                    return g_made;
                                }}};
    QWidget* const first = frame->CreateFrame({.kind = kFrameCd});
    EXPECT_NE(first, nullptr);
    // The existing window is returned without calling the factory again.
    EXPECT_EQ(frame->CreateFrame({.kind = kFrameCd}), first);
    EXPECT_EQ(g_factoryCalls, 1);
    EXPECT_TRUE(g_factoryGotHelp);  // the window is handed the guide's opener
    EXPECT_EQ(frame->CreateFrame({.kind = kFramePlaylist}), nullptr);  // another kind, still empty
    // Deleting the window removes it from Frames, so the next request builds a new one.
    delete g_made;
    EXPECT_TRUE(frame->Frames().empty());
    EXPECT_NE(frame->CreateFrame({.kind = kFrameCd}), nullptr);
    EXPECT_EQ(g_factoryCalls, 2);
    EXPECT_EQ(frame->CreateFrame({.kind = 9}), nullptr);
}

CMainFrame* g_frame = nullptr;
intptr_t g_nested = -1;

TEST_F(MainFrameTest, ARequestWhileAnotherIsServedIsAnsweredZero) {
    g_frame = frame.get();
    // While the outer About is being served, a nested create request arrives; it must be answered
    // 0.
    TheWindowKinds().about = [](QWidget*) {
        // As if the user pressed a button of a window while the About box is up.
        ui::MxCreateFrameEvent nested(ui::kMxCreateFrame, {.kind = kFrameAbout});
        QCoreApplication::sendEvent(g_frame, &nested);
        g_nested = reinterpret_cast<intptr_t>(nested.answer);
        g_frame->CreateFrame({.kind = kFrameCd});
    };
    ui::MxCreateFrameEvent about(ui::kMxCreateFrame, {.kind = kFrameAbout});
    QCoreApplication::sendEvent(frame.get(), &about);
    // The outer About yields no window.
    EXPECT_EQ(about.answer, nullptr);
    EXPECT_EQ(g_nested, 0);
    // The flag is cleared afterwards.
    TheWindowKinds().about = [](QWidget*) { g_nested = 42; };
    // Once the first request is done a new About runs its slot again, which proves the busy flag
    // was reset.
    frame->CreateFrame({.kind = kFrameAbout});
    EXPECT_EQ(g_nested, 42);
}

QWidget* g_aboutOwner = nullptr;

TEST_F(MainFrameTest, AboutOpensOverTheAskingWindowOrTheFrame) {
    TheWindowKinds().about = [](QWidget* owner) { g_aboutOwner = owner; };
    QWidget asker;
    const struct {
        QWidget* owner;
        QWidget* expected;
    } cases[] = {{&asker, &asker}, {nullptr, frame.get()}};
    for (const auto& c : cases) {
        g_aboutOwner = nullptr;
        ui::MxCreateFrameEvent about(ui::kMxCreateFrame, {.kind = kFrameAbout, .owner = c.owner});
        QCoreApplication::sendEvent(frame.get(), &about);
        EXPECT_EQ(g_aboutOwner, c.expected);
    }
    // A word pair under the same name carries no request: nothing opens, no pointer is made of it.
    g_aboutOwner = nullptr;
    // A bare word pair under the create name is ignored: neither word is read as a request or an
    // owner.
    WordPairEvent words(ui::kMxCreateFrame, kFrameAbout, reinterpret_cast<intptr_t>(&asker));
    QCoreApplication::sendEvent(frame.get(), &words);
    EXPECT_EQ(g_aboutOwner, nullptr);
}

TEST_F(MainFrameTest, CloseWaitsUntilEveryPlayerMemoryWindowAgrees) {
    frame->show();
    // Two refusals: the first close is held back, a retry stays active, and the frame hides on the
    // third agreement.
    fake.refusals = 2;
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->CloseRetryActive());
    EXPECT_TRUE(PumpUntil([&] { return !frame->isVisible(); }));
    EXPECT_EQ(fake.closeCalls, 3);
    EXPECT_FALSE(frame->CloseRetryActive());
}

TEST_F(MainFrameTest, ATerminationSignalClosesOpenBoxesAndEndsDespiteABusyMemoryWindow) {
    // A short limit, and SetUp is run again so the frame is rebuilt with it. The memory window
    // never agrees, so only the limit can end the close.
    closeLimitMs = 300;
    SetUp();
    frame->show();
    CloseOnTerminationSignals(frame.get());
    fake.refusals = 1000000;  // a transfer that never agrees
    int waited = -1, opened = -1;
    bool closed = false;
    QObject::connect(frame.get(), &CMainFrame::Closed, [&] { closed = true; });
    skin::OpenSkinMessageBox(QStringLiteral("a.mp3\nCannot open file or file type is unsupported. Continue?"), frame.get(),
                             ui::kMbYesNo, [&](int answer) { opened = answer; });
    // As the player-memory window shows its error: a box that waits in its own loop, with the
    // window minimised; the signal comes while it is up.
    QTimer::singleShot(0, [&] {
        frame->showMinimized();
        // The signal is raised 50 ms later, while the modal box below is running its own loop with
        // the frame minimised.
        QTimer::singleShot(50, [] { ::raise(SIGTERM); });
        waited = skin::SkinMessageBox(QStringLiteral("Device is not connected."), frame.get(), ui::kMbOk);
    });
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
    // The nested box ends with OK and the open yes/no box with No; close was tried more than once
    // before the frame ended.
    EXPECT_EQ(waited, ui::kIdOk);
    EXPECT_EQ(opened, ui::kIdNo);
    EXPECT_GT(fake.closeCalls, 1);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainFrameTest, HelpWithoutABrowserSaysWhereTheGuideIs) {
    // The browser hook reports failure, so OpenHelp falls back to a box naming the guide's
    // location. The box is found by pumping, then dismissed.
    SetHelpBrowser([](const QUrl&) { return false; });
    OpenHelp(kHelpPlayer);
    SetHelpBrowser(nullptr);
    skin::SkinMessageDialog* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<skin::SkinMessageDialog*>(w); b != nullptr && b->isVisible()) box = b;
        return box != nullptr;
    }));
    EXPECT_EQ(box->Text(), HelpUnavailableText(kHelpPlayer));
    EXPECT_TRUE(box->Text().endsWith(QStringLiteral("/Help/index.html"))) << box->Text().toStdString();
    box->Button(0)->click();
}

TEST_F(MainFrameTest, SocketRequestsPlayFilesRelayMediaCommandsAndAnswerZeroOtherwise) {
    ASSERT_TRUE(ServeSocket());
    auto request = [&](uint32_t kind, const std::string& body) -> std::optional<WireMessage> {
        if (!client.Send(kind, body.data(), static_cast<uint32_t>(body.size()))) return std::nullopt;
        return PumpRead(client);
    };

    std::ofstream(dir / "one.mp3") << "x";
    std::ofstream(dir / "two words.mp3") << "x";
    // Three paths: one unquoted, one quoted because it contains a space, and one that does not
    // exist. Only the two existing files are queued, stored by canonical path.
    const std::string files = dir / "one.mp3" + " \"" + dir / "two words.mp3" + "\" " + dir / "missing.mp3";
    auto m = request(ui::kPlayFilesCopyDataId, files);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->a, 1u);
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.PathOf(1, player::IndexKind::ByEntry), fs::canonical(dir / "two words.mp3").string());
    m = request(ui::kPlayFilesCopyDataId, dir / "missing.mp3");
    // A request in which nothing resolves is still answered 1.
    EXPECT_EQ(m->a, 1u);  // nothing resolved: still 1, and nothing changes
    EXPECT_EQ(queue.Count(), 2);

    // A media command is exactly kMediaCommandSize bytes. With no window returned the answer is 0,
    // after an open attempt with flags 11.
    const std::string command(ui::kMediaCommandSize, '\x02');
    m = request(ui::kMediaCopyDataId, command);  // no window comes back
    EXPECT_EQ(m->a, 0u);
    EXPECT_EQ(fake.calls.back(), "open 11");

    FakeMemoryWindow window;
    fake.window = &window;
    // With a window, the answer is the window's reply, and the record arrives byte for byte
    // together with the connection that sent it.
    m = request(ui::kMediaCopyDataId, command);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->a, 0x99u);
    EXPECT_EQ(window.recordKind, ui::kMediaCopyDataId);
    EXPECT_EQ(window.record, std::vector<uint8_t>(command.begin(), command.end()));
    ASSERT_TRUE(window.sender);
    // The window reports the end of the command to the sender.
    QCoreApplication::postEvent(window.sender, new ui::MxZantoCommandStatusEvent(ui::kMxZantoCommandStatus, {0x2}));
    m = PumpRead(client);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tag, kTagCommandStatus);
    EXPECT_EQ(m->a, 2u);

    // An unknown kind is answered 0.
    m = request(0x4321, "anything");
    EXPECT_EQ(m->a, 0u);
}

// Bare words under the names of typed requests (as a stray sender might send them) are left alone:
// nothing is played, nothing reaches the socket, no pointer is made of a word.
TEST_F(MainFrameTest, WordPairsUnderTheTypedNamesAreIgnored) {
    ASSERT_TRUE(ServeSocket());
    // A command answered later keeps the connection waiting for its answer.
    FakeMemoryWindow window;
    // kMxAnswerLater leaves the request unanswered, so the connection stays waiting; the sender
    // seen by the window is that connection.
    window.reply = ui::kMxAnswerLater;
    fake.window = &window;
    const std::string command(ui::kMediaCommandSize, '\x02');
    ASSERT_TRUE(client.Send(ui::kMediaCopyDataId, command.data(), static_cast<uint32_t>(command.size())));
    ASSERT_TRUE(PumpUntil([&] { return !window.sender.isNull(); }));
    QObject* const connection = window.sender;

    std::ofstream(dir / "a.mp3") << "x";
    // The path plus two NULs; its address as a bare word is what an untyped sender would pass.
    const std::string block = dir / "a.mp3" + std::string(2, '\0');
    const auto blockWord = reinterpret_cast<intptr_t>(block.data());
    const struct {
        std::string_view name;
        QObject* to;
        uintptr_t wParam;
        intptr_t lParam;
    } cases[] = {
        {ui::kMxPlayFiles, frame.get(), 0, blockWord},
        {ui::kMxPlayFiles, frame.get(), 1, 0},
        {ui::kMxPlayFiles, frame->View(), 0, blockWord},
        {ui::kMxZantoCommandStatus, connection, 0x60004, 0},
        {ui::kMxZantoCommandAnswer, connection, 0x55, 0},
    };
    // Each word pair is sent synchronously. None may queue a file or produce output for the
    // client.
    for (const auto& c : cases) {
        WordPairEvent words(c.name, c.wParam, c.lParam);
        QCoreApplication::sendEvent(c.to, &words);
        EXPECT_EQ(queue.Count(), 0) << c.name;
        EXPECT_FALSE(client.Read(0).has_value()) << c.name;
    }
    // The typed answer still reaches the waiting client.
    ui::MxZantoCommandAnswerEvent answer(ui::kMxZantoCommandAnswer, {0x55});
    QCoreApplication::sendEvent(connection, &answer);
    const auto m = PumpRead(client);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->tag, kTagAnswer);
    EXPECT_EQ(m->a, 0x55u);
}

TEST_F(MainFrameTest, TheWindowIsShapedAndSizedByTheSkinWithTheProgramTitle) {
    const QPixmap* background = nullptr;
    skin::GetSkinBitmap(resources::Number(resources::Slot::PlayerBackground), &background, nullptr, nullptr);
    ASSERT_NE(background, nullptr);
    // The window takes the skin background's size and a non-empty mask, with no system frame.
    EXPECT_EQ(frame->size(), background->size());
    EXPECT_FALSE(frame->mask().isEmpty());
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Zanto KP50"));
    EXPECT_FALSE(frame->windowIcon().isNull());
}

}  // namespace
