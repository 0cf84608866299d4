// The byte streams of page programs and reads go to the driver as runs of register accesses: the
// accesses, their order and what the player ends up holding are those of the single calls.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "memview/link/testing/VirtualRig.h"

using namespace zanto;

namespace {

using Access = std::tuple<uint16_t, uint8_t, bool>;  // address, value written or read, read

// Forwards to a virtual player's driver and writes down every access. With runs off it keeps the
// base class's run call, which makes one single call per access.
class RecordingDriver final : public PortDriver {
public:
    RecordingDriver(std::shared_ptr<VirtualPlayer> player, bool runs) : inner_(std::move(player)), runs_(runs) {}

    std::vector<Access> trace;
    int runCalls = 0;

    uint8_t ReadRegister(uint16_t address) override {
        const uint8_t value = inner_.ReadRegister(address);
        trace.emplace_back(address, value, true);
        return value;
    }
    void WriteRegister(uint16_t address, uint8_t value) override {
        trace.emplace_back(address, value, false);
        inner_.WriteRegister(address, value);
    }
    void AccessRegisters(RegisterAccess* accesses, size_t count) override {
        if (!runs_) return PortDriver::AccessRegisters(accesses, count);
        ++runCalls;
        inner_.AccessRegisters(accesses, count);
        for (size_t i = 0; i < count; ++i)
            trace.emplace_back(accesses[i].address, accesses[i].value, accesses[i].read);
    }
    std::array<PortDiagnosis, 4> Diagnose() override { return {}; }

protected:
    bool BeginList() override {
        listed_ = false;
        return true;
    }
    bool NextPort(PortRecord& record) override {
        if (listed_) return false;
        listed_ = true;
        record = {kVirtualPortBase, "PNP0400", "LPT1"};
        return true;
    }
    bool Claim(const std::string&) override { return true; }
    bool Unclaim() override { return true; }

private:
    VirtualPortDriver inner_;
    bool runs_;
    bool listed_ = false;
};

struct Session {
    std::vector<Access> trace;
    uint64_t reads = 0, writes = 0;
    std::vector<uint8_t> readBack;
    int runCalls = 0;
};

// Writes two linked blocks, reads one back checked, and reads a page of the other.
Session WriteAndReadBack(bool runs) {
    testkit::VirtualRig rig({0x75});
    RecordingDriver driver(rig.player, runs);
    MemoryDevice device(driver, rig.clock);
    device.Link().SetPort(kVirtualPortBase);
    Session s;
    std::vector<uint8_t> data(kBlockSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    EXPECT_TRUE(device.OpenLink());
    EXPECT_TRUE(device.Flash().IdentifyChips());
    rig.Player().ResetCounters();
    EXPECT_TRUE(device.Flash().WriteBlock(3, data.data(), kNoNeighbour, 4));
    EXPECT_TRUE(device.Flash().WriteBlock(4, data.data(), 3, kNoNeighbour));
    s.readBack.resize(kBlockSize);
    EXPECT_TRUE(device.Flash().ReadBlock(3, s.readBack.data(), true));
    std::vector<uint8_t> page(kPageDataSize);
    EXPECT_TRUE(device.Flash().ReadBlockPage(4, 5, page.data(), true));
    s.readBack.insert(s.readBack.end(), page.begin(), page.end());
    s.reads = rig.Player().RegisterReads();
    s.writes = rig.Player().RegisterWrites();
    device.CloseLink();
    s.trace = std::move(driver.trace);
    s.runCalls = driver.runCalls;
    return s;
}

}  // namespace

TEST(RegisterRuns, PageStreamsMakeTheSameAccessesAsSingleCalls) {
    const Session single = WriteAndReadBack(false);
    const Session runs = WriteAndReadBack(true);
    EXPECT_GT(runs.runCalls, 0);
    EXPECT_EQ(runs.reads, single.reads);
    EXPECT_EQ(runs.writes, single.writes);
    ASSERT_EQ(runs.trace.size(), single.trace.size());
    EXPECT_TRUE(runs.trace == single.trace);
    EXPECT_EQ(runs.readBack, single.readBack);
    std::vector<uint8_t> expected(kBlockSize);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), runs.readBack.begin()));
}

TEST(RegisterRuns, TheBaseDriverMakesOneSingleCallPerAccessInOrder) {
    testkit::VirtualRig rig;
    RecordingDriver driver(rig.player, false);
    std::vector<RegisterAccess> run = {{kVirtualPortBase, 0x5A, false},
                                       {kVirtualPortBase + 2, 0x04, false},
                                       {kVirtualPortBase, 0, true},
                                       {kVirtualPortBase + 5, 0, true}};
    driver.AccessRegisters(run.data(), run.size());
    ASSERT_EQ(driver.trace.size(), 4u);
    EXPECT_EQ(driver.trace[0], Access(kVirtualPortBase, 0x5A, false));
    EXPECT_EQ(driver.trace[1], Access(kVirtualPortBase + 2, 0x04, false));
    EXPECT_EQ(run[2].value, 0x5A);  // the data latch reads back what was written
    EXPECT_EQ(run[3].value, 0xFF);  // outside the port
}
