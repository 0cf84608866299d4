#pragma once
// A virtual player served as parport0 through FUSE inside the test process, with its /proc
// description, for tests and benchmarks that run the real ppdev driver through the kernel. Every
// mount lies in the rig's own temporary folder and is taken down before that folder goes, even
// after a failure or a server that died.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/testing/TempDir.h"
#include "memview/link/drivers/VirtualPortDriver.h"
#include "tools/portserve/PortServer.h"
#include "tools/portserve/PpdevPortModel.h"

namespace zanto::testkit {

// Takes down whatever is mounted at the path (a stale mount of a killed server included).
inline void ForceUnmount(const std::string& path) {
    if (::umount2(path.c_str(), MNT_DETACH) == 0) return;
    const std::string command = "fusermount3 -u -z '" + path + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        // Nothing was mounted there.
    }
}

class ServedPortRig {
public:
    explicit ServedPortRig(std::vector<uint8_t> internal = {0xE6},
                           std::optional<std::vector<uint8_t>> card = std::nullopt) {
        std::filesystem::create_directories(MountPoint());
        std::filesystem::create_directories(ProcDir());
        VirtualPlayer::Create(PlayerDir(), internal, card, &createError_);
    }
    ~ServedPortRig() {
        Stop();
        ForceUnmount(MountPoint());
    }

    // Opens the player (reading its faults file) and serves it; false with the reason when FUSE
    // cannot be mounted here.
    bool Start(std::string* why) {
        Stop();
        driver_ = std::make_unique<VirtualPortDriver>(PlayerDir());
        if (!driver_->PlayerOpen()) {
            if (why) *why = driver_->Player().OpenError() + createError_;
            return false;
        }
        port_ = std::make_unique<PpdevPortModel>(driver_->Player());
        server_ = std::make_unique<PortServer>(*port_, 0);
        if (!server_->Mount(MountPoint(), why)) {
            Stop();
            return false;
        }
        DescribePort(ProcDir(), 0, UsualPortBase(0), port_->Modes(), why);
        server_->Start();
        return true;
    }
    // Stops serving and unmounts; the player's memories stay in their files.
    void Stop() {
        server_.reset();
        port_.reset();
        driver_.reset();
    }

    std::string PlayerDir() const { return dir / "player"; }
    std::string MountPoint() const { return dir / "mnt"; }
    std::string ProcDir() const { return dir / "proc"; }
    std::string DevicePath() const { return MountPoint() + "/parport0"; }
    // The environment that points kp50 and zantodesk at the served port.
    std::string Environment() const {
        return "ZANTO_PPDEV_DIR='" + MountPoint() + "' ZANTO_PARPORT_PROC='" + ProcDir() + "'";
    }

    PpdevPortModel& Port() { return *port_; }
    VirtualPlayer& Player() { return driver_->Player(); }

    TempDir dir;

private:
    std::string createError_;
    std::unique_ptr<VirtualPortDriver> driver_;
    std::unique_ptr<PpdevPortModel> port_;
    std::unique_ptr<PortServer> server_;
};

}  // namespace zanto::testkit
