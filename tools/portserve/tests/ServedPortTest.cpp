// kp50 and zantodesk on the real ppdev driver, through the kernel: the virtual player served as
// parport0 through FUSE. Skipped where FUSE cannot be mounted.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/testing/WaitFor.h"
#include "memview/link/device/MemoryDevice.h"
#include "memview/link/device/FindMxDevice.h"
#include "memview/link/port/PpdevPortDriver.h"
#include "memview/link/tests/transfer/TransferTestKit.h"
#include "common/testing/ToolRun.h"
#include "tools/portserve/testing/ServedPortRig.h"

// posix_spawn is given the test's own environment through this, so the shell sees the same
// variables as the test.
extern char** environ;

using namespace zanto;
using namespace zanto::testkit;

namespace {

// This is the value that FindMxDevice and kp50's port listing are expected to report for the
// served port.
constexpr PortValue kServedPort = 0x10378;  // an ECP port at 0x378

// A program started through the shell, running beside the test.
class Background {
public:
    explicit Background(const std::string& command) {
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        // When the spawn fails the pid stays -1, so Wait returns -1 at once and the destructor
        // does nothing.
        if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
    }
    // Kills and reaps a program the test did not wait for, so no process outlives its test.
    ~Background() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    pid_t Pid() const { return pid_; }
    // The exit status, or -1 when it did not end within the limit (then it is killed: a hang).
    int Wait(std::chrono::seconds limit = std::chrono::seconds(600)) {
        // After a failed spawn or an earlier Wait, this returns the status already stored.
        if (pid_ <= 0) return status_;
        int st = 0;
        // Polls with WNOHANG until the child has ended or the limit is spent, so a hung program
        // cannot stall the test forever.
        const bool ended = WaitFor([&] { return ::waitpid(pid_, &st, WNOHANG) == pid_; }, limit);
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
        }
        pid_ = -1;
        // A child that ended on a signal also counts as -1, like one that timed out.
        status_ = ended && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Requests the server process has read from the kernel so far (one read a request).
uint64_t RequestsRead(pid_t server) {
    // Reads the syscr line of Linux's per-process io file, which counts read system calls. It
    // returns 0 when the process is gone or the file cannot be read.
    std::ifstream io("/proc/" + std::to_string(server) + "/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return 0;
}

bool Mounted(const std::string& path) {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line))
        if (line.find(" " + path + " ") != std::string::npos) return true;
    return false;
}

// The real driver and a device on the served port, as a program's link has them.
struct Linked {
    // The driver is pointed at the rig's /proc description and its FUSE folder. The device is
    // built from the clock and the driver, so their declaration order above must not change.
    explicit Linked(const ServedPortRig& rig) : driver(rig.ProcDir(), rig.MountPoint()) {
        device.Link().SetPort(kServedPort);
    }
    FakeClock clock;
    PpdevPortDriver driver;
    MemoryDevice device{driver, clock};
};

class ServedPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Initialized beside the kernel: a first initialization scans every block, which through
        // the kernel would take minutes and test nothing more.
        {
            // This block ends the direct link before the rig opens the same player folder to serve
            // it.
            FakeClock clock;
            VirtualPortDriver direct(rig_.PlayerDir(), clock);
            MemoryDevice device(direct, clock);
            device.Link().SetPort(kVirtualPortBase);
            ASSERT_TRUE(device.InitializeQuick()) << DeviceErrorName(device.LastError());
        }
        std::string why;
        // When Start fails the test is skipped rather than failed, and the work folder is not
        // created.
        if (!rig_.Start(&why))
            GTEST_SKIP() << "FUSE cannot be mounted here, so the served port is not tested: " << why;
        std::filesystem::create_directories(work_);
    }

    // Every client started by these tests runs on the virtual clock.
    std::string Environment() const { return rig_.Environment() + " ZANTO_VIRTUAL_CLOCK=1"; }
    ToolRun Kp50(const std::string& args) { return RunKp50(work_, args, "", Environment()); }
    // This is the command line for Background, which runs it through the shell.
    std::string Kp50Command(const std::string& args) const {
        return Environment() + " " + KP50_PATH + " " + args;
    }
    std::string File(const std::string& name, const Bytes& bytes) {
        const std::string path = work_ + "/" + name;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // The names kp50 ls lists.
    std::vector<std::string> Names() {
        ToolRun ls = Kp50("ls");
        EXPECT_EQ(ls.status, 0) << ls.err;
        std::vector<std::string> names;
        std::istringstream rows(ls.out);
        std::string row;
        while (std::getline(rows, row)) names.push_back(row.substr(row.find_last_of(' ') + 1));
        return names;
    }
    // The names the player holds, read beside the kernel (no client may be on the port).
    std::vector<std::string> PlayerNames() {
        FakeClock clock;
        // The no-op deleter lets this driver share the rig's player without deleting it when the
        // driver goes away.
        VirtualPortDriver direct(std::shared_ptr<VirtualPlayer>(&rig_.Player(), [](VirtualPlayer*) {}));
        MemoryDevice device(direct, clock);
        device.Link().SetPort(kVirtualPortBase);
        // An error is returned as a single name, so a failing comparison prints its reason.
        if (!device.Refresh()) return {"<unreadable: " + std::string(DeviceErrorName(device.LastError())) + ">"};
        std::vector<std::string> names;
        for (int i = 0; i < device.PlayCount(); ++i) names.push_back(device.Entry(i)->name);
        return names;
    }

    ServedPortRig rig_;
    // This is built from rig_.dir, so rig_ must stay declared before it.
    std::string work_ = rig_.dir / "work";
};

