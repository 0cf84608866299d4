// kp50 virtual serve-port DIR MOUNTPOINT [--port N] [--proc DIR]: serves the virtual player kept in
// DIR as the ppdev device MOUNTPOINT/parportN until SIGINT or SIGTERM, so that kp50 and zantodesk
// (ZANTO_PPDEV_DIR=MOUNTPOINT, ZANTO_PARPORT_PROC=DIR) run their real port driver on it.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "memview/link/port/DeviceClock.h"
#include "memview/link/drivers/VirtualPortDriver.h"
#include "tools/kp50/Command.h"
#include "tools/kp50/ServePort.h"
#include "tools/portserve/PortServer.h"
#include "tools/portserve/PpdevPortModel.h"

namespace kp50 {

using namespace zanto;

namespace {

int Usage(const std::string& why) {
    Fail("virtual", why + " (usage: kp50 virtual " + kServePortUsage + ")");
    return 2;
}

}  // namespace

int RunServePort(const std::vector<std::string>& args) {
    std::vector<std::string> folders;
    int index = 0;
    std::string procDir;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--port" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '3')
                return Usage("--port takes 0..3 (parport0..parport3)");
            index = value[0] - '0';
        } else if (a == "--proc" && i + 1 < args.size()) {
            procDir = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown or incomplete option " + a);
        } else {
            folders.push_back(a);
        }
    }
    if (folders.size() != 2) return Usage("expected the player's folder and a mount point");
    const std::string& playerDir = folders[0];
    const std::string& mountPoint = folders[1];

    VirtualPortDriver driver(playerDir, ProcessDeviceClock());
    if (!driver.PlayerOpen()) {
        Fail("virtual", playerDir + ": " + driver.Player().OpenError());
        return 1;
    }
    // The player is held for the whole run, so no program drives it directly meanwhile.
    if (!driver.Acquire("LPT1")) {
        Fail("virtual", playerDir + ": the virtual player is in use by another program");
        return 1;
    }
    PpdevPortModel port(driver.Player());
    if (!procDir.empty()) {
        std::string error;
        if (!DescribePort(procDir, index, UsualPortBase(index), port.Modes(), &error)) {
            Fail("virtual", error);
            return 1;
        }
    }
    // SIGINT and SIGTERM end the serving in order: they arrive as readable data, not handlers.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    const int signals = ::signalfd(-1, &stop, SFD_CLOEXEC);

    PortServer server(port, index);
    std::string error;
    if (signals < 0 || !server.Mount(mountPoint, &error)) {
        Fail("virtual", error.empty() ? "cannot wait for signals" : error);
        return 1;
    }
    std::printf("serving the virtual player in %s as %s (LPT%d); Ctrl-C ends\n", playerDir.c_str(),
                server.DevicePath().c_str(), index + 1);
    std::fflush(stdout);
    server.Serve(signals);
    server.Unmount();
    ::close(signals);
    driver.Release();
    return 0;
}

}  // namespace kp50
