// zantoctl against a stand-in for the program's socket, served in the test's event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "common/testing/QtApp.h"
#include "common/testing/TempDir.h"
#include "common/ui/ZantoCommandRequest.h"
#include "tools/zantoctl/Control.h"
#include "zantodesk/shell/tests/SocketTestKit.h"

using namespace zanto;
using namespace zanto::shell;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

// Answers each player-memory command with a scripted word; a download also reports its end.
struct Stand : CommandHandler {
    // Scripted answer per command word; the lookup below uses operator[], so a command with no
    // script answers 0 and gains an entry.
    std::map<uint32_t, uint32_t> answers;
    // The status word posted after a started download; in the tables below 2 is expected to read
    // as done and (9 << 16) | 4 as error 9.
    uint32_t downloadStatus = 2;
    // Kind and body of every request in arrival order; the helpers below read only the last one.
    std::vector<std::pair<uint32_t, QByteArray>> requests;
    void HandleRequest(CommandConnection* connection, uint32_t kind, const QByteArray& body,
                       std::function<void(uint32_t)> answer) override {
        requests.emplace_back(kind, body);
        // Kind 0xC001 carries the play request; it is answered 1 without looking at the body.
        if (kind == 0xC001) {
            answer(1);
            return;
        }
        // The first 4 bytes of the record are the command; a body shorter than that is treated as
        // command 0.
        const uint32_t command = body.size() >= 4 ? GetWord(reinterpret_cast<const uint8_t*>(body.constData())) : 0;
        answer(answers[command]);
        // Only a download answered 1 gets a status event; postEvent queues it for the event loop,
        // so it is delivered after this handler returns rather than inside it.
        if (command == zantoctl::kDownload && answers[command] == 1)
            QCoreApplication::postEvent(connection, new ui::MxZantoCommandStatusEvent(ui::kMxZantoCommandStatus, {downloadStatus}));
    }
};

struct ZantoctlTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    std::string socket = dir / "Mx0909231010";
    Stand stand;
    // Members are built in declaration order, so stand exists before server takes it and is
    // destroyed after it.
    CommandServer server{stand};
    std::string out, err;

    void SetUp() override { ASSERT_TRUE(server.Listen(QString::fromStdString(socket))); }

    // zantoctl blocks on the socket while the server is served by this thread's event loop;
    // running it on another thread and pumping events here until the future is ready keeps both
    // sides moving. The worker fills out and err before the future becomes ready, so they are read
    // only after get().
    int Run(std::vector<std::string> args) {
        auto result = std::async(std::launch::async, [&] {
            std::ostringstream o, e;
            const int code = zantoctl::Run(args, socket, o, e, 10000);
            out = o.str();
            err = e.str();
            return code;
        });
        PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return result.get();
    }
    // The path field of the last command record.
    std::string LastPath() const {
        // The path field starts at byte 12, after the command, memory and wide words; the string
        // stops at the first zero byte.
        const QByteArray& r = stand.requests.back().second;
        return std::string(r.constData() + 12);
    }
    // The word at byte 4 * index of the last record: 0 command, 1 memory, 2 wide.
    uint32_t LastWord(int index) const {
        return GetWord(reinterpret_cast<const uint8_t*>(stand.requests.back().second.constData()) + 4 * index);
    }
};

TEST_F(ZantoctlTest, PlaySendsAbsolutePathsQuotedWhereTheyHaveBlanks) {
    std::ofstream(dir / "a b.mp3") << "x";
    // Exit 1 for the missing file, yet the existing one is still sent.
    EXPECT_EQ(Run({"play", dir / "a b.mp3", "/no/such.mp3"}), 1);  // the missing one is named
    EXPECT_EQ(out, "sent\n");
    EXPECT_EQ(err, "zantoctl: no such file: /no/such.mp3\n");
    ASSERT_EQ(stand.requests.size(), 1u);
    EXPECT_EQ(stand.requests[0].first, 0xC001u);
    // One request for both arguments: only the existing file, made canonical and wrapped in double
    // quotes because of its blank.
    EXPECT_EQ(stand.requests[0].second.toStdString(), "\"" + fs::canonical(dir / "a b.mp3").string() + "\"");
}

