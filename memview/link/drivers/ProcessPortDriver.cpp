#include "memview/link/drivers/ProcessPortDriver.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "common/Settings.h"
#include "memview/link/drivers/VirtualPortDriver.h"
#include "memview/link/port/DeviceClock.h"
#include "memview/link/port/PpdevPortDriver.h"

namespace zanto {

namespace {

std::mutex& DriverMutex() {
    static std::mutex m;
    return m;
}

struct Drivers {
    std::shared_ptr<PortDriver> installed;
    std::shared_ptr<PortDriver> hardware;
    std::shared_ptr<PortDriver> chosen;  // the virtual player the settings name
    std::string chosenFolder;
    // Drivers that were replaced stay alive: open devices keep a reference to theirs.
    std::vector<std::shared_ptr<PortDriver>> retired;
};

Drivers& TheDrivers() {
    static Drivers drivers;
    return drivers;
}

PortDriver& Hardware(Drivers& d) {
    if (d.installed) return *d.installed;
    if (!d.hardware) {
        // A virtual player runs on the devices' clock, so its pacing and their pauses agree.
        const char* dir = std::getenv("ZANTO_VIRTUAL_PLAYER");
        if (dir && *dir)
            d.hardware = std::make_shared<VirtualPortDriver>(dir, ProcessDeviceClock());
        else
            d.hardware = std::make_shared<PpdevPortDriver>();
    }
    return *d.hardware;
}

}  // namespace

PortDriver& HardwarePortDriver() {
    std::lock_guard lock(DriverMutex());
    return Hardware(TheDrivers());
}

PortDriver& ProcessPortDriver() {
    std::lock_guard lock(DriverMutex());
    Drivers& d = TheDrivers();
    const char* env = std::getenv("ZANTO_VIRTUAL_PLAYER");
    if (d.installed || (env && *env)) return Hardware(d);
    // Read at every use, so a choice made in the Options dialog holds from the next link on.
    const std::string folder = settings::ReadVirtualPlayer();
    if (folder.empty()) return Hardware(d);
    if (!d.chosen || d.chosenFolder != folder) {
        if (d.chosen) d.retired.push_back(d.chosen);
        d.chosen = std::make_shared<VirtualPortDriver>(folder, ProcessDeviceClock());
        d.chosenFolder = folder;
    }
    return *d.chosen;
}

void InstallPortDriver(std::shared_ptr<PortDriver> driver) {
    std::lock_guard lock(DriverMutex());
    // As before the settings choice existed: the automatic driver is chosen afresh afterwards.
    TheDrivers().hardware.reset();
    TheDrivers().installed = std::move(driver);
}

}  // namespace zanto
