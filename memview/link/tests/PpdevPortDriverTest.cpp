// The ppdev driver on a described machine: which ports it lists, with which identification, and
// what it tells the user about ports it cannot use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/testing/TempDir.h"
#include "memview/link/device/FindMxDevice.h"
#include "memview/link/port/PpdevPortDriver.h"

using namespace zanto;

namespace {

struct Machine {
    testkit::TempDir dir;
    std::string proc() const { return dir / "proc"; }
    std::string dev() const { return dir / "dev"; }
    // A port the kernel lists; with a device file unless told otherwise.
    void AddPort(int n, const std::string& baseAddr, const std::string& modes, bool deviceFile) {
        const std::string p = proc() + "/parport" + std::to_string(n);
        std::filesystem::create_directories(p);
        std::ofstream(p + "/base-addr") << baseAddr;
        std::ofstream(p + "/modes") << modes;
        std::filesystem::create_directories(dev());
        // A plain file stands in for the device node: it opens, but takes no port requests.
        if (deviceFile) std::ofstream(dev() + "/parport" + std::to_string(n)) << "";
    }
};

}  // namespace

TEST(PpdevPortDriver, ListsThePortsTheKernelDescribes) {
    Machine m;
    m.AddPort(0, "888\t1912\n", "PCSPP,TRISTATE,COMPAT,ECP\n", true);
    m.AddPort(1, "632\n", "PCSPP,TRISTATE\n", true);
    m.AddPort(2, "956\n", "PCSPP\n", false);  // no /dev/parport2: ppdev not loaded for it
    m.AddPort(3, "garbage\n", "PCSPP\n", true);
    PpdevPortDriver driver(m.proc(), m.dev());
    std::array<PortRecord, 4> slots;
    ASSERT_TRUE(driver.ListPorts(slots));
    EXPECT_EQ(slots[0].base, 888);
    EXPECT_EQ(slots[0].name, "LPT1");
    EXPECT_NE(slots[0].identification.find("PNP0401"), std::string::npos);
    EXPECT_EQ(slots[1].base, 632);
    EXPECT_NE(slots[1].identification.find("PNP0400"), std::string::npos);
    EXPECT_EQ(slots[2].base, 0);
    EXPECT_EQ(slots[3].base, 0);

    std::array<uint32_t, 4> values{};
    // Nothing answers through a plain file: the search finds no player and claims nothing.
    EXPECT_EQ(FindMxDevice(values.data(), driver), kNoPortChosen);
    EXPECT_EQ(values, (std::array<uint32_t, 4>{0x10378, 0x278, 0, 0}));
    EXPECT_EQ(driver.AcquireCount(), 0);
    EXPECT_FALSE(driver.Acquire("LPT1"));  // the port cannot be claimed

    auto why = driver.Diagnose();
    EXPECT_EQ(why[0].name, "LPT1");
    EXPECT_TRUE(why[0].present);
    EXPECT_NE(why[0].problem.find("cannot be claimed"), std::string::npos) << why[0].problem;
    EXPECT_NE(why[2].problem.find("modprobe ppdev"), std::string::npos) << why[2].problem;
    EXPECT_NE(why[3].problem.find("no such port"), std::string::npos) << why[3].problem;
}

TEST(PpdevPortDriver, WithoutParallelPortSupportEveryPortIsAbsent) {
    Machine m;
    PpdevPortDriver driver(m.proc(), m.dev());
    std::array<PortRecord, 4> slots;
    EXPECT_TRUE(driver.ListPorts(slots));
    for (const auto& s : slots) EXPECT_EQ(s.base, 0);
    EXPECT_EQ(FindMxDevice(nullptr, driver), kNoPortChosen);
    for (const auto& d : driver.Diagnose()) {
        EXPECT_FALSE(d.present);
        EXPECT_NE(d.problem.find("modprobe parport_pc ppdev"), std::string::npos) << d.problem;
    }
    // Registers of an absent port read as a floating bus.
    EXPECT_EQ(driver.ReadRegister(0x379), 0xFF);
}

namespace {

// A user the test describes, instead of the one running it (often root, who may open anything).
struct DescribedUser : PortUser {
    bool mayOpen = false;
    bool carries = false;
    bool listed = false;
    bool MayReadWrite(const std::string&) const override { return mayOpen; }
    bool CarriesGroup(gid_t) const override { return carries; }
    bool ListedInGroup(gid_t) const override { return listed; }
};

}  // namespace

TEST(PpdevPortDriver, TellsExactlyWhichSetupStepIsMissing) {
    struct Row {
        const char* what;
        bool deviceFile;
        mode_t mode;
        bool printerDriver;
        DescribedUser user;
        std::vector<const char*> says;     // in this order
        std::vector<const char*> saysNot;
        bool present;
    };
    auto user = [](bool mayOpen, bool carries, bool listed) {
        DescribedUser u;
        u.mayOpen = mayOpen;
        u.carries = carries;
        u.listed = listed;
        return u;
    };
    const Row rows[] = {
        {"device only for its owner", true, 0600, false, user(false, false, false), {"udev rule", "udevadm trigger"}, {"join"}, false},
        {"user outside the group", true, 0660, false, user(false, false, false), {"join the group", "usermod -aG"}, {"udev"}, false},
        {"joined after logging in", true, 0660, false, user(false, false, true), {"log out and in again"}, {"join the group", "udev"}, false},
        {"printer driver on the port", true, 0660, true, user(true, true, true), {"rmmod lp"}, {"permission", "modprobe"}, true},
        {"no ppdev, printer driver", false, 0660, true, user(false, false, false), {"modprobe ppdev", "rmmod lp"}, {"permission"}, false},
        {"printer driver, no permission", true, 0660, true, user(false, false, false), {"rmmod lp", "join the group"}, {"udev"}, false},
    };
    for (const Row& r : rows) {
        Machine m;
        m.AddPort(0, "888\n", "PCSPP\n", r.deviceFile);
        const std::string dev = m.dev() + "/parport0";
        if (r.deviceFile) {
            // Owned by a group that is not root's, as udev makes it.
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(dev.c_str(), -1, 4242), 0);
            }
            ASSERT_EQ(::chmod(dev.c_str(), r.mode), 0);
        }
        if (r.printerDriver) std::filesystem::create_directories(m.proc() + "/parport0/devices/lp");
        PpdevPortDriver driver(m.proc(), m.dev(), r.user);
        const PortDiagnosis d = driver.Diagnose()[0];
        EXPECT_EQ(d.present, r.present) << r.what;
        size_t from = 0;
        for (const char* text : r.says) {
            const size_t at = d.problem.find(text, from);
            EXPECT_NE(at, std::string::npos) << r.what << ": " << text << " in " << d.problem;
            if (at != std::string::npos) from = at;
        }
        for (const char* text : r.saysNot)
            EXPECT_EQ(d.problem.find(text), std::string::npos) << r.what << ": " << d.problem;
    }
}