TEST_F(ServedPortTest, APutGetRoundTripRunsOnTheRealDriver) {
    PpdevPortDriver driver(rig_.ProcDir(), rig_.MountPoint());
    std::array<uint32_t, 4> slots{};
    // The search must report the served port and nothing in the other three slots.
    EXPECT_EQ(FindMxDevice(slots.data(), driver), kServedPort);
    EXPECT_EQ(slots, (std::array<uint32_t, 4>{kServedPort, 0, 0, 0}));
    ToolRun ports = Kp50("ports");
    EXPECT_NE(ports.out.find("LPT1  0x00010378  ECP port at 0x378, the player answers"),
              std::string::npos) << ports.out << ports.err;

    ToolRun info = Kp50("info");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("chips:          0xE6"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("format state:   0"), std::string::npos) << info.out;
    ToolRun init = Kp50("init --yes");
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.out, "quick initialize\n");
    const Bytes a = Mp3Bytes(40000, 1), b = Mp3Bytes(20000, 2);
    ToolRun put = Kp50("put " + File("a.mp3", a) + " " + File("b.mp3", b));
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_NE(put.out.find(" 2. b.mp3 (20000 bytes)"), std::string::npos) << put.out;
    // ls must list the files in the order they were put.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mp3", "b.mp3"}));

    const std::string back = work_ + "/back";
    std::filesystem::create_directories(back);
    ToolRun get = Kp50("get 1 2 --to " + back);
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(ReadAll(back + "/a.mp3"), a);
    EXPECT_EQ(ReadAll(back + "/b.mp3"), b);
    ToolRun rm = Kp50("rm 1");
    EXPECT_EQ(rm.status, 0) << rm.err;
    EXPECT_EQ(PlayerNames(), std::vector<std::string>{"b.mp3"});
    // After each kp50 command has ended, no handle keeps exclusive use of the port.
    EXPECT_FALSE(rig_.Port().HeldExclusively());
}

