/*
 * Claims the device's port by its slot name on construction and releases it on destruction only if
 * the claim succeeded.
 */
#include "memview/link/device/PortHold.h"

namespace zanto {

PortHold::PortHold(MemoryDevice& device) : driver_(device.Link().Driver()) {
    const std::string slot = driver_.SlotNameOf(device.Link().PortBase());
    held_ = !slot.empty() && driver_.Acquire(slot);
}

PortHold::~PortHold() {
    if (held_) driver_.Release();
}

}  // namespace zanto
