#pragma once
// Which port driver the process uses: ppdev on the machine's ports, or a virtual player's when the
// environment or the settings name one.
#include <memory>

#include "memview/link/port/PortDriver.h"

namespace zanto {

// The process's driver: the one installed, else the virtual player when ZANTO_VIRTUAL_PLAYER
// names a folder, else the virtual player the "vplayer" setting names (looked up at every call, so
// a new choice holds from the next link on), else ppdev. Created on first use; a driver once
// handed out stays alive for the whole run.
PortDriver& ProcessPortDriver();
// The driver of the ports the machine has: the one installed, else the ZANTO_VIRTUAL_PLAYER
// player, else ppdev; never the one the "vplayer" setting names.
PortDriver& HardwarePortDriver();
// Replaces the process's driver (programs after parsing options; tests). Not while links are open.
void InstallPortDriver(std::shared_ptr<PortDriver> driver);

}  // namespace zanto
