/*
 * Holds what every port driver shares: listing into four fixed slots and per-access fallbacks for
 * strobed runs. It also keeps one acquire count under countMutex_, so only the first Acquire calls
 * Claim and only the last Release calls Unclaim.
 */
#include "memview/link/port/PortDriver.h"

#include <mutex>


namespace zanto {

bool PortDriver::ListPorts(std::array<PortRecord, 4>& slots) {
    // Cleared first so that a failed listing leaves every slot empty; records named other than
    // LPT1..LPT4 are dropped.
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
        // Reset so that fields a driver leaves unset do not carry over from the previous record.
        record = PortRecord{};
    }
    return true;
}

uint8_t PortDriver::WriteStrobedData(uint16_t base, uint8_t control, const uint8_t* bytes,
                                     size_t count) {
    const auto controlAddress = static_cast<uint16_t>(base + 2);
    for (size_t i = 0; i < count; ++i) {
        WriteRegister(base, bytes[i]);
        // For example, control 0x04 and two bytes write control 0x00, then 0x04, and return 0x04.
        control ^= 0x04;
        WriteRegister(controlAddress, control);
    }
    return control;
}

void PortDriver::ReadStrobedStatus(uint16_t base, uint8_t low, uint8_t high, uint8_t* statuses,
                                   size_t count) {
    const auto statusAddress = static_cast<uint16_t>(base + 1);
    const auto controlAddress = static_cast<uint16_t>(base + 2);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* s = statuses + 4 * i;
        WriteRegister(controlAddress, low);
        s[0] = ReadRegister(statusAddress);
        s[1] = ReadRegister(statusAddress);
        WriteRegister(controlAddress, high);
        s[2] = ReadRegister(statusAddress);
        s[3] = ReadRegister(statusAddress);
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
    // A failed Claim leaves the count at 0 and returns false; the next Acquire tries Claim again.
    if (Claim(name)) ++acquireCount_;
    return acquireCount_ > 0;
}

bool PortDriver::Release() {
    std::lock_guard lock(countMutex_);
    if (acquireCount_ >= 2) {
        --acquireCount_;
        return true;
    }
    // A failed Unclaim keeps the count at 1 and returns false, so the port still counts as held.
    // Release with no holder returns true without calling Unclaim.
    if (acquireCount_ == 1 && Unclaim()) --acquireCount_;
    return acquireCount_ == 0;
}

}  // namespace zanto
