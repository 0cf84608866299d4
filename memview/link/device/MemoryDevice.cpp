// The making of a MemoryDevice: on a port with its own link, or over a flash the caller keeps.
#include "memview/link/device/MemoryDevice.h"

namespace zanto {

MemoryDevice::MemoryDevice(PortDriver& driver, Clock& clock)
    : ownLink_(std::make_unique<LinkSession>(driver, clock)),
      ownFlash_(std::make_unique<LinkFlash>(*ownLink_)),
      link_(ownLink_.get()),
      flash_(*ownFlash_),
      clock_(clock) {
    flash_.SetCancelCheck([this] { return cancelEvent_.IsSet(); });
}

MemoryDevice::MemoryDevice(FlashAccess& flash, Clock& clock, LinkSession* link)
    : link_(link), flash_(flash), clock_(clock) {
    flash_.SetCancelCheck([this] { return cancelEvent_.IsSet(); });
}

MemoryDevice::~MemoryDevice() { flash_.SetCancelCheck(nullptr); }

}  // namespace zanto
