// kp50 put, get and cp against a virtual player kept in a test folder, with a loopback web server
// for addresses, Ctrl-C through a real signal and the progress bar through a pseudo-terminal.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/testing/TempDir.h"
#include "common/testing/ToolRun.h"
#include "memview/link/tests/transfer/LoopbackHttpServer.h"
#include "memview/link/tests/transfer/TransferTestKit.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

class Kp50TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
        std::string error;
        ASSERT_TRUE(VirtualPlayer::Create(player_.Path(), {0xE6}, std::vector<uint8_t>{0xE6},
                                          &error))
            << error;
        for (MemoryType type : {MemoryType::Internal, MemoryType::Card}) {
            auto d = Device(type);
            ASSERT_TRUE(d.device->InitializeQuick()) << DeviceErrorName(d.device->LastError());
        }
    }

    struct Bound {
        std::shared_ptr<VirtualPlayer> player;
        std::unique_ptr<VirtualPortDriver> driver;
        std::unique_ptr<MemoryDevice> device;
    };
    Bound Device(MemoryType type) {
        Bound b;
        b.player = std::make_shared<VirtualPlayer>(player_.Path(), clock_);
        b.driver = std::make_unique<VirtualPortDriver>(b.player);
        b.device = std::make_unique<MemoryDevice>(*b.driver, clock_);
        b.device->Link().SetPort(kVirtualPortBase);
        b.device->Link().SetMemoryType(type);
        return b;
    }
    std::vector<std::string> Names(MemoryType type = MemoryType::Internal) {
        auto d = Device(type);
        std::vector<std::string> names;
        if (!d.device->Refresh()) return {"<unreadable>"};
        for (int i = 0; i < d.device->PlayCount(); ++i) names.push_back(d.device->Entry(i)->name);
        return names;
    }
    std::string Command(const std::string& args) const {
        return std::string(KP50_PATH) + " --virtual-player '" + player_.Path() + "' " + args;
    }
    ToolRun Kp50(const std::string& args) {
        return RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' " + args);
    }
    std::string File(const std::string& name, const Bytes& bytes) {
        std::string path = work_ / name;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    FakeClock clock_;
    TempDir player_;
    TempDir work_;
};

TEST_F(Kp50TransferTest, PutAddsWhatTheWindowWouldAndDownloadsIt) {
    const Bytes a = Mp3Bytes(100000, 1), b = Mp3Bytes(40000, 2);
    std::string aPath = File("a.mp3", a), bPath = File("b.mp3", b),
                text = File("notes.txt", PlainBytes(3000, 1));
    ToolRun put = Kp50("put " + aPath + " " + text + " " + (work_ / "missing.mp3") + " " + bPath);
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_NE(put.out.find(" 1. a.mp3 (100000 bytes)\n"), std::string::npos) << put.out;
    EXPECT_NE(put.out.find(" 2. b.mp3 (40000 bytes)\n"), std::string::npos) << put.out;
    EXPECT_NE(put.err.find("notes.txt: skipped, not MPEG audio"), std::string::npos) << put.err;
    EXPECT_NE(put.err.find("missing.mp3: skipped, no such file"), std::string::npos) << put.err;
    EXPECT_EQ(put.err.find('\r'), std::string::npos) << "no progress bar without a terminal";
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mp3", "b.mp3"}));

    // --at puts the new file before row 2; a name already listed is skipped (no terminal: No).
    std::string c = File("c.mp3", Mp3Bytes(50000, 3));
    ToolRun at = Kp50("put --json --at 2 " + c + " " + aPath);
    EXPECT_EQ(at.status, 0) << at.err;
    EXPECT_EQ(at.out, "{\"stored\":[{\"number\":2,\"name\":\"c.mp3\",\"size\":50000}],"
                      "\"skipped\":[{\"item\":\"" + aPath + "\",\"reason\":\"already listed\"}],"
                      "\"error\":null}\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mp3", "c.mp3", "b.mp3"}));
    // --yes answers the name check: the file is replaced.
    EXPECT_EQ(Kp50("put --yes " + bPath).status, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mp3", "c.mp3", "b.mp3"}));

    EXPECT_EQ(Kp50("put").status, 2);
    EXPECT_EQ(Kp50("put --at 0 " + aPath).status, 2);
}

TEST_F(Kp50TransferTest, GetCopiesIntoAFolderWithoutOverwriting) {
    const Bytes a = Mp3Bytes(70000, 4);
    ASSERT_EQ(Kp50("put " + File("song.mp3", a)).status, 0);
    std::string out = work_ / "dest";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(WriteFile(out + "/song.mp3", Bytes{9}));
    ToolRun get = Kp50("get 1 --to " + out + " --json");
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "{\"written\":[{\"number\":1,\"path\":\"" + out +
                           "/song(1).mp3\"}],\"error\":null}\n");
    EXPECT_EQ(ReadAll(out + "/song(1).mp3"), a);
    EXPECT_EQ(ReadAll(out + "/song.mp3"), Bytes{9});

    EXPECT_EQ(Kp50("get 1").status, 2);
    EXPECT_EQ(Kp50("get 7 --to " + out).status, 1);
    EXPECT_EQ(Kp50("get 1 --to " + out + "/nope").status, 1);
}

