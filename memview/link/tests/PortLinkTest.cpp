// Port selection, opening and closing the link, the shared acquire count and the port search.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "memview/link/device/FindMxDevice.h"
#include "memview/link/testing/VirtualRig.h"

using namespace zanto;
using namespace std::chrono_literals;

namespace {

// A driver that lists whatever records a test gives it; a virtual player answers at one base and
// plain registers (an ECP extended control register, say) elsewhere. It records every access.
class ScriptedDriver final : public PortDriver {
public:
    // The records NextPort hands out, in order; each test fills this before a search or an open.
    std::vector<PortRecord> records;
    // When set, BeginList fails, so a search sees no ports at all; the "listing fails" case
    // expects every slot zeroed and kNoPortChosen.
    bool listFails = false;
    std::shared_ptr<VirtualPlayer> player;
    // Accesses at playerBase, playerBase + 1 and playerBase + 2 go to the player; every other
    // address goes to plain.
    uint16_t playerBase = 0x378;
    // Registers outside the player's window; an address never written reads back as 0xFF.
    std::map<uint16_t, uint8_t> plain;
    // Every address read or written, in order, so a test can prove a search never touched base +
    // 0x402.
    std::vector<uint16_t> touched;
    // Counts of Claim and Unclaim calls; the concurrency test requires them equal at the end, so
    // every claim was given back.
    int claims = 0;
    int unclaims = 0;

    uint8_t ReadRegister(uint16_t address) override {
        touched.push_back(address);
        // The subtraction wraps in 16 bits, so an address below playerBase becomes a large offset
        // and fails the offset <= 2 test; for example 0x278 - 0x378 gives 0xFF00, and 0x77A (0x378
        // + 0x402) gives 0x402, so both fall to plain.
        const uint16_t offset = static_cast<uint16_t>(address - playerBase);
        if (player && offset <= 2) return player->ReadRegister(offset);
        auto it = plain.find(address);
        return it == plain.end() ? 0xFF : it->second;
    }
    void WriteRegister(uint16_t address, uint8_t value) override {
        touched.push_back(address);
        const uint16_t offset = static_cast<uint16_t>(address - playerBase);
        if (player && offset <= 2)
            player->WriteRegister(offset, value);
        else
            plain[address] = value;
    }
    // Four default diagnoses; nothing here inspects them.
    std::array<PortDiagnosis, 4> Diagnose() override { return {}; }

protected:
    bool BeginList() override {
        // Rewinding on every listing lets FindMxDevice run twice on one driver and see the same
        // records.
        cursor_ = 0;
        return !listFails;
    }
    bool NextPort(PortRecord& record) override {
        if (cursor_ >= records.size()) return false;
        record = records[cursor_++];
        return true;
    }
    // A real claim takes a system call: long enough for another thread to come in between.
    bool Claim(const std::string&) override {
        // The yield widens the gap between a claim starting and finishing, so the concurrency test
        // can catch threads interleaving.
        std::this_thread::yield();
        ++claims;
        return true;
    }
    bool Unclaim() override {
        std::this_thread::yield();
        ++unclaims;
        return true;
    }

private:
    // Index of the next record NextPort returns.
    size_t cursor_ = 0;
};

// The link status the player gives now (0xC before the greeting and after the farewell).
uint8_t LinkStatus(MemoryDevice& device) {
    device.Link().ResetLink();
    device.Link().SendCommand(0xA8);
    // Only the low four bits of the reply count; the tests expect 0x0C before the greeting and
    // after the farewell, and 0x0A while the link is open.
    return device.Link().ReadByte() & 0x0F;
}

}  // namespace