TEST_F(ZantoctlTest, MemoryCommandsBuildTheRecordAndReadTheAnswer) {
    struct Case {
        std::vector<std::string> args;
        uint32_t command;
        uint32_t answer;
        std::string out;
        int exit;
    } cases[] = {
        {{"memory", "status"}, 2, 0x320001, "busy 50%\n", 0},
        {{"memory", "status", "--card"}, 2, 0x60004, "error 6 (NotConnected): Device is not connected.\n", 16},
        {{"memory", "free"}, 3, 1234567, "1234567\n", 0},
        {{"memory", "total"}, 4, 0xFFFFFFFF, "cannot read the memory\n", 1},
        {{"memory", "initialize"}, 5, 2, "done\n", 0},
        {{"memory", "cancel"}, 6, 2, "done\n", 0},
        {{"memory", "connected"}, 7, 0, "not connected\n", 1},
        {{"memory", "connected"}, 7, 1, "connected\n", 0},
        {{"memory", "find", "Song.MP3"}, 8, 1, "found\n", 0},
        {{"memory", "find", "other.mp3"}, 8, 0x140000,
         "the player-memory window is busy or has no such memory (error 20 (HandshakeFailed): Authentication fail.)\n", 30},
        {{"memory", "free"}, 3, 0, "the player-memory window could not be opened\n", 1},
    };
    // For example 0x320001 prints busy 50% since 0x32 is 50, and 0x60004 is error 6, exiting 10 +
    // 6 = 16; an answer of 0 to free or 0xFFFFFFFF to total is read as a failure, not a size.
    for (const Case& c : cases) {
        stand.answers[c.command] = c.answer;
        EXPECT_EQ(Run(c.args), c.exit) << c.args[1];
        EXPECT_EQ(out, c.out) << c.args[1];
        // Every command record is 272 bytes whatever its path.
        ASSERT_EQ(stand.requests.back().second.size(), 272) << c.args[1];
        EXPECT_EQ(LastWord(0), c.command);
        EXPECT_EQ(LastWord(1), c.args.back() == "--card" ? 2u : 1u);
        EXPECT_EQ(LastWord(2), 0u);
        // Only find carries a path here, sent as typed: unlike a download it is not made absolute
        // and keeps its case.
        if (c.command == 8) {
            EXPECT_EQ(LastPath(), c.args[2]);
        }
    }
}

TEST_F(ZantoctlTest, DownloadWaitsForTheStatusAndExitsWithItsError) {
    std::ofstream(dir / "song.mp3") << "x";
    // Answering 1 makes Stand post downloadStatus, which is still 2 here.
    stand.answers[zantoctl::kDownload] = 1;
    EXPECT_EQ(Run({"memory", "download", dir / "song.mp3", "--wait"}), 0);
    EXPECT_EQ(out, "download done\n");
    // The download path is sent canonical and absolute.
    EXPECT_EQ(LastPath(), fs::canonical(dir / "song.mp3").string());
    // (9 << 16) | 4 is 589828: error 9, so the exit is 10 + 9 = 19.
    stand.downloadStatus = (9u << 16) | 4u;
    EXPECT_EQ(Run({"--json", "memory", "download", dir / "song.mp3", "--wait", "--card"}), 19);
    EXPECT_EQ(out, "{\"command\": \"download\", \"result\": 1, \"status\": 589828, \"outcome\": \"error\", \"text\": "
                   "\"download error 9 (CardRemoved): Flash memory removed. Retry after initializing.\", \"exit\": 19}\n");
    // --card after --wait still selects the card, memory word 2.
    EXPECT_EQ(LastWord(1), 2u);
    // Without --wait the start is enough; a busy window refuses.
    EXPECT_EQ(Run({"memory", "download", dir / "song.mp3"}), 0);
    EXPECT_EQ(out, "download started\n");
    // Here the start itself is refused with 0x140004, so no status is posted and the exit is 10 +
    // 20 = 30.
    stand.answers[zantoctl::kDownload] = 0x140004;
    EXPECT_EQ(Run({"memory", "download", dir / "song.mp3", "--wait"}), 30);
}

