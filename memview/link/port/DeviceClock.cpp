/*
 * Picks the process's device clock. A clock set explicitly wins, checked on each call; otherwise
 * the choice is made once from the environment.
 */
#include "memview/link/port/DeviceClock.h"

#include <atomic>
#include <cstdlib>

namespace zanto {

namespace {

std::atomic<Clock*>& SetClock() {
    static std::atomic<Clock*> clock{nullptr};
    return clock;
}

// A variable that is set but empty counts as unset.
bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

Clock& EnvironmentClock() {
    // The lambda runs once, so later environment changes are not seen, and the fake clock starts
    // at the calendar time of that first call.
    static Clock* clock = [] {
        // A served port (ZANTO_PPDEV_DIR) has the virtual player behind it as well.
        const bool virtualPlayer = Named("ZANTO_VIRTUAL_PLAYER") || Named("ZANTO_PPDEV_DIR");
        if (virtualPlayer && Named("ZANTO_VIRTUAL_CLOCK")) {
            static FakeClock fake(Clock::System().CalendarSeconds());
            return static_cast<Clock*>(&fake);
        }
        return &Clock::System();
    }();
    return *clock;
}

}  // namespace

Clock& ProcessDeviceClock() {
    if (Clock* set = SetClock().load()) return *set;
    return EnvironmentClock();
}

void SetProcessDeviceClock(Clock* clock) { SetClock().store(clock); }

}  // namespace zanto