// For each failure, acquires says whether the port was taken before the open failed; CloseLink
// must then give back exactly that and still stamp LastLinkEnd.
TEST(OpenLink, FailuresLeaveTheirError) {
    struct Case {
        const char* what;
        PortValue port;
        void (*fault)(VirtualPlayer&);
        DeviceError error;
        bool acquires;
    };
    const Case cases[] = {
        {"no port chosen", kNoPortChosen, nullptr, DeviceError::NoPort, false},
        {"nothing at that base", 0x278, nullptr, DeviceError::NotConnected, false},
        {"cable pulled", 0x378, [](VirtualPlayer& p) { p.DisconnectAfter(0); },
         DeviceError::NotConnected, true},
        {"greeting refused", 0x378, [](VirtualPlayer& p) { p.SetGreetingRefused(true); },
         DeviceError::HandshakeFailed, true},
    };
    // A fresh rig per case keeps acquire counts and faults from carrying over.
    for (const auto& c : cases) {
        testkit::VirtualRig rig;
        MemoryDevice& d = rig.Device();
        d.Link().SetPort(c.port);
        if (c.fault) c.fault(rig.Player());
        EXPECT_FALSE(d.OpenLink()) << c.what;
        EXPECT_EQ(d.LastError(), c.error) << c.what;
        EXPECT_EQ(d.Link().HoldsAcquisition(), c.acquires) << c.what;
        // A failed open that acquired keeps its one acquisition until CloseLink, not past it.
        EXPECT_EQ(rig.driver->AcquireCount(), c.acquires ? 1 : 0) << c.what;
        d.CloseLink();
        EXPECT_FALSE(d.Link().HoldsAcquisition()) << c.what;
        EXPECT_EQ(rig.driver->AcquireCount(), 0) << c.what;
        // Even a close after a failed open records the end time that the two-second wait rule
        // reads.
        EXPECT_EQ(d.Link().LastLinkEnd(), rig.clock.CalendarSeconds()) << c.what;
    }
}

TEST(OpenLink, GreetsAndCloseLinkSaysFarewell) {
    testkit::VirtualRig rig;
    MemoryDevice& d = rig.Device();
    EXPECT_EQ(LinkStatus(d), 0x0C);  // a player that has not been greeted
    ASSERT_TRUE(d.OpenLink());
    EXPECT_EQ(d.LastError(), DeviceError::None);
    EXPECT_TRUE(d.Link().HoldsAcquisition());
    EXPECT_EQ(LinkStatus(d), 0x0A);
    d.CloseLink();
    // Read straight from the player, bypassing the link, to see the data lines after the farewell.
    EXPECT_EQ(rig.Player().ReadRegister(0), 0x00);  // data lines left low
    EXPECT_EQ(LinkStatus(d), 0x0C);
}

// Devices sharing one driver add to one acquire count; a device on a separate driver gets PortBusy
// until that count is back to zero.
TEST(OpenLink, ThePortIsHeldFromTheFirstOpenToTheLastClose) {
    testkit::VirtualRig rig;
    // Shares the rig's driver and clock, so its acquisition adds to the same count as
    // rig.Device().
    MemoryDevice card(*rig.driver, rig.clock);
    card.Link().SetPort(kVirtualPortBase);
    card.Link().SetMemoryType(MemoryType::Card);
    // Another program on the same player.
    VirtualPortDriver other(std::make_shared<VirtualPlayer>(rig.dir.Path()));
    // Has its own driver, so it stands outside the shared count and sees the port as taken.
    MemoryDevice outsider(other, rig.clock);
    outsider.Link().SetPort(kVirtualPortBase);

    ASSERT_TRUE(rig.Device().OpenLink());
    ASSERT_TRUE(card.OpenLink());
    EXPECT_EQ(rig.driver->AcquireCount(), 2);
    EXPECT_FALSE(outsider.OpenLink());
    EXPECT_EQ(outsider.LastError(), DeviceError::PortBusy);
    outsider.CloseLink();  // after a failed open it must not give back what it never got
    EXPECT_EQ(rig.driver->AcquireCount(), 2);

    // Closing one of two links drops the count to 1; the card's link still holds the port.
    rig.Device().CloseLink();
    EXPECT_EQ(rig.driver->AcquireCount(), 1);
    // Clears the PortBusy left by the last failed open before trying again.
    outsider.ClearError();
    EXPECT_FALSE(outsider.OpenLink());  // still held by the card's link
    outsider.CloseLink();
    card.CloseLink();
    EXPECT_EQ(rig.driver->AcquireCount(), 0);
    outsider.ClearError();
    // Only once the count reaches zero can the outsider open.
    EXPECT_TRUE(outsider.OpenLink());
    outsider.CloseLink();
}

