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
    uint8_t WriteStrobedData(uint16_t base, uint8_t control, const uint8_t* bytes,
                             size_t count) override {
        if (!runs_) return PortDriver::WriteStrobedData(base, control, bytes, count);
        ++runCalls;
        const uint8_t last = inner_.WriteStrobedData(base, control, bytes, count);
        for (size_t i = 0; i < count; ++i) {
            control ^= 0x04;
            trace.emplace_back(base, bytes[i], false);
            trace.emplace_back(base + 2, control, false);
        }
        EXPECT_EQ(last, control);
        return last;
    }
    void ReadStrobedStatus(uint16_t base, uint8_t low, uint8_t high, uint8_t* statuses,
                           size_t count) override {
        if (!runs_) return PortDriver::ReadStrobedStatus(base, low, high, statuses, count);
        ++runCalls;
        inner_.ReadStrobedStatus(base, low, high, statuses, count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* v = statuses + 4 * i;
            trace.emplace_back(base + 2, low, false);
            trace.emplace_back(base + 1, v[0], true);
            trace.emplace_back(base + 1, v[1], true);
            trace.emplace_back(base + 2, high, false);
            trace.emplace_back(base + 1, v[2], true);
            trace.emplace_back(base + 1, v[3], true);
        }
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
    const uint8_t bytes[2] = {0x5A, 0xA5};
    EXPECT_EQ(driver.WriteStrobedData(kVirtualPortBase, 0x04, bytes, 2), 0x04);
    uint8_t statuses[4] = {};
    driver.ReadStrobedStatus(kVirtualPortBase, 0x00, 0x04, statuses, 1);
    const std::vector<Access> expected = {
        {kVirtualPortBase, 0x5A, false},          {kVirtualPortBase + 2, 0x00, false},
        {kVirtualPortBase, 0xA5, false},          {kVirtualPortBase + 2, 0x04, false},
        {kVirtualPortBase + 2, 0x00, false},      {kVirtualPortBase + 1, statuses[0], true},
        {kVirtualPortBase + 1, statuses[1], true}, {kVirtualPortBase + 2, 0x04, false},
        {kVirtualPortBase + 1, statuses[2], true}, {kVirtualPortBase + 1, statuses[3], true}};
    EXPECT_TRUE(driver.trace == expected);
    EXPECT_EQ(driver.ReadRegister(kVirtualPortBase), 0xA5);  // the data latch holds the last byte
}

