/*
 * Chooses the default port, keeping the stored "port" setting untouched by virtual players.
 */
#include "memview/link/drivers/DevicePort.h"

#include "common/Settings.h"
#include "memview/link/drivers/VirtualPortDriver.h"

namespace zanto {

bool IsVirtualPortDriver(const PortDriver& driver) { return dynamic_cast<const VirtualPortDriver*>(&driver) != nullptr; }

PortValue DevicePort(const PortDriver& driver) {
    if (IsVirtualPortDriver(driver)) return MakePortValue(kVirtualPortBase, kPortKindStandard);
    return static_cast<PortValue>(settings::ReadPort());
}

void RememberFoundPort(const PortDriver& driver, PortValue port) {
    // kNoPortChosen is never stored, so a failed search keeps the former setting.
    if (port != kNoPortChosen && !IsVirtualPortDriver(driver)) settings::WritePort(static_cast<int32_t>(port));
}

}  // namespace zanto