TEST_F(ServedPortTest, PpdevsAnswersComeThroughTheKernelUnchanged) {
    const int a = ::open(rig_.DevicePath().c_str(), O_RDWR | O_CLOEXEC);
    const int b = ::open(rig_.DevicePath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The errno from ioctl is returned as the answer, so the kernel's answers can be compared with
    // ppdev's own.
    auto answer = [](int fd, unsigned long request, void* arg = nullptr) {
        return ::ioctl(fd, request, arg) == 0 ? 0 : errno;
    };
    unsigned char status = 0;
    // Before any claim a register read is refused, just as in the model's tests.
    EXPECT_EQ(answer(a, PPRSTATUS, &status), EINVAL);
    EXPECT_EQ(answer(a, PPEXCL), 0);
    EXPECT_EQ(answer(a, PPCLAIM), 0);
    EXPECT_EQ(answer(b, PPCLAIM), EBUSY);
    EXPECT_EQ(answer(a, PPRSTATUS, &status), 0);
    EXPECT_EQ(status & 0x08, 0x08) << "the player is ready";
    int mode = IEEE1284_MODE_ECP;
    EXPECT_EQ(answer(a, PPSETMODE, &mode), 0);
    mode = 0;
    EXPECT_EQ(answer(a, PPGETMODE, &mode), 0);
    EXPECT_EQ(mode, IEEE1284_MODE_ECP);
    EXPECT_EQ(answer(a, PPNEGOT, &mode), ENOTTY);
    ::close(a);
    // Closing 'a' also ended its claim and its exclusive use, so 'b' can now claim.
    EXPECT_EQ(answer(b, PPCLAIM), 0) << "closing gave the port back";
    ::close(b);
}

TEST_F(ServedPortTest, OneIoctlPerRegisterAccessAndThePortModeComesBack) {
    // The port is put in ECP mode first, so the test can show that linking switches it to
    // compatibility mode and closing the link restores ECP.
    rig_.Port().SetMode(IEEE1284_MODE_ECP);
    Linked link(rig_);
    PpdevPortDriver& driver = link.driver;
    MemoryDevice& device = link.device;
    ASSERT_TRUE(device.OpenLink()) << DeviceErrorName(device.LastError());
    ASSERT_TRUE(device.Flash().IdentifyChips());
    EXPECT_TRUE(rig_.Port().HeldExclusively());
    EXPECT_EQ(rig_.Port().Mode(), IEEE1284_MODE_COMPAT);

    std::vector<uint8_t> data(kBlockSize), read(kBlockSize);
    // The pattern changes with every byte and also at each 512-byte step: byte 513 is 513*7 + 1 =
    // 3592, stored as 0x08. A read from the wrong offset therefore fails the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    struct Transfer {
        const char* what;
        std::function<bool()> run;
    };
    const Transfer transfers[] = {
        {"block written", [&] { return device.Flash().WriteBlock(3, data.data(), kNoNeighbour, kNoNeighbour); }},
        {"block read", [&] { return device.Flash().ReadBlock(3, read.data(), true); }},
    };
    // For each transfer the player's register operations, the driver's ioctls and the requests the
    // port served must all grow by the same amount.
    for (const Transfer& t : transfers) {
        VirtualPlayer& player = rig_.Player();
        const uint64_t ops = player.RegisterReads() + player.RegisterWrites();
        const uint64_t ioctls = driver.IoctlCount();
        const uint64_t served = rig_.Port().Requests();
        ASSERT_TRUE(t.run()) << t.what << ": " << DeviceErrorName(device.LastError());
        const uint64_t protocol = player.RegisterReads() + player.RegisterWrites() - ops;
        EXPECT_EQ(driver.IoctlCount() - ioctls, protocol) << t.what;
        EXPECT_EQ(rig_.Port().Requests() - served, protocol) << t.what;
    }
    EXPECT_EQ(read, data);
    device.CloseLink();
    EXPECT_EQ(rig_.Port().Mode(), IEEE1284_MODE_ECP);
    // The link made no register access while the port was in ECP mode.
    EXPECT_EQ(rig_.Port().RegisterRequestsOutsideCompat(), 0u);
    EXPECT_FALSE(rig_.Port().HeldExclusively());
}

TEST_F(ServedPortTest, TheDriverLetsGoOfAPortThatStopsAnswering) {
    Linked link(rig_);
    PpdevPortDriver& driver = link.driver;
    MemoryDevice& device = link.device;
    ASSERT_TRUE(device.OpenLink()) << DeviceErrorName(device.LastError());
    ASSERT_TRUE(device.Flash().IdentifyChips());
    // Only the server is stopped; the driver keeps its claimed descriptor open.
    rig_.Stop();  // the server goes, the claimed descriptor stays open

    std::vector<uint8_t> data(kBlockSize, 0x5A);
    EXPECT_FALSE(device.Flash().WriteBlock(2, data.data(), kNoNeighbour, kNoNeighbour));
    EXPECT_EQ(device.LastError(), DeviceError::NotConnected);
    // No request goes to the kernel any more: the port reads as an empty bus.
    const uint64_t ioctls = driver.IoctlCount();
    EXPECT_EQ(driver.ReadRegister(0x379), 0xFF);
    EXPECT_EQ(driver.IoctlCount(), ioctls);
    device.CloseLink();
    // Closing the link releases the claim, even though the port has stopped answering.
    EXPECT_EQ(driver.AcquireCount(), 0);
}

