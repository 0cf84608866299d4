#include "memview/link/port/PortDriver.h"

#include <mutex>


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

std::string PortDriver::SlotNameOf(uint16_t base) {
    std::array<PortRecord, 4> slots;
    ListPorts(slots);
    for (const auto& slot : slots)
        if (slot.base != 0 && slot.base == base) return slot.name;
    return {};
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

}  // namespace zanto
