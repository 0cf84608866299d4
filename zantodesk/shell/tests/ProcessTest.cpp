// The program as a process: start-up with files, a second copy with and without files, and a
// new start after a copy died without cleaning up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>
#include <fstream>

#include "common/testing/Mp3Fixture.h"
#include "common/testing/QtApp.h"
#include "common/testing/TempDir.h"
#include "common/ui/CopyData.h"
#include "zantodesk/shell/SingleInstance.h"
#include "zantodesk/shell/tests/SocketTestKit.h"

using namespace zanto;
using namespace zanto::shell;
using namespace zanto::testkit;
namespace fs = std::filesystem;

namespace {

struct Recorder : CommandHandler {
    std::vector<std::pair<uint32_t, std::string>> requests;
    void HandleRequest(CommandConnection*, uint32_t kind, const QByteArray& body, std::function<void(uint32_t)> answer) override {
        requests.emplace_back(kind, body.toStdString());
        answer(1);
    }
};

struct ProcessTest : ::testing::Test {
    QApplication& app = QtApp();
    TempDir dir;
    std::string run = dir / "run";

    void SetUp() override {
        ASSERT_TRUE(fs::create_directories(run));
        ::chmod(run.c_str(), 0700);
        ASSERT_TRUE(WriteSineMp3(dir / "a.mp3", {2.0}));
        ASSERT_TRUE(WriteSineMp3(dir / "with blank.mp3", {1.0}));
    }
    // A copy of the program with its own folders, headless, sound into a file.
    std::unique_ptr<QProcess> Start(const QStringList& args, rlim_t openFiles = 0) {
        auto p = std::make_unique<QProcess>();
        if (openFiles != 0) {
            p->setChildProcessModifier([openFiles] {
                const rlimit limit{openFiles, openFiles};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZANTO_RUNTIME_DIR"), QString::fromStdString(run));
        env.insert(QStringLiteral("ZANTO_SETTINGS"), QString::fromStdString(dir / "settings.reg"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir / "config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir / "data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QString::fromStdString(dir / "out.raw"));
        env.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("20"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QString::fromStdString(dir.Path()));
        p->start(QStringLiteral(ZANTODESK_PATH), args);
        return p;
    }
    static bool Finished(QProcess& p) {
        return PumpUntil([&] { return p.state() == QProcess::NotRunning; });
    }
};

TEST_F(ProcessTest, ASecondCopyEndsSilentlyOrHandsItsFilesToTheFirst) {
    // This test plays the first copy: it holds the lock and serves the socket.
    SingleInstance first(run + "/zantodesk.lock");
    ASSERT_TRUE(first.Acquire());
    Recorder recorder;
    CommandServer server(recorder);
    ASSERT_TRUE(server.Listen(QString::fromStdString(run + "/Mx0909231010")));

    auto quiet = Start({});
    ASSERT_TRUE(Finished(*quiet));
    EXPECT_EQ(quiet->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quiet->exitCode(), 0);
    EXPECT_TRUE(quiet->readAll().isEmpty());
    EXPECT_TRUE(recorder.requests.empty());

    auto files = Start({QStringLiteral("a.mp3"), QStringLiteral("with blank.mp3"), QStringLiteral("missing.mp3")});
    ASSERT_TRUE(Finished(*files));
    EXPECT_EQ(files->exitCode(), 0) << files->readAllStandardError().toStdString();
    const std::string real = fs::canonical(dir.Path()).string();
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0].first, ui::kPlayFilesCopyDataId);
    EXPECT_EQ(recorder.requests[0].second, real + "/a.mp3 \"" + real + "/with blank.mp3\"");
}

TEST_F(ProcessTest, StartsPlayingItsFilesServesTheSocketAndACrashBlocksNoNewStart) {
    auto program = Start({QStringLiteral("a.mp3")});
    CommandClient client;
    ASSERT_TRUE(PumpUntil([&] { return client.Connect(run + "/Mx0909231010"); }));
    // The file plays: sound reaches the output file.
    EXPECT_TRUE(PumpUntil([&] {
        std::error_code ec;
        return fs::file_size(dir / "out.raw", ec) > 8192 && !ec;
    }));
    const std::string text = dir / "with blank.mp3";
    const std::string quoted = "\"" + text + "\"";
    EXPECT_EQ(client.Request(ui::kPlayFilesCopyDataId, quoted.data(), static_cast<uint32_t>(quoted.size()), 10000), 1u);
    EXPECT_EQ(client.Request(0x77, nullptr, 0, 10000), 0u);

    ::kill(static_cast<pid_t>(program->processId()), SIGKILL);
    ASSERT_TRUE(Finished(*program));
    fs::remove(dir / "out.raw");
    auto next = Start({QStringLiteral("a.mp3")});
    CommandClient again;
    EXPECT_TRUE(PumpUntil([&] { return again.Connect(run + "/Mx0909231010"); }));
    EXPECT_EQ(again.Request(0x77, nullptr, 0, 10000), 0u);
    // A termination request while sound plays closes the program in order.
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(dir / "out.raw"); }));
    EXPECT_EQ(next->state(), QProcess::Running);
    next->terminate();
    EXPECT_TRUE(Finished(*next));
    EXPECT_EQ(next->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next->exitCode(), 0);
}

