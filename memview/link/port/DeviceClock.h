#pragma once
// The clock every device and virtual player of the process shares. A player and the devices that
// talk to it must agree on the time: the player's pacing sleeps on it, and the link's pauses and
// busy polls are measured on it.
#include "common/Clock.h"

namespace zanto {

// The process's device clock: the one set by SetProcessDeviceClock, else - only with the virtual
// player (ZANTO_VIRTUAL_PLAYER, or a served port in ZANTO_PPDEV_DIR) and ZANTO_VIRTUAL_CLOCK both
// set, for scripted runs and tests - a clock that never waits, starting at the real calendar
// time, else the system clock. The environment is read on first use.
Clock& ProcessDeviceClock();

// Replaces the process's device clock (tests); null returns to the rule above. The clock must
// outlive every device and player made while it was set.
void SetProcessDeviceClock(Clock* clock);

}  // namespace zanto
