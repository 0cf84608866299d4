#include "memview/link/port/PortDriver.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/Settings.h"

#include "memview/link/port/DeviceClock.h"
#include "memview/link/port/PpdevPortDriver.h"
#include "memview/link/port/VirtualPortDriver.h"


namespace zanto {

bool PortDriver::ListPorts(std::array<PortRecord, 4>& slots) {
    slots = {};
    if (!BeginList()) return false;
    static const char* const kNames[4] = {"LPT1", "LPT2", "LPT3", "LPT4"};
    PortRecord record;
    while (NextPort(record)) {
        for (size_t i = 0; i < 4; ++i) {
            if (record.name == kNames[i]) {
                slots[i] = record;
                break;
            }
        }
        record = PortRecord{};
    }
    return true;
}

void PortDriver::AccessRegisters(RegisterAccess* accesses, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        RegisterAccess& a = accesses[i];
        if (a.read)
            a.value = ReadRegister(a.address);
        else
            WriteRegister(a.address, a.value);
    }
}

uint16_t PortDriver::AcquireCount() const {
    std::lock_guard lock(countMutex_);
    return acquireCount_;
}

bool PortDriver::Acquire(const std::string& name) {
    std::lock_guard lock(countMutex_);
    if (acquireCount_ > 0) {
        ++acquireCount_;
        return true;
    }
    if (Claim(name)) ++acquireCount_;
    return acquireCount_ > 0;
}

bool PortDriver::Release() {
    std::lock_guard lock(countMutex_);
    if (acquireCount_ >= 2) {
        --acquireCount_;
        return true;
    }
    if (acquireCount_ == 1 && Unclaim()) --acquireCount_;
    return acquireCount_ == 0;
}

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