TEST_F(ServedPortTest, APulledCableMidPutEndsAsItDoesOnTheVirtualPlayerAndKeepsTheMemory) {
    ASSERT_EQ(Kp50("put " + File("kept.mp3", Mp3Bytes(30000, 3))).status, 0);
    const std::string big = File("big.mp3", Mp3Bytes(200000, 4));
    // The same player, the same fault, once directly and once through the kernel.
    const std::string direct = work_ + "/direct";
    // The rig is stopped before copying, so the copy is taken while nothing is serving the player.
    rig_.Stop();
    std::filesystem::copy(rig_.PlayerDir(), direct);
    for (const std::string& folder : {direct, rig_.PlayerDir()})
        std::ofstream(folder + "/faults") << "disconnect-after 400000\n";
    std::string why;
    // Start opens the player again, and opening reads the faults file just written.
    ASSERT_TRUE(rig_.Start(&why)) << why;

    ToolRun served = Kp50("--port 0x10378 put " + big);
    ToolRun plain = RunKp50(work_, "--port 0x10378 --virtual-player '" + direct + "' put " + big, "",
                            "ZANTO_VIRTUAL_CLOCK=1");
    EXPECT_NE(served.status, 0);
    // The exit status and the error text must match the run on the direct virtual player exactly.
    EXPECT_EQ(served.status, plain.status);
    EXPECT_EQ(served.err, plain.err);
    EXPECT_NE(served.err.find("Device communication time Out."), std::string::npos) << served.err;

    rig_.Stop();
    std::filesystem::remove(rig_.PlayerDir() + "/faults");
    // The restart without a faults file serves the player as the failed put left it.
    ASSERT_TRUE(rig_.Start(&why)) << why;
    EXPECT_EQ(PlayerNames(), std::vector<std::string>{"kept.mp3"});
}

TEST_F(ServedPortTest, ASecondProgramFindsThePortInUseAndChangesNothing) {
    ASSERT_EQ(Kp50("put " + File("kept.mp3", Mp3Bytes(30000, 5))).status, 0);
    const std::string big = File("big.mp3", Mp3Bytes(100000, 6));
    // The first program is slowed by the player so the second surely meets it on the port.
    rig_.Player().SetSpeedLimit(20000);
    // exec replaces the shell with the command, so Background's pid is the client's own and the
    // shell leaves no extra process behind.
    Background first("exec env " + Kp50Command("put " + big) + " >" + work_ + "/first.out 2>&1");
    // Waiting for exclusive use ensures the first program really holds the port before the second
    // one tries.
    ASSERT_TRUE(WaitFor([&] { return rig_.Port().HeldExclusively(); }, std::chrono::seconds(120)));
    ToolRun second = Kp50("rm 1");
    // Exit codes are 10 plus the DeviceError value, here PortBusy.
    EXPECT_EQ(second.status, 10 + static_cast<int>(DeviceError::PortBusy));
    EXPECT_NE(second.err.find("Parallel port is currently unavailable."), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("the port is held by another program"), std::string::npos) << second.err;
    EXPECT_EQ(first.Wait(), 0) << Slurp(work_ + "/first.out");
    rig_.Player().SetSpeedLimit(0);
    // The first put completed, and the refused rm 1 removed nothing.
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"kept.mp3", "big.mp3"}));
}