namespace {

// One run on a player in a given state, and what it left: the values read, the counters, the
// player's answers afterwards and the flash pages concerned.
struct RunCase {
    const char* name;
    bool program;         // a page program's stream, else a page read's
    uint16_t page;        // the page addressed (chip 0xE6: 16384 pages)
    uint8_t column;
    size_t bytes;         // bytes in the run
    const char* faults;   // applied before the run (VirtualPlayer::ApplyFaults)
    uint64_t speedLimit;
    uint8_t hostControl;  // the control value the host believes the latch holds
};

struct RunOutcome {
    std::vector<uint8_t> statuses;
    uint64_t reads = 0, writes = 0;
    bool dead = false;
    std::vector<uint8_t> after;  // single reads after the run
    std::vector<uint8_t> flash;  // the addressed page and the next
};

RunOutcome RunOnce(const RunCase& c, bool runs) {
    testkit::VirtualRig rig;
    VirtualPlayer& player = rig.Player();
    // Readable pages: a pattern on the addressed page and the next.
    for (uint32_t p = c.page; p < c.page + 2u && p < 16384u; ++p) {
        uint8_t* raw = player.Image(MemoryType::Internal).Page(0, p);
        for (size_t i = 0; i < kPageRawSize; ++i) raw[i] = static_cast<uint8_t>(i * 13 + p);
    }
    player.SetSpeedLimit(c.speedLimit);  // before the read command, which starts the page stream
    EXPECT_TRUE(rig.Open());
    LinkSession& link = rig.Link();
    link.SendCommand(0xAB);
    link.SendData(ChipSelectCode(MemoryType::Internal, 0));
    link.SendCommand(0xA1);
    link.SendData(c.program ? 0x80 : 0x00);
    link.SendCommand(0xA2);
    link.SendData(c.column);
    link.SendData(static_cast<uint8_t>(c.page & 0xFF));
    link.SendData(static_cast<uint8_t>(c.page >> 8));
    link.SendCommand(c.program ? 0xA3 : 0xA0);
    std::string error;
    EXPECT_TRUE(player.ApplyFaults(c.faults, &error)) << error;
    player.ResetCounters();

    RunOutcome out;
    VirtualPortDriver& driver = *rig.driver;
    const uint8_t high = c.hostControl, low = static_cast<uint8_t>(c.hostControl & ~0x04);
    if (c.program) {
        std::vector<uint8_t> bytes(c.bytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xF0 ^ (i * 5));
        const uint8_t last =
            runs ? driver.WriteStrobedData(kVirtualPortBase, c.hostControl, bytes.data(), bytes.size())
                 : driver.PortDriver::WriteStrobedData(kVirtualPortBase, c.hostControl, bytes.data(),
                                                       bytes.size());
        out.statuses.push_back(last);
    } else {
        out.statuses.resize(4 * c.bytes);
        if (runs)
            driver.ReadStrobedStatus(kVirtualPortBase, low, high, out.statuses.data(), c.bytes);
        else
            driver.PortDriver::ReadStrobedStatus(kVirtualPortBase, low, high, out.statuses.data(),
                                                 c.bytes);
    }
    out.reads = player.RegisterReads();
    out.writes = player.RegisterWrites();
    out.dead = player.IsDead();
    // The same steps after the run on both players: the cable or power back, the latches as the
    // run left them, the page program's end, further reads.
    player.Reconnect();
    for (uint16_t offset = 0; offset <= 2; ++offset)
        out.after.push_back(driver.ReadRegister(kVirtualPortBase + offset));
    if (c.program) {
        link.SendCommand(0xA1);
        link.SendData(0x10);
    }
    for (int i = 0; i < 3; ++i) {
        out.after.push_back(link.ReadByte());
        for (uint16_t offset = 0; offset <= 2; ++offset)
            out.after.push_back(driver.ReadRegister(kVirtualPortBase + offset));
    }
    for (uint32_t p = c.page; p < c.page + 2u && p < 16384u; ++p) {
        const uint8_t* raw = player.Image(MemoryType::Internal).Page(0, p);
        out.flash.insert(out.flash.end(), raw, raw + kPageRawSize);
    }
    return out;
}

}  // namespace

TEST(RegisterRuns, ARunLeavesThePlayerAsTheSingleCallsDoInEveryState) {
    const RunCase cases[] = {
        {"whole page program", true, 70, 0, kPageRawSize, "", 0, 0x04},
        {"program from a column", true, 70, 200, kPageRawSize - 200, "", 0, 0x04},
        {"program beyond the page register", true, 70, 0, 600, "", 0, 0x04},
        {"odd program run", true, 70, 0, 77, "", 0, 0x04},
        {"program cut by power", true, 70, 0, kPageRawSize, "power-cut-after 301", 0, 0x04},
        {"program, cable pulled", true, 70, 0, kPageRawSize, "disconnect-after 300", 0, 0x04},
        {"paced program", true, 70, 0, kPageRawSize, "", 100000, 0x04},
        {"program, host control out of step", true, 70, 0, 40, "", 0, 0x00},
        {"whole page read", false, 70, 0, kPageRawSize, "", 0, 0x04},
        {"read across two page ends", false, 70, 0, 2 * kPageRawSize + 9, "", 0, 0x04},
        {"read from a column", false, 70, 250, 300, "", 0, 0x04},
        {"read past the chip's last page", false, 16383, 0, kPageRawSize + 20, "", 0, 0x04},
        {"read cut by power", false, 70, 0, 100, "power-cut-after 299", 0, 0x04},
        {"read, ready line stuck", false, 70, 0, 50, "ready-stuck", 0, 0x04},
        {"paced read", false, 70, 0, 100, "", 100000, 0x04},
        {"read, host control out of step", false, 70, 0, 10, "", 0, 0x0C},
    };
    for (const RunCase& c : cases) {
        const RunOutcome single = RunOnce(c, false);
        const RunOutcome run = RunOnce(c, true);
        EXPECT_EQ(run.statuses, single.statuses) << c.name;
        EXPECT_EQ(run.reads, single.reads) << c.name;
        EXPECT_EQ(run.writes, single.writes) << c.name;
        EXPECT_EQ(run.dead, single.dead) << c.name;
        EXPECT_EQ(run.after, single.after) << c.name;
        EXPECT_TRUE(run.flash == single.flash) << c.name;
    }
}