// The lines of the process's memory map that name one of the libraries.
std::string MappedLines(qint64 pid, std::initializer_list<const char*> libraries) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line, mapped;
    while (std::getline(maps, line))
        for (const char* library : libraries)
            if (line.find(library) != std::string::npos) mapped += line + "\n";
    return mapped;
}

// Playing an MP3 needs neither the converter (FFmpeg) nor the MIDI synthesizer: they are opened
// by the first file that needs them, so a run that plays MP3 files never maps them. The audio
// library (with the sound server's client) is opened by the first sound, the CD drive libraries
// by the first use of a drive; the skin's pictures need none of Qt's image plug-ins.
TEST_F(ProcessTest, LibrariesAreMappedOnlyOnceTheirWorkIsWanted) {
    // A first start records the plug-ins' answers, as every later start finds them.
    auto first = Start({});
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(dir / "plugins.cache"); }));
    first->terminate();
    ASSERT_TRUE(Finished(*first));

    // Started up and serving requests, with nothing to play.
    auto idle = Start({});
    CommandClient client;
    ASSERT_TRUE(PumpUntil([&] { return client.Connect(run + "/Mx0909231010"); }));
    EXPECT_EQ(client.Request(0x77, nullptr, 0, 10000), 0u);
    EXPECT_EQ(MappedLines(idle->processId(), {"/libSDL2", "/libpulse", "/libsndfile", "/libcdio", "/imageformats/"}), "");
    idle->terminate();
    ASSERT_TRUE(Finished(*idle));

    auto program = Start({QStringLiteral("a.mp3")});
    ASSERT_TRUE(PumpUntil([&] {
        std::error_code ec;
        return fs::file_size(dir / "out.raw", ec) > 8192 && !ec;
    }));
    EXPECT_EQ(MappedLines(program->processId(), {"libzanto_converter.so", "/libavcodec.so", "/libavformat.so",
                                                 "/libswresample.so", "/libfluidsynth.so"}),
              "");
    EXPECT_NE(MappedLines(program->processId(), {"/libSDL2"}), "") << "the sound went through the audio library";
    program->terminate();
    EXPECT_TRUE(Finished(*program));
}

TEST_F(ProcessTest, AnUnknownOptionPrintsTheUsageAndEndsWithTwo) {
    auto program = Start({QStringLiteral("--bogus")});
    ASSERT_TRUE(Finished(*program));
    EXPECT_EQ(program->exitCode(), 2);
    const std::string err = program->readAllStandardError().toStdString();
    EXPECT_NE(err.find("unknown option --bogus"), std::string::npos) << err;
    EXPECT_NE(err.find("usage: zantodesk"), std::string::npos) << err;
}

// A burst of clients far beyond what the process may hold open: the socket keeps listening (its
// file stays), and once the burst is gone the next client is served.
TEST_F(ProcessTest, ABurstOfConnectionsBeyondTheOpenFilesLimitLeavesTheSocketListening) {
    auto program = Start({}, 48);
    const std::string socket = run + "/Mx0909231010";
    CommandClient first;
    ASSERT_TRUE(PumpUntil([&] { return first.Connect(socket); }));
    EXPECT_EQ(first.Request(0x77, nullptr, 0, 10000), 0u);
    std::vector<int> burst;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            continue;
        }
        // Half a request header: idle and incomplete.
        ::send(fd, "\x77\0", 2, MSG_NOSIGNAL);
        burst.push_back(fd);
    }
    EXPECT_GT(burst.size(), 100u);
    // The program meets its limit while the burst waits (it serves the connections it can).
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= later; });
    struct stat st {};
    EXPECT_EQ(::stat(socket.c_str(), &st), 0);
    for (int fd : burst) ::close(fd);
    EXPECT_EQ(program->state(), QProcess::Running);
    CommandClient after;
    ASSERT_TRUE(after.Connect(socket));
    EXPECT_EQ(after.Request(0x77, nullptr, 0, 10000), 0u) << after.Error();
    EXPECT_EQ(::stat(socket.c_str(), &st), 0);
    program->terminate();
    EXPECT_TRUE(Finished(*program));
}

// The end of a session while a question is up and the window is minimised: the program ends in
// time, in order.
TEST_F(ProcessTest, SigtermWithAQuestionUpEndsTheProgram) {
    std::ofstream(dir / "empty.mp3").close();
    auto program = Start({QStringLiteral("empty.mp3")});
    CommandClient client;
    ASSERT_TRUE(PumpUntil([&] { return client.Connect(run + "/Mx0909231010"); }));
    // The queued start comes one second after the window; the question follows at once.
    const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= shown; });
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    ASSERT_TRUE(Finished(*program));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
}

}  // namespace