TEST(OpenLink, AFailedOpenOfAnotherDeviceKeepsTheOpenLinksHold) {
    testkit::VirtualRig rig;
    ASSERT_TRUE(rig.Device().OpenLink());
    MemoryDevice stray(*rig.driver, rig.clock);
    stray.Link().SetPort(0x278);  // no such port listed: nothing acquired, nothing answers
    EXPECT_FALSE(stray.OpenLink());
    EXPECT_EQ(stray.LastError(), DeviceError::NotConnected);
    stray.CloseLink();
    // The stray device's close must not release the acquisition the open link holds.
    EXPECT_EQ(rig.driver->AcquireCount(), 1);
    EXPECT_EQ(LinkStatus(rig.Device()), 0x0A);  // no farewell was sent
    rig.Device().CloseLink();
}

// The gaps tested bound the rule: 0s and 1s sleep exactly 1000ms, 2s and 60s do not, so the wait
// applies only when the gap is strictly under two seconds.
TEST(OpenLink, WaitsASecondWhenTheLastLinkEndedLessThanTwoSecondsAgo) {
    struct Case {
        std::chrono::seconds gap;
        bool waits;
    };
    const Case cases[] = {{0s, true}, {1s, true}, {2s, false}, {60s, false}};
    for (const auto& c : cases) {
        testkit::VirtualRig rig;
        MemoryDevice& d = rig.Device();
        EXPECT_TRUE(d.OpenLink());  // the first link of a device never waits
        // TotalSlept accumulates, so the later check counts only what the second open slept.
        EXPECT_EQ(rig.clock.TotalSlept(), 0ns);
        d.CloseLink();
        // Advances the test clock without real sleeping.
        rig.clock.Advance(c.gap);
        EXPECT_TRUE(d.OpenLink());
        EXPECT_EQ(rig.clock.TotalSlept(), c.waits ? 1000ms : 0ms) << c.gap.count();
        d.CloseLink();
    }
}

TEST(SetPort, ChangesNothingWhileAnErrorIsPending) {
    testkit::VirtualRig rig;
    MemoryDevice& d = rig.Device();
    // The value splits into a base and a kind: 0x10278 gives base 0x278 and kind 1.
    EXPECT_TRUE(d.Link().SetPort(0x10278));
    EXPECT_EQ(d.Link().PortBase(), 0x278);
    EXPECT_EQ(d.Link().PortKind(), 1);
    d.SetLastError(DeviceError::Timeout);
    // With an error pending SetPort returns false and Port keeps 0x10278.
    EXPECT_FALSE(d.Link().SetPort(0x378));
    EXPECT_EQ(d.Link().Port(), 0x10278u);
    // SetMemoryType returns the previous type; the second call returning Card shows the first one
    // took effect despite the pending error.
    EXPECT_EQ(d.Link().SetMemoryType(MemoryType::Card), MemoryType::Internal);
    EXPECT_EQ(d.Link().SetMemoryType(MemoryType::Internal), MemoryType::Card);
}

TEST(OpenLink, AnEcpPortRunsInStandardModeWhileTheLinkIsOpen) {
    testkit::VirtualRig rig;
    ScriptedDriver driver;
    driver.player = rig.player;
    driver.records = {{0x378, "PNP0401", "LPT1"}};
    // A nonzero starting value, so the test can see it changed during the open and restored at
    // close.
    driver.plain[0x378 + 0x402] = 0x35;
    MemoryDevice d(driver, rig.clock);
    d.Link().SetPort(0x10378);
    ASSERT_TRUE(d.OpenLink());
    // While the link is open base + 0x402 holds 0x00, and exactly one claim was made.
    EXPECT_EQ(driver.plain[0x378 + 0x402], 0x00);
    EXPECT_EQ(driver.claims, 1);
    d.CloseLink();
    EXPECT_EQ(driver.plain[0x378 + 0x402], 0x35);
    EXPECT_EQ(driver.unclaims, 1);
}

