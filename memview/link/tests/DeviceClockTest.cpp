// The process's device clock: the virtual player the environment names and the devices on it take
// their time from the same clock, so the player's pacing and the link's pauses add up on one
// time line and cost no real time under a clock that never waits.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "memview/link/device/MemoryDevice.h"
#include "memview/link/port/DeviceClock.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "memview/link/virtual/VirtualPlayer.h"
#include "memview/link/drivers/VirtualPortDriver.h"

using namespace zanto;
using namespace std::chrono_literals;

namespace {

TEST(ProcessDeviceClock, TheEnvironmentPlayerAndItsDevicesShareTheSetClock) {
    testkit::TempDir dir;
    std::string error;
    ASSERT_TRUE(VirtualPlayer::Create(dir.Path(), {0xE6}, std::nullopt, &error)) << error;
    testkit::ScopedVariable player("ZANTO_VIRTUAL_PLAYER", dir.Path());
    testkit::ScopedVariable speed("ZANTO_VIRTUAL_SPEED", "150000");
    FakeClock clock;
    SetProcessDeviceClock(&clock);
    InstallPortDriver(nullptr);  // the environment's player is made afresh, on the clock set
    ASSERT_EQ(&ProcessDeviceClock(), &clock);
    {
        MemoryDevice d(ProcessPortDriver(), ProcessDeviceClock());
        d.Link().SetPort(kVirtualPortBase);
        d.Flash().SetVerifyMode(VerifyMode::None);
        ASSERT_TRUE(d.OpenLink() && d.Flash().IdentifyChips());
        const std::vector<uint8_t> data(kBlockSize, 0x5A);
        const auto beforeWrite = clock.TotalSlept();
        ASSERT_TRUE(d.Flash().WriteBlock(1, data.data(), kNoNeighbour, kNoNeighbour));
        // The player paced 64 pages of 528 bytes at 150000 bytes a second on the devices' clock.
        EXPECT_GE(clock.TotalSlept() - beforeWrite, std::chrono::nanoseconds(64 * 528 * 1000000000ll / 150000));
        d.CloseLink();
        // A link reopened at once waits its second on the same clock.
        const auto beforeReopen = clock.TotalSlept();
        ASSERT_TRUE(d.OpenLink());
        EXPECT_GE(clock.TotalSlept() - beforeReopen, 1s);
        d.CloseLink();
    }
    InstallPortDriver(nullptr);
    SetProcessDeviceClock(nullptr);
    EXPECT_EQ(&ProcessDeviceClock(), &Clock::System());  // no ZANTO_VIRTUAL_CLOCK here
}

}  // namespace