TEST_F(Kp50TransferTest, CpCopiesBetweenTheMemories) {
    const Bytes a = Mp3Bytes(90000, 5);
    ASSERT_EQ(Kp50("put " + File("a.mp3", a)).status, 0);
    ToolRun cp = Kp50("cp --to-card 1 --json");
    EXPECT_EQ(cp.status, 0) << cp.err;
    EXPECT_EQ(cp.out, "{\"stored\":[{\"number\":1,\"name\":\"a.mp3\"}],\"skipped\":[],\"error\":null}\n");
    EXPECT_EQ(Names(MemoryType::Card), std::vector<std::string>{"a.mp3"});
    std::string out = work_ / "back";
    std::filesystem::create_directories(out);
    ASSERT_EQ(Kp50("--card get 1 --to " + out).status, 0);
    EXPECT_EQ(ReadAll(out + "/a.mp3"), a);

    // And back, after removing it from the internal memory.
    ASSERT_EQ(Kp50("rm 1").status, 0);
    EXPECT_EQ(Kp50("cp --from-card 1").status, 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(Kp50("cp 1").status, 2);
}

// Ctrl-C while a web download stalls: the batch stops through the cancel event, the exit status
// says cancelled and the player lists exactly the file completed before.
TEST_F(Kp50TransferTest, InterruptCancelsCleanly) {
    LoopbackHttpServer server([](const HttpRequestSeen&) {
        return HttpAnswer::Body(std::string(200000, 'x')).Stall(50000);
    });
    std::string first = File("first.mp3", Mp3Bytes(40000, 6));
    std::string cmd = Command("put " + first + " http://" + server.HostPort() + "/slow.mp3");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_TRUE(server.WaitForRequests(1));
    kill(pid, SIGINT);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st)) << "ended by the signal instead of cancelling";
    EXPECT_EQ(WEXITSTATUS(st), 3);
    EXPECT_EQ(Names(), std::vector<std::string>{"first.mp3"});
}

TEST_F(Kp50TransferTest, ProgressBarOnATerminal) {
    std::string a = File("a.mp3", Mp3Bytes(200000, 7));
    std::string cmd = Command("put " + a);
    int master = -1;
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 24;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    char buf[4096];
    while (true) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, size_t(n));
    }
    int st = 0;
    waitpid(pid, &st, 0);
    close(master);
    EXPECT_EQ(WEXITSTATUS(st), 0) << seen;
    EXPECT_NE(seen.find("\ra.mp3 ["), std::string::npos) << seen;
    EXPECT_NE(seen.find("(1/1) 100%"), std::string::npos) << seen;
    EXPECT_NE(seen.find("/s "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" 1. a.mp3 (200000 bytes)"), std::string::npos) << seen;
}

// Reads from a pseudo-terminal until text appears or it closes; what was read.
std::string ReadUntil(int master, const std::string& text) {
    std::string seen;
    char buf[4096];
    while (text.empty() || seen.find(text) == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, size_t(n));
    }
    return seen;
}

// A put that waits on its question holds the player: a second program's put is turned away as
// port busy instead of storing files that the first one's write would then drop.
TEST_F(Kp50TransferTest, APutWaitingOnAQuestionKeepsOtherProgramsOff) {
    const std::string b = File("b.mp3", Mp3Bytes(40000, 8));
    ASSERT_EQ(Kp50("put " + b).status, 0);
    const std::string c1 = File("c1.mp3", Mp3Bytes(40000, 9)), c2 = File("c2.mp3", Mp3Bytes(40000, 10));

    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("ZANTO_VIRTUAL_CLOCK", "1", 1);
        execl("/bin/sh", "sh", "-c", ("exec " + Command("put " + b)).c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string asked = ReadUntil(master, "[y/N]");
    ASSERT_NE(asked.find("Overwrite it?"), std::string::npos) << asked;

    ToolRun second = RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' put " + c1 +
                             " " + c2, "", "ZANTO_VIRTUAL_CLOCK=1");
    EXPECT_EQ(second.status, 10 + int(DeviceError::PortBusy)) << second.out << second.err;

    ASSERT_EQ(write(master, "y\n", 2), 2);
    const std::string rest = ReadUntil(master, "");
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    close(master);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << rest;
    EXPECT_NE(rest.find("b.mp3 (40000 bytes)"), std::string::npos) << rest;

    // Whatever either program reported stored is there.
    std::vector<std::string> expected = {"b.mp3"};
    if (second.status == 0) expected = {"c1.mp3", "c2.mp3", "b.mp3"};
    EXPECT_EQ(Names(), expected);
}

