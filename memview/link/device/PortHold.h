#pragma once
// Keeps a device's port claimed for this process while it lives, so that a command's read of the
// directory, its plan and its write form one span that no other program can enter: the links the
// command opens meanwhile share the claim, another program's link finds the port busy.
#include "memview/link/device/MemoryDevice.h"

namespace zanto {

class PortHold {
public:
    explicit PortHold(MemoryDevice& device);
    ~PortHold();
    PortHold(const PortHold&) = delete;
    PortHold& operator=(const PortHold&) = delete;
    // False when the port is held elsewhere or not listed; the device's own link then says why.
    bool Held() const { return held_; }

private:
    PortDriver& driver_;
    bool held_ = false;
};

}  // namespace zanto