// Every status word the player-memory window sends has its outcome: what a download that stored
// nothing reports is never "done".
TEST_F(ZantoctlTest, EveryStatusWordOfADownloadMapsToItsOutcomeAndExit) {
    std::ofstream(dir / "song.mp3") << "x";
    stand.answers[zantoctl::kDownload] = 1;
    const struct {
        uint32_t status;
        const char* outcome;
        int exit;
    } cases[] = {
        {0x00002, "done", 0},       {0xC0002, "cancelled", 22}, {0x30004, "error", 13},  // memory full
        {0x100004, "error", 26},    {0x60004, "error", 16},     {0xC0004, "cancelled", 22},
        {0x140004, "refused", 30},  {0x50001, "busy", 0},       {0x7, "unknown", 1},
    };
    for (const auto& c : cases) {
        // Each case checks both the JSON of a real run and InterpretStatus directly, so the two
        // must agree; 0xC0004 has the same low half as the errors yet reads as cancelled like
        // 0xC0002, and 0x7 gives unknown with exit 1.
        stand.downloadStatus = c.status;
        EXPECT_EQ(Run({"--json", "memory", "download", dir / "song.mp3", "--wait"}), c.exit) << c.status;
        EXPECT_NE(out.find("\"outcome\": \"" + std::string(c.outcome) + "\""), std::string::npos) << out;
        EXPECT_EQ(zantoctl::InterpretStatus(c.status).outcome, c.outcome);
    }
}

TEST_F(ZantoctlTest, JsonIsOneObjectWhateverHappensAndAMissingFileIsNamed) {
    const std::string missing = dir / "missing.mp3";
    struct Case {
        std::vector<std::string> args;
        bool running;
        const char* outcome;
        int exit;
    } cases[] = {
        {{"--json", "play", missing}, true, "missing", 1},
        {{"--json", "memory", "download", missing}, true, "missing", 1},
        {{"--json", "memory", "erase"}, true, "usage", 2},
        {{"--json", "memory", "status"}, false, "not-running", 1},
    };
    for (const Case& c : cases) {
        // Closing lasts for the rest of the loop, so the not-running case is kept last.
        if (!c.running) server.Close();
        EXPECT_EQ(Run(c.args), c.exit) << c.outcome;
        EXPECT_EQ(out.front(), '{');
        // One object on one line: the only newline is the last byte.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        EXPECT_NE(out.find("\"outcome\": \"" + std::string(c.outcome) + "\""), std::string::npos) << out;
    }
    // Each case stops before sending or finds no server, so nothing arrived.
    EXPECT_TRUE(stand.requests.empty());
    // Without --json the missing file is named and nothing is sent.
    ASSERT_TRUE(server.Listen(QString::fromStdString(socket)));
    EXPECT_EQ(Run({"play", missing}), 1);
    EXPECT_EQ(err, "zantoctl: no such file: " + missing + "\n");
    EXPECT_TRUE(stand.requests.empty());
}

// A program that takes the request and never answers.
struct Mute : CommandHandler {
    std::vector<std::function<void(uint32_t)>> held;
    void HandleRequest(CommandConnection*, uint32_t, const QByteArray&, std::function<void(uint32_t)> answer) override {
        // Answers are kept and never called, so the request stays pending until the client gives
        // up.
        held.push_back(std::move(answer));
    }
};

TEST_F(ZantoctlTest, JsonIsOneObjectAlsoWhenTheProgramDoesNotAnswer) {
    // The fixture's server is closed first so the silent one can listen at the same path.
    server.Close();
    Mute mute;
    CommandServer silent{mute};
    ASSERT_TRUE(silent.Listen(QString::fromStdString(socket)));
    std::ostringstream o, e;
    // Called directly rather than through the fixture helper to pass a 200 ms timeout, so the
    // no-answer outcome comes quickly.
    auto result = std::async(std::launch::async, [&] { return zantoctl::Run({"--json", "memory", "status"}, socket, o, e, 200); });
    PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(result.get(), 1);
    EXPECT_NE(o.str().find("\"outcome\": \"no-answer\""), std::string::npos) << o.str();
    EXPECT_EQ(o.str().find('\n'), o.str().size() - 1);
}

TEST_F(ZantoctlTest, WrongUseAndNoRunningProgram) {
    // The cases include --wait, which is refused here outside download, and a 300-character name
    // that cannot fit the 260-byte path field of the record.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"play"}, {"memory"}, {"memory", "erase"}, {"memory", "find"}, {"memory", "status", "--wait"},
             {"memory", "free", "extra"}, {"--bogus", "play", "x"}, {"memory", "find", std::string(300, 'n')}}) {
        EXPECT_EQ(Run(args), 2) << (args.empty() ? "" : args.back());
        EXPECT_NE(err.find("usage: zantoctl"), std::string::npos);
    }
    EXPECT_TRUE(stand.requests.empty());
    server.Close();
    EXPECT_EQ(Run({"memory", "status"}), 1);
    // With nothing listening the exit is 1, not 2, and the message names the socket path.
    EXPECT_EQ(err, "zantoctl: zantodesk is not running (nothing listens at " + socket + ")\n");
}

}  // namespace