// kill -9 at twenty moments of a get (the virtual player kills the process after a chosen count
// of register operations): the real name only ever holds the whole file.
TEST_F(Kp50TransferTest, AKilledGetLeavesNoFileUnderTheRealName) {
    const Bytes song = Mp3Bytes(145030, 11);
    ASSERT_EQ(Kp50("put " + File("song.mp3", song)).status, 0);
    int killed = 0, finished = 0;
    for (int moment = 1; moment <= 20; ++moment) {
        SCOPED_TRACE(moment);
        const std::string out = work_ / ("out" + std::to_string(moment));
        std::filesystem::create_directories(out);
        std::ofstream(player_ / "faults") << "kill-after " << moment * 65000 << "\n";
        ToolRun get = RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' get 1 --to " +
                              out, "", "ZANTO_VIRTUAL_CLOCK=1");
        std::filesystem::remove(player_ / "faults");
        const bool exists = std::filesystem::exists(out + "/song.mp3");
        if (get.status == 0) {
            ++finished;
            EXPECT_EQ(ReadAll(out + "/song.mp3"), song);
        } else {
            ++killed;
            EXPECT_FALSE(exists) << "a killed get left a file under the real name";
        }
    }
    std::printf("kill -9 during get: %d killed, %d finished, 0 files under the real name\n",
                killed, finished);
    EXPECT_GT(killed, 15);
}

// A file that cannot be written to the end (here the file-size limit stands in for a full
// disk) is reported with its name and the cause.
TEST_F(Kp50TransferTest, AFailedWriteNamesTheFileAndTheCause) {
    ASSERT_EQ(Kp50("put " + File("song.mp3", Mp3Bytes(145030, 12))).status, 0);
    const std::string out = work_ / "small";
    std::filesystem::create_directories(out);
    ToolRun get = RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' get 1 --to " + out,
                          "", "trap '' XFSZ; ulimit -f 64; ZANTO_VIRTUAL_CLOCK=1");
    EXPECT_EQ(get.status, 10 + int(DeviceError::FileWrite)) << get.err;
    EXPECT_NE(get.err.find("File write error."), std::string::npos) << get.err;
    EXPECT_NE(get.err.find(out + "/song.mp3: " + std::strerror(EFBIG)), std::string::npos)
        << get.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/song.mp3"));
}

// Web addresses that fail are reported the same way whether the question to go on is answered
// (--yes) or not: "Cannot open or read file" and the exit status of a read error.
TEST_F(Kp50TransferTest, FailingWebAddressesFailTheSameWithAndWithoutYes) {
    struct Case {
        const char* what;
        HttpAnswer answer;
    };
    // (A status other than 200 is an empty file, not a failure: "not stored" both ways.)
    const std::vector<Case> cases = {
        {"truncated body", HttpAnswer::Body(std::string(100000, 'x')).Drop(20000)},
        {"redirect loop", HttpAnswer::Body("").Status(302, "Found").Header("Location", "/loop.mp3")},
        {"broken chunks", HttpAnswer::Body("zz\r\nnot a chunk\r\n").NoLength().Header(
                              "Transfer-Encoding", "chunked")},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&](const HttpRequestSeen&) { return c.answer; });
        for (const char* yes : {"", "--yes "}) {
            SCOPED_TRACE(std::string(c.what) + " " + yes);
            ToolRun put = RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' put " +
                                  yes + "http://" + server.HostPort() + "/loop.mp3", "",
                                  "ZANTO_VIRTUAL_CLOCK=1");
            EXPECT_EQ(put.status, 10 + int(DeviceError::FileRead)) << put.out << put.err;
            EXPECT_NE(put.err.find("Cannot open or read file"), std::string::npos) << put.err;
            EXPECT_EQ(put.out.find("not stored"), std::string::npos) << put.out;
        }
    }
    EXPECT_TRUE(Names().empty());
}

// A server that takes the connection and then says nothing, before its answer or part-way
// through the body, is given up after the stall limit on the injected clock and reported as an
// unreadable file, with --yes as without.
TEST_F(Kp50TransferTest, AStalledServerFailsTheSameWithAndWithoutYes) {
    // Listening without ever accepting: the kernel completes the connection, nobody answers.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    LoopbackHttpServer partWay([](const HttpRequestSeen&) {
        return HttpAnswer::Body(std::string(100000, 'x')).Stall(1000);
    });
    const std::string addresses[] = {
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/silent.mp3",
        "http://" + partWay.HostPort() + "/part.mp3",
    };
    for (const std::string& url : addresses) {
        for (const char* yes : {"", "--yes "}) {
            SCOPED_TRACE(url + " " + yes);
            // The time-out only turns a hang into a failure.
            ToolRun put = RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' put " + yes + url,
                                  "", "ZANTO_VIRTUAL_CLOCK=1 timeout -s KILL 120");
            EXPECT_EQ(put.status, 10 + int(DeviceError::FileRead)) << put.out << put.err;
            EXPECT_NE(put.err.find("Cannot open or read file"), std::string::npos) << put.err;
            EXPECT_EQ(put.out.find("not stored"), std::string::npos) << put.out;
        }
    }
    partWay.ReleaseStall();
    close(silent);
    EXPECT_TRUE(Names().empty());
}

}  // namespace