TEST_F(ServedPortTest, APortThatVanishesMidCommandSaysNotConnectedWithoutHanging) {
    // The rig's in-process server is stopped so a separate kp50 process can serve the same folders
    // and be killed with SIGKILL.
    rig_.Stop();
    const std::string serving = work_ + "/serve.out";
    const std::string served = std::string("exec ") + KP50_PATH + " virtual serve-port '" +
                               rig_.PlayerDir() + "' '" + rig_.MountPoint() + "' --proc '" +
                               rig_.ProcDir() + "' >" + serving + " 2>&1";
    auto server = std::make_unique<Background>(served);
    ASSERT_TRUE(WaitFor([&] { return Slurp(serving).find("serving") != std::string::npos; }))
        << Slurp(serving);

    // The server's read count is taken before the put starts, so the wait below counts only the
    // put's requests.
    const uint64_t before = RequestsRead(server->Pid());
    Background put("exec env " + Kp50Command("--port 0x10378 put " + File("big.mp3", Mp3Bytes(250000, 7))) + " >" +
                   work_ + "/put.out 2>" + work_ + "/put.err");
    // Past the directory read, into the file's blocks.
    ASSERT_TRUE(WaitFor([&] { return RequestsRead(server->Pid()) > before + 320000; },
                        std::chrono::seconds(600)));
    ::kill(server->Pid(), SIGKILL);
    // Reaps the killed server; its mount is left for the rig's destructor to take down.
    server.reset();
    // A put that hung would be killed by Wait and show as -1 instead of this code.
    EXPECT_EQ(put.Wait(std::chrono::seconds(300)), 10 + static_cast<int>(DeviceError::NotConnected))
        << "a hang ends as -1";
    EXPECT_NE(Slurp(work_ + "/put.err").find("Device is not connected."), std::string::npos)
        << Slurp(work_ + "/put.err");
    // And the next command says the same at once.
    ToolRun ls = Kp50("--port 0x10378 ls");
    // A new command on the dead mount must fail with the same NotConnected code.
    EXPECT_EQ(ls.status, 10 + static_cast<int>(DeviceError::NotConnected)) << ls.err;
}

TEST_F(ServedPortTest, TheProgramDownloadsThroughTheServedPort) {
    const std::string run = work_ + "/run";
    std::filesystem::create_directories(run);
    // Sets the runtime folder's permissions to owner read, write and execute only, replacing any
    // others.
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    // The offscreen Qt platform and SDL's dummy audio driver let the program run with no display
    // and no sound device.
    const std::string environment = Environment() + " ZANTO_RUNTIME_DIR='" + run +
                                    "' QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy";
    Background desk("exec env " + environment + " " + ZANTODESK_PATH + " >" + work_ + "/desk.out 2>&1");
    const std::string path = File("song.mp3", Mp3Bytes(50000, 8));
    // Until the program listens, zantoctl says it is not running.
    ToolRun control;
    // zantoctl is retried until its error no longer says the program is not running. control keeps
    // the last attempt, which is checked below.
    ASSERT_TRUE(WaitFor([&] {
        const std::string out = work_ + "/ctl.out", err = work_ + "/ctl.err";
        const int st = std::system((environment + " " + ZANTOCTL_PATH + " memory download '" + path +
                                    "' --wait >" + out + " 2>" + err).c_str());
        control = {WIFEXITED(st) ? WEXITSTATUS(st) : -1, Slurp(out), Slurp(err)};
        return control.err.find("is not running") == std::string::npos;
    }, std::chrono::seconds(120)));
    EXPECT_EQ(control.status, 0) << control.err << Slurp(work_ + "/desk.out");
    EXPECT_EQ(control.out, "download done\n");
    ::kill(desk.Pid(), SIGTERM);
    EXPECT_EQ(desk.Wait(), 0) << Slurp(work_ + "/desk.out");
    // The downloaded song is read back from the player, outside the kernel, after the program has
    // exited.
    EXPECT_EQ(PlayerNames(), std::vector<std::string>{"song.mp3"});
}

TEST_F(ServedPortTest, TheServerUnmountsOnSigintAndSigterm) {
    rig_.Stop();
    // For each signal a fresh server is started, signalled, and checked to have unmounted and
    // exited with 0.
    for (int signal : {SIGINT, SIGTERM}) {
        const std::string serving = work_ + "/serve.out";
        std::filesystem::remove(serving);
        Background server(std::string("exec ") + KP50_PATH + " virtual serve-port '" +
                          rig_.PlayerDir() + "' '" + rig_.MountPoint() + "' >" + serving + " 2>&1");
        ASSERT_TRUE(WaitFor([&] { return Slurp(serving).find("serving") != std::string::npos; }))
            << Slurp(serving);
        EXPECT_TRUE(Mounted(rig_.MountPoint()));
        ::kill(server.Pid(), signal);
        EXPECT_EQ(server.Wait(), 0) << signal;
        EXPECT_FALSE(Mounted(rig_.MountPoint())) << signal;
    }
}

}  // namespace
