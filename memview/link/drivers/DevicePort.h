#pragma once
// Which port a device of this process talks to when no port is named. The "port" setting belongs
// to real players: a virtual player always answers on its own LPT1, and a run on it never stores
// that port, which says nothing about where a real player will be found.
#include "memview/link/port/PortDriver.h"
#include "memview/link/port/PortValue.h"

namespace zanto {

bool IsVirtualPortDriver(const PortDriver& driver);

// The virtual player's LPT1 on a virtual driver; else the "port" setting (kNoPortChosen when it was
// never set).
PortValue DevicePort(const PortDriver& driver);

// Stores port as the "port" setting unless driver is a virtual player's.
void RememberFoundPort(const PortDriver& driver, PortValue port);

}  // namespace zanto