// Each of four slots stands for one name LPT1 to LPT4 and receives the base, plus 0x10000 for a
// PNP0401 id; ids match case-insensitively anywhere in the string, names only exactly, and a later
// record overwrites an earlier one for the same name.
TEST(FindMxDevice, ReportsEachSlotAndTheFirstPortThatAnswers) {
    struct Case {
        const char* what;
        std::vector<PortRecord> records;
        bool listFails;
        std::array<uint32_t, 4> slots;
        PortValue result;
    };
    const Case cases[] = {
        {"standard port", {{0x378, "x PNP0400 y", "LPT1"}}, false, {0x378, 0, 0, 0}, 0x378},
        {"ECP id in lower case", {{0x378, "pnp0401", "LPT2"}}, false, {0, 0x10378, 0, 0}, 0x10378},
        {"unknown name ignored, later LPT2 wins",
         {{0x3BC, "PNP0400", "LPT5"}, {0x278, "PNP0400", "LPT2"}, {0x378, "PNP0400", "LPT2"}},
         false, {0, 0x378, 0, 0}, 0x378},
        {"names compare exactly", {{0x378, "PNP0400", "lpt1"}}, false, {0, 0, 0, 0}, kNoPortChosen},
        {"not a parallel port", {{0x378, "PNP0500", "LPT1"}}, false, {0, 0, 0, 0}, kNoPortChosen},
        {"nothing answers elsewhere",
         {{0x3BC, "PNP0400", "LPT1"}, {0x278, "PNP0401", "LPT3"}}, false,
         {0x3BC, 0, 0x10278, 0}, kNoPortChosen},
        {"second port answers",
         {{0x3BC, "PNP0400", "LPT1"}, {0x378, "PNP0400", "LPT4"}}, false, {0x3BC, 0, 0, 0x378},
         0x378},
        {"listing fails", {{0x378, "PNP0400", "LPT1"}}, true, {0, 0, 0, 0}, kNoPortChosen},
    };
    for (const auto& c : cases) {
        testkit::VirtualRig rig;
        ScriptedDriver driver;
        driver.player = rig.player;
        driver.records = c.records;
        driver.listFails = c.listFails;
        // Pre-filled with 7 so the checks prove every slot is written, unused ones with zero.
        std::array<uint32_t, 4> slots = {7, 7, 7, 7};
        EXPECT_EQ(FindMxDevice(slots.data(), driver), c.result) << c.what;
        EXPECT_EQ(slots, c.slots) << c.what;
        // A null slot array is accepted and gives the same result.
        EXPECT_EQ(FindMxDevice(nullptr, driver), c.result) << c.what;
        // A search claims nothing and leaves the ECP register alone.
        EXPECT_EQ(driver.claims, 0) << c.what;
        // For each listed base, no access may have hit base + 0x402.
        for (const auto& r : c.records)
            for (uint16_t a : driver.touched)
                EXPECT_NE(a, static_cast<uint16_t>(r.base + 0x402)) << c.what;
    }
}

// Only the player at 0x378 answers; the search leaves the acquire count at zero, and after a
// disconnect nothing answers.
TEST(FindMxDevice, FindsTheVirtualPlayer) {
    testkit::VirtualRig rig;
    std::array<uint32_t, 4> slots{};
    EXPECT_EQ(FindMxDevice(slots.data(), *rig.driver), 0x378u);
    EXPECT_EQ(slots, (std::array<uint32_t, 4>{0x378, 0, 0, 0}));
    EXPECT_EQ(rig.driver->AcquireCount(), 0);
    rig.Player().DisconnectAfter(0);
    EXPECT_EQ(FindMxDevice(nullptr, *rig.driver), kNoPortChosen);
}

// Four threads each acquire and release 20000 times while Claim and Unclaim yield.
TEST(PortDriver, TheAcquireCountHoldsUnderConcurrentLinks) {
    ScriptedDriver driver;
    constexpr int kThreads = 4, kRounds = 20000;
    std::atomic<bool> releasedWhileHeld{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                if (!driver.Acquire("LPT1")) releasedWhileHeld = true;
                // While this thread holds an acquisition the count cannot be zero.
                if (driver.AcquireCount() == 0) releasedWhileHeld = true;  // we hold it
                driver.Release();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(releasedWhileHeld);
    EXPECT_EQ(driver.AcquireCount(), 0);
    // Equal counts mean each Claim was matched by exactly one Unclaim.
    EXPECT_EQ(driver.claims, driver.unclaims);
}
