// zantoctl against a stand-in for the program's socket, served in the test's event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "common/testing/QtApp.h"
#include "common/testing/TempDir.h"
#include "common/ui/MxEvent.h"
#include "tools/zantoctl/Control.h"
#include "zantodesk/shell/tests/SocketTestKit.h"

using namespace zanto;
using namespace zanto::shell;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

// Answers each player-memory command with a scripted word; a download also reports its end.
struct Stand : CommandHandler {
    std::map<uint32_t, uint32_t> answers;
    uint32_t downloadStatus = 2;
    std::vector<std::pair<uint32_t, QByteArray>> requests;
    void HandleRequest(CommandConnection* connection, uint32_t kind, const QByteArray& body,
                       std::function<void(uint32_t)> answer) override {
        requests.emplace_back(kind, body);
        if (kind == 0xC001) {
            answer(1);
            return;
        }
        const uint32_t command = body.size() >= 4 ? GetWord(reinterpret_cast<const uint8_t*>(body.constData())) : 0;
        answer(answers[command]);
        if (command == zantoctl::kDownload && answers[command] == 1)
            QCoreApplication::postEvent(connection, new ui::MxEvent(ui::kMxZantoCommandStatus, downloadStatus, 0));
    }
};

struct ZantoctlTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    std::string socket = dir / "Mx0909231010";
    Stand stand;
    CommandServer server{stand};
    std::string out, err;

    void SetUp() override { ASSERT_TRUE(server.Listen(QString::fromStdString(socket))); }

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
        const QByteArray& r = stand.requests.back().second;
        return std::string(r.constData() + 12);
    }
    uint32_t LastWord(int index) const {
        return GetWord(reinterpret_cast<const uint8_t*>(stand.requests.back().second.constData()) + 4 * index);
    }
};

TEST_F(ZantoctlTest, PlaySendsAbsolutePathsQuotedWhereTheyHaveBlanks) {
    std::ofstream(dir / "a b.mp3") << "x";
    EXPECT_EQ(Run({"play", dir / "a b.mp3", "/no/such.mp3"}), 0);
    EXPECT_EQ(out, "sent\n");
    ASSERT_EQ(stand.requests.size(), 1u);
    EXPECT_EQ(stand.requests[0].first, 0xC001u);
    EXPECT_EQ(stand.requests[0].second.toStdString(), "\"" + fs::canonical(dir / "a b.mp3").string() + "\" /no/such.mp3");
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
        {{"memory", "status", "--card"}, 2, 0x60004, "error 6\n", 16},
        {{"memory", "free"}, 3, 1234567, "1234567\n", 0},
        {{"memory", "total"}, 4, 0xFFFFFFFF, "cannot read the memory\n", 1},
        {{"memory", "initialize"}, 5, 2, "done\n", 0},
        {{"memory", "cancel"}, 6, 2, "done\n", 0},
        {{"memory", "connected"}, 7, 0, "not connected\n", 1},
        {{"memory", "connected"}, 7, 1, "connected\n", 0},
        {{"memory", "find", "Song.MP3"}, 8, 1, "found\n", 0},
        {{"memory", "find", "other.mp3"}, 8, 0x140000, "error 20\n", 30},
        {{"memory", "free"}, 3, 0, "the player-memory window could not be opened\n", 1},
    };
    for (const Case& c : cases) {
        stand.answers[c.command] = c.answer;
        EXPECT_EQ(Run(c.args), c.exit) << c.args[1];
        EXPECT_EQ(out, c.out) << c.args[1];
        ASSERT_EQ(stand.requests.back().second.size(), 272) << c.args[1];
        EXPECT_EQ(LastWord(0), c.command);
        EXPECT_EQ(LastWord(1), c.args.back() == "--card" ? 2u : 1u);
        EXPECT_EQ(LastWord(2), 0u);
        if (c.command == 8) {
            EXPECT_EQ(LastPath(), c.args[2]);
        }
    }
}

TEST_F(ZantoctlTest, DownloadWaitsForTheStatusAndExitsWithItsError) {
    std::ofstream(dir / "song.mp3") << "x";
    stand.answers[zantoctl::kDownload] = 1;
    EXPECT_EQ(Run({"memory", "download", dir / "song.mp3", "--wait"}), 0);
    EXPECT_EQ(out, "download done\n");
    EXPECT_EQ(LastPath(), fs::canonical(dir / "song.mp3").string());
    stand.downloadStatus = (9u << 16) | 4u;
    EXPECT_EQ(Run({"--json", "memory", "download", dir / "song.mp3", "--wait", "--card"}), 19);
    EXPECT_EQ(out, "{\"command\": \"download\", \"result\": 1, \"status\": 589828, \"text\": \"download error 9\", \"exit\": 19}\n");
    EXPECT_EQ(LastWord(1), 2u);
    // Without --wait the start is enough; a busy window refuses.
    EXPECT_EQ(Run({"memory", "download", dir / "song.mp3"}), 0);
    EXPECT_EQ(out, "download started\n");
    stand.answers[zantoctl::kDownload] = 0x140004;
    EXPECT_EQ(Run({"memory", "download", dir / "song.mp3", "--wait"}), 30);
}

TEST_F(ZantoctlTest, WrongUseAndNoRunningProgram) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"play"}, {"memory"}, {"memory", "erase"}, {"memory", "find"}, {"memory", "status", "--wait"},
             {"memory", "free", "extra"}, {"--bogus", "play", "x"}, {"memory", "find", std::string(300, 'n')}}) {
        EXPECT_EQ(Run(args), 2) << (args.empty() ? "" : args.back());
        EXPECT_NE(err.find("usage: zantoctl"), std::string::npos);
    }
    EXPECT_TRUE(stand.requests.empty());
    server.Close();
    EXPECT_EQ(Run({"memory", "status"}), 1);
    EXPECT_EQ(err, "zantoctl: zantodesk is not running (nothing listens at " + socket + ")\n");
}

}  // namespace
