// The port a device uses when none is named, and which found ports become the "port" setting.
#include <gtest/gtest.h>

#include "common/Settings.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"
#include "memview/link/drivers/DevicePort.h"
#include "memview/link/device/FindMxDevice.h"
#include "memview/link/port/PpdevPortDriver.h"
#include "memview/link/drivers/VirtualPortDriver.h"

using namespace zanto;

TEST(DevicePortTest, AVirtualPlayerUsesItsOwnPortAndNeverStoresIt) {
    testkit::TempDir dir;
    testkit::ScopedVariable settingsFile("ZANTO_SETTINGS", dir.Path() + "/settings.reg");
    VirtualPortDriver player(dir.Path() + "/player");
    const PortValue lpt1 = MakePortValue(kVirtualPortBase, kPortKindStandard);

    // Never set: the virtual player's LPT1, found there, and still not stored.
    EXPECT_EQ(DevicePort(player), lpt1);
    const PortValue found = FindMxDevice(nullptr, player);
    ASSERT_EQ(found, lpt1);
    RememberFoundPort(player, found);
    EXPECT_EQ(settings::ReadPort(), -1);

    // A real player's port stays as it is, and the virtual run still talks to its own LPT1.
    settings::WritePort(0x278);
    EXPECT_EQ(DevicePort(player), lpt1);
    RememberFoundPort(player, lpt1);
    EXPECT_EQ(settings::ReadPort(), 0x278);
}

TEST(DevicePortTest, RealPortsComeFromTheSettingAndAFoundOneIsStored) {
    testkit::TempDir dir;
    testkit::ScopedVariable settingsFile("ZANTO_SETTINGS", dir.Path() + "/settings.reg");
    PpdevPortDriver ports;
    EXPECT_EQ(DevicePort(ports), kNoPortChosen);
    RememberFoundPort(ports, kNoPortChosen);
    EXPECT_EQ(settings::ReadPort(), -1);
    RememberFoundPort(ports, 0x278);
    EXPECT_EQ(DevicePort(ports), 0x278u);
}
