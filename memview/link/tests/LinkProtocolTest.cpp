// The link protocol against the virtual player at register level: identification, pages, blocks,
// verification, retries, time-outs and the exact register traffic.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "memview/link/protocol/BlockLock.h"
#include "memview/link/format/WordChecksum.h"
#include "memview/link/testing/VirtualRig.h"

using namespace zanto;
using namespace std::chrono_literals;

namespace {

// A fake clock that lets a test act whenever the code under test sleeps.
class HookClock final : public Clock {
public:
    Duration Now() override { return inner.Now(); }
    // The inner clock advances first, then the hook runs, so the hook sees time after the sleep
    // and can change the rig before the code under test continues.
    void Sleep(Duration d) override {
        inner.Sleep(d);
        if (onSleep) onSleep(d);
    }
    int64_t CalendarSeconds() override { return inner.CalendarSeconds(); }
    FakeClock inner;
    std::function<void(Duration)> onSleep;
};

// A link whose cable goes dead from its n-th register operation for a stretch of time: writes
// are lost and the status lines float (ready low).
class LossyLink final : public LinkSession {
public:
    LossyLink(PortDriver& driver, Clock& clock) : LinkSession(driver, clock) {}
    uint8_t ReadRegister(uint16_t offset) override {
        // While the cable is dead, the status register reads 0x77 and every other register reads
        // 0xFF, so any wait on ready runs into its time-out.
        if (Lost()) return offset == kStatusRegister ? 0x77 : 0xFF;
        return LinkSession::ReadRegister(offset);
    }
    bool WriteRegister(uint16_t offset, uint8_t value) override {
        if (!Lost()) LinkSession::WriteRegister(offset, value);
        // A lost write still reports success, so the only sign of the outage comes from reads.
        return true;
    }
    uint64_t Operations() const { return operations_; }
    uint64_t loseAt = UINT64_MAX;
    Clock::Duration lostFor{};

private:
    bool Lost() {
        // Every register operation goes through Lost and counts once. The operation numbered
        // loseAt starts an outage of lostFor on the link's clock; from regainAt_ onward operations
        // reach the player again.
        if (++operations_ == loseAt) regainAt_ = GetClock().Now() + lostFor;
        return operations_ >= loseAt && GetClock().Now() < regainAt_;
    }
    uint64_t operations_ = 0;
    Clock::Duration regainAt_{};
};

// This is a deterministic pseudo-random block; different seeds give different contents, so a block
// that lands in the wrong place or mixes two writes shows up.
std::vector<uint8_t> Pattern(uint32_t seed) {
    std::vector<uint8_t> data(kBlockSize);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return data;
}

std::array<uint8_t, 16> SpareOf(const uint8_t* raw) {
    std::array<uint8_t, 16> s;
    std::memcpy(s.data(), raw + kPageDataSize, 16);
    return s;
}

// This is the spare expected on pages 0 to 62 of a block: fixed bytes, then the page data's
// checksum low byte first at 12-13.
std::array<uint8_t, 16> NormalSpare(const uint8_t* data) {
    uint16_t c = WordChecksum(data, kPageDataSize);
    return {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
            static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8), 0xFF, 0xFF};
}

// The whole raw page, data and spare together, must be 0xFF.
bool PageErased(const uint8_t* raw) {
    for (size_t i = 0; i < kPageRawSize; ++i)
        if (raw[i] != 0xFF) return false;
    return true;
}

}  // namespace

// The totals show the block count per chip code: 0x75 holds 1024, 0x73 holds 512 and 0xE6 holds
// 256. For example, 0x73 with 0xE6 is 768, and positions coded 0 add nothing.
TEST(IdentifyChips, BuildsTheChipTableOfEachLayout) {
    struct Case {
        std::vector<uint8_t> internal;
        std::optional<std::vector<uint8_t>> card;
        MemoryType type;
        std::array<uint8_t, 8> codes;
        uint16_t total;
    };
    const Case cases[] = {
        {{0x75, 0x73}, std::nullopt, MemoryType::Internal, {0x75, 0x73}, 1536},
        {{0x73, 0xE6}, std::nullopt, MemoryType::Internal, {0x73, 0xE6}, 768},
        {{0x00, 0xE6, 0x00, 0xE6}, std::nullopt, MemoryType::Internal, {0, 0xE6, 0, 0xE6}, 512},
        {{0xE6}, std::vector<uint8_t>{0x73, 0xE6}, MemoryType::Card, {0x73, 0xE6}, 768},
        {{0xE6}, std::vector<uint8_t>{0x00, 0xE6}, MemoryType::Card, {0x00, 0xE6}, 256},
    };
    for (const auto& c : cases) {
        testkit::VirtualRig rig(c.internal, c.card, c.type);
        ASSERT_TRUE(rig.Open()) << DeviceErrorName(rig.Device().LastError());
        EXPECT_EQ(rig.Device().Link().Chips().codes, c.codes);
        EXPECT_EQ(rig.Device().TotalBlocks(), c.total);
        EXPECT_EQ(rig.Device().LastError(), DeviceError::None);
        rig.Close();
    }
}

// The cases show the rule. With no chips seen at all, five passes end identification. After a pass
// that sees chips, four passes without another sighting end it. Success needs two passes that see
// chips.
TEST(IdentifyChips, NeedsTwoPassesThatSeeChips) {
    // Whether the card answers in pass 1, 2, ...; beyond the list it does not.
    struct Case {
        std::vector<bool> present;
        bool ok;
        int passes;
    };
    const Case cases[] = {
        {{true, true}, true, 2},
        {{false, true, true}, true, 3},
        {{false, false, false, false, true, true}, true, 6},
        {{false, false, false, false, false, true}, false, 5},  // five blank passes end it
        {{true, false, true}, true, 3},
        {{true, false, false, false, true}, true, 5},
        {{true, false, false, false, false, true}, false, 5},   // four more after the first
        {{false, false, false, false, true, false, false, false, true}, true, 9},
        {{false, false, false, false, true, false, false, false, false, true}, false, 9},
    };
    for (const auto& c : cases) {
        testkit::VirtualRig rig({0xE6}, std::vector<uint8_t>{0x73}, MemoryType::Card);
        HookClock clock;
        MemoryDevice d(*rig.driver, clock);
        d.Link().SetPort(kVirtualPortBase);
        d.Link().SetMemoryType(MemoryType::Card);
        ASSERT_TRUE(d.OpenLink());
        int passes = 0;
        rig.Player().SetCardRemoved(!c.present[0]);
        // Each pass is followed by a 500 ms pause, so that pause is counted as a pass. The hook
        // then sets whether the card answers in the next pass; entries past the list mean the card
        // is gone.
        clock.onSleep = [&](Clock::Duration slept) {
            if (slept != 500ms) return;
            ++passes;
            bool next = passes < static_cast<int>(c.present.size()) && c.present[passes];
            rig.Player().SetCardRemoved(!next);
        };
        EXPECT_EQ(d.Flash().IdentifyChips(), c.ok) << "case with " << c.present.size() << " entries";
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(d.LastError(), c.ok ? DeviceError::None : DeviceError::NoFlash);
        // On success the card's single 0x73 chip gives 512 blocks; on failure there is no geometry
        // at all.
        EXPECT_EQ(d.TotalBlocks(), c.ok ? 512 : 0);
        d.CloseLink();
    }
}

TEST(IdentifyChips, AMemoryWithoutChipsHasNoFlash) {
    struct Case {
        std::optional<std::vector<uint8_t>> card;
        bool removed;
    };
    // The three ways to have no chips are: no card, a removed card, and a card whose positions are
    // all empty.
    const Case cases[] = {{std::nullopt, false}, {std::vector<uint8_t>{0x75}, true},
                          {std::vector<uint8_t>{0x00, 0x00}, false}};
    for (const auto& c : cases) {
        testkit::VirtualRig rig({0xE6}, c.card, MemoryType::Card);
        rig.Player().SetCardRemoved(c.removed);
        ASSERT_TRUE(rig.Device().OpenLink());  // the player itself answers
        EXPECT_FALSE(rig.Device().Flash().IdentifyChips());
        EXPECT_EQ(rig.Device().LastError(), DeviceError::NoFlash);
        // All five blank passes ran, each with its 500 ms pause.
        EXPECT_EQ(rig.clock.TotalSlept(), 5 * 500ms);
        rig.Close();
    }
}

TEST(Blocks, WriteAndReadBackOnEveryChipPosition) {
    testkit::VirtualRig rig({0x73, 0xE6});
    ASSERT_TRUE(rig.Open());
    MemoryDevice& d = rig.Device();
    VirtualFlashImage& image = rig.Player().Image(MemoryType::Internal);
    struct Case {
        uint16_t block;
        size_t position;
        uint32_t firstPage;  // page index within the chip
    };
    // On a 0x73 chip followed by 0xE6, block 511 is the last one of position 0 and block 512
    // starts position 1 at page 0. Block 600 lies at page 88 × 64 of position 1.
    const Case cases[] = {{0, 0, 0}, {511, 0, 511 * 64}, {512, 1, 0}, {600, 1, 88 * 64},
                          {767, 1, 255 * 64}};
    for (const auto& c : cases) {
        auto data = Pattern(c.block);
        // kNoNeighbour for both neighbours means the block stands alone.
        ASSERT_TRUE(d.Flash().WriteBlock(c.block, data.data(), kNoNeighbour, kNoNeighbour))
            << c.block << " " << DeviceErrorName(d.LastError());
        for (size_t k = 0; k < kPagesPerBlock; ++k) {
            const uint8_t* raw = image.Page(c.position, c.firstPage + static_cast<uint32_t>(k));
            ASSERT_NE(raw, nullptr);
            EXPECT_EQ(std::memcmp(raw, data.data() + k * kPageDataSize, kPageDataSize), 0)
                << "block " << c.block << " page " << k;
        }
        std::vector<uint8_t> back(kBlockSize);
        ASSERT_TRUE(d.Flash().ReadBlock(c.block, back.data(), true)) << DeviceErrorName(d.LastError());
        EXPECT_EQ(back, data) << c.block;
    }
    rig.Close();
}

TEST(Blocks, SparesCarryChecksumsAndTheFilesNeighbours) {
    struct Case {
        uint16_t previous;
        uint16_t next;
        std::array<uint8_t, 6> nextBytes;
        std::array<uint8_t, 6> previousBytes;
        std::array<uint8_t, 2> previousInChip;
    };
    const std::array<uint8_t, 6> none = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // On 0x75 then 0x73, block 1027 is block 3 of position 1. Its page address is 3 × 64 = 192 =
    // 0xC0, so its bytes are 00 C0 00, position 01 01, and in-chip 00 03.
    const Case cases[] = {
        {kNoNeighbour, kNoNeighbour, none, none, {0xFF, 0xFF}},
        // A middle block: blocks 4 and 6 of a 0x75 chip (page addresses 256 and 384).
        {4, 6, {0x00, 0x80, 0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, {0x00, 0x04}},
        {kNoNeighbour, 6, {0x00, 0x80, 0x01, 0x00, 0x00, 0x00}, none, {0xFF, 0xFF}},  // first
        {1027, kNoNeighbour, none, {0x00, 0xC0, 0x00, 0x00, 0x01, 0x01}, {0x00, 0x03}},  // last
    };
    testkit::VirtualRig rig({0x75, 0x73});
    ASSERT_TRUE(rig.Open());
    for (const auto& c : cases) {
        auto data = Pattern(c.previous ^ c.next);
        ASSERT_TRUE(rig.Device().Flash().WriteBlock(5, data.data(), c.previous, c.next));
        // Pages 0 to 62 carry the plain spare; only page 63 carries the neighbour links.
        for (size_t k = 0; k + 1 < kPagesPerBlock; ++k)
            EXPECT_EQ(SpareOf(rig.Player().BlockPage(MemoryType::Internal, 5, k)),
                      NormalSpare(data.data() + k * kPageDataSize)) << k;
        auto link = SpareOf(rig.Player().BlockPage(MemoryType::Internal, 5, 63));
        const uint8_t* last = data.data() + 63 * kPageDataSize;
        // In the link page's spare, bytes 0-5 hold the next block's address, bytes 6-11 the
        // previous one's, bytes 12-13 this page's checksum, and bytes 14-15 the previous block's
        // number within its chip, high byte first.
        EXPECT_TRUE(std::equal(c.nextBytes.begin(), c.nextBytes.end(), link.begin()));
        EXPECT_TRUE(std::equal(c.previousBytes.begin(), c.previousBytes.end(), link.begin() + 6));
        EXPECT_TRUE(ChecksumPasses(last, kPageDataSize, static_cast<uint16_t>(link[12] | (link[13] << 8))));
        EXPECT_EQ(link[14], c.previousInChip[0]);
        EXPECT_EQ(link[15], c.previousInChip[1]);
    }
    // A block of 0xFF carries checksum 00 01 in every spare.
    std::vector<uint8_t> ones(kBlockSize, 0xFF);
    // A 0xFF page sums to 0xFF00, so its checksum is 0x0100, stored low byte first as 00 01. This
    // holds on every page, the link page included.
    ASSERT_TRUE(rig.Device().Flash().WriteBlock(9, ones.data(), kNoNeighbour, kNoNeighbour));
    for (size_t k = 0; k < kPagesPerBlock; ++k) {
        auto spare = SpareOf(rig.Player().BlockPage(MemoryType::Internal, 9, k));
        EXPECT_EQ(spare[12], 0x00);
        EXPECT_EQ(spare[13], 0x01);
    }
    rig.Close();
}

TEST(Blocks, OutOfRangeBlocksAreRefused) {
    testkit::VirtualRig rig({0xE6});
    ASSERT_TRUE(rig.Open());
    MemoryDevice& d = rig.Device();
    std::vector<uint8_t> buffer(kBlockSize, 0x11);
    struct Case {
        uint16_t block;
        bool write;
        DeviceError error;
        uint64_t writes, reads;  // register traffic: none, or the probe and greeting only
    };
    // Blocks 8192 and 0xFFFF are refused before any register traffic. Blocks 256 and 8191 lie
    // beyond the 256 blocks of a single 0xE6 chip but are refused only after the probe and the
    // greeting: 6 + 17 = 23 writes and 4 + 4 = 8 reads, matching the costs in RegisterTraffic.
    const Case cases[] = {
        {8192, false, DeviceError::FlashRead, 0, 0},
        {0xFFFF, true, DeviceError::FlashWrite, 0, 0},
        {256, false, DeviceError::FlashRead, 23, 8},
        {256, true, DeviceError::FlashWrite, 23, 8},
        {8191, true, DeviceError::FlashWrite, 23, 8},
    };
    for (const auto& c : cases) {
        rig.Player().ResetCounters();
        bool ok = c.write ? d.Flash().WriteBlock(c.block, buffer.data(), kNoNeighbour, kNoNeighbour)
                          : d.Flash().ReadBlock(c.block, buffer.data(), true);
        EXPECT_FALSE(ok);
        EXPECT_EQ(d.LastError(), c.error) << c.block;
        EXPECT_EQ(rig.Player().RegisterWrites(), c.writes) << c.block;
        EXPECT_EQ(rig.Player().RegisterReads(), c.reads) << c.block;
        // The error would otherwise carry over into the next case.
        d.ClearError();
    }
    rig.Close();
}

TEST(Blocks, ACheckedReadCatchesACorruptPage) {
    testkit::VirtualRig rig({0xE6});
    ASSERT_TRUE(rig.Open());
    MemoryDevice& d = rig.Device();
    auto data = Pattern(3);
    ASSERT_TRUE(d.Flash().WriteBlock(3, data.data(), kNoNeighbour, kNoNeighbour));
    // One bit is flipped in the data of page 40 without touching its spare, so the stored checksum
    // no longer matches.
    rig.Player().BlockPage(MemoryType::Internal, 3, 40)[100] ^= 0x01;
    std::vector<uint8_t> back(kBlockSize);
    EXPECT_FALSE(d.Flash().ReadBlock(3, back.data(), true));
    EXPECT_EQ(d.LastError(), DeviceError::PageChecksum);
    // An unchecked read hands back the corrupt data and leaves the error at None.
    EXPECT_TRUE(d.Flash().ReadBlock(3, back.data(), false));
    EXPECT_EQ(d.LastError(), DeviceError::None);
    EXPECT_EQ(back[40 * 512 + 100], data[40 * 512 + 100] ^ 0x01);
    // An erased block does not pass a checked read either.
    EXPECT_FALSE(d.Flash().ReadBlock(4, back.data(), true));
    EXPECT_EQ(d.LastError(), DeviceError::PageChecksum);
    rig.Close();
}

TEST(Blocks, VerificationRewritesUpToFiveTimes) {
    struct Case {
        VerifyMode mode;
        uint16_t block;
        int page;      // the page whose programs do not take
        int failures;  // how many times
        bool ok;
        DeviceError error;
        bool stored;   // the block reads back right afterwards
    };
    // A block gets at most five programs. With four failures the fifth program takes; with five
    // failures the block is bad. With VerifyMode::None the write reports success even though the
    // data did not stay.
    const Case cases[] = {
        {VerifyMode::Quick, 7, 63, 1, true, DeviceError::None, true},
        {VerifyMode::Quick, 7, 63, 4, true, DeviceError::None, true},
        {VerifyMode::Quick, 7, 63, 5, false, DeviceError::BadBlock, false},
        {VerifyMode::Full, 7, 63, 4, true, DeviceError::None, true},
        {VerifyMode::Full, 7, 63, 5, false, DeviceError::BadBlock, false},
        {VerifyMode::None, 7, 63, 1, true, DeviceError::None, false},  // nobody looks
        // Quick verification reads page 63 only; full verification reads every page.
        {VerifyMode::Quick, 7, 10, 1, true, DeviceError::None, false},
        {VerifyMode::Full, 7, 10, 2, true, DeviceError::None, true},
        {VerifyMode::Full, 7, 10, 5, false, DeviceError::BadBlock, false},
        // A mismatch on the very first page of the memory is a memory fault.
        {VerifyMode::Full, 0, 0, 5, false, DeviceError::MemoryFault, false},
        {VerifyMode::Full, 1, 0, 5, false, DeviceError::BadBlock, false},
    };
    for (const auto& c : cases) {
        testkit::VirtualRig rig({0xE6});
        ASSERT_TRUE(rig.Open());
        MemoryDevice& d = rig.Device();
        d.Flash().SetVerifyMode(c.mode);
        auto data = Pattern(7);
        // The next programs of the given page do not take, as many times as given, so verification
        // sees a mismatch each time.
        rig.Player().FailVerify(MemoryType::Internal, c.block, c.failures, c.page);
        // The next neighbour 8 puts link bytes on page 63, the page a quick verification reads.
        EXPECT_EQ(d.Flash().WriteBlock(c.block, data.data(), kNoNeighbour, 8), c.ok);
        EXPECT_EQ(d.LastError(), c.error);
        std::vector<uint8_t> back(kBlockSize);
        EXPECT_EQ(d.Flash().ReadBlock(c.block, back.data(), true) && back == data, c.stored);
        rig.Close();
    }
}

TEST(Blocks, FlashFailuresNameTheirCause) {
    struct Case {
        const char* what;
        MemoryType type;
        uint16_t block;
        void (*fault)(VirtualPlayer&, MemoryType, uint16_t);
        DeviceError error;
    };
    // Captureless lambdas convert to the plain function pointer that Case holds.
    auto eraseFails = [](VirtualPlayer& p, MemoryType t, uint16_t b) { p.FailErase(t, b); };
    auto programFails = [](VirtualPlayer& p, MemoryType t, uint16_t b) { p.FailProgram(t, b); };
    auto protect = [](VirtualPlayer& p, MemoryType, uint16_t) { p.SetWriteProtected(true); };
    // An erase or program failure on block 0 of the memory is a MemoryFault on both internal
    // memory and card. Block 256, though it is block 0 of the second chip, is only a BadBlock.
    // Write protection gives FlashWrite, whatever the block.
    const Case cases[] = {
        {"erase, block 0", MemoryType::Internal, 0, eraseFails, DeviceError::MemoryFault},
        {"erase, block 7", MemoryType::Internal, 7, eraseFails, DeviceError::BadBlock},
        {"program, block 0", MemoryType::Internal, 0, programFails, DeviceError::MemoryFault},
        {"program, block 7", MemoryType::Internal, 7, programFails, DeviceError::BadBlock},
        {"program, second chip's block 0", MemoryType::Internal, 256, programFails,
         DeviceError::BadBlock},
        {"card erase, block 0", MemoryType::Card, 0, eraseFails, DeviceError::MemoryFault},
        {"card program, block 3", MemoryType::Card, 3, programFails, DeviceError::BadBlock},
        {"write protected", MemoryType::Internal, 7, protect, DeviceError::FlashWrite},
        {"write protected, block 0", MemoryType::Internal, 0, protect, DeviceError::FlashWrite},
    };
    for (const auto& c : cases) {
        testkit::VirtualRig rig({0xE6, 0xE6}, std::vector<uint8_t>{0xE6}, c.type);
        ASSERT_TRUE(rig.Open());
        c.fault(rig.Player(), c.type, c.block);
        auto data = Pattern(1);
        EXPECT_FALSE(rig.Device().Flash().WriteBlock(c.block, data.data(), kNoNeighbour, kNoNeighbour)) << c.what;
        EXPECT_EQ(rig.Device().LastError(), c.error) << c.what;
        // The retrying wrapper does not retry a bad block.
        rig.Device().ClearError();
        rig.clock.Advance(1s);
        auto slept = rig.clock.TotalSlept();
        bool retried = rig.Device().Flash().WriteBlockRetry(c.block, data.data(), kNoNeighbour, kNoNeighbour);
        EXPECT_FALSE(retried) << c.what;
        EXPECT_EQ(rig.Device().LastError(), c.error) << c.what;
        // For a bad block the wrapper returns at once, with no pause.
        if (c.error == DeviceError::BadBlock) {
            EXPECT_EQ(rig.clock.TotalSlept(), slept) << c.what;
        }
        rig.Close();
    }
}

TEST(WaitReady, GivesUpAfterOneSecondAcrossTheTickWrap) {
    const uint64_t wrap = 1ull << 32;
    // The starts lie before, at and past multiples of 2^32 ms, where a 32-bit millisecond tick
    // wraps. The wait must still last one second from every start.
    const uint64_t starts[] = {0, 5000, wrap - 300, wrap - 1, wrap, 3 * wrap - 999};
    for (uint64_t start : starts) {
        testkit::VirtualRig rig({0xE6});
        ASSERT_TRUE(rig.Open());
        // The fake clock is moved forward to the chosen absolute time.
        rig.clock.Advance(std::chrono::milliseconds(start) - rig.clock.Now());
        auto before = rig.clock.TotalSlept();
        rig.Player().SetReadyStuck(true);
        std::vector<uint8_t> buffer(kBlockSize);
        EXPECT_FALSE(rig.Device().Flash().ReadBlock(2, buffer.data(), false));
        EXPECT_EQ(rig.Device().LastError(), DeviceError::Timeout);
        auto waited = rig.clock.TotalSlept() - before;
        EXPECT_GE(waited, 999ms) << start;
        EXPECT_LE(waited, 1001ms) << start;
        rig.Close();
    }
}

TEST(RetryWrappers, IdentifyTheChipsAgainAndRetryOnce) {
    struct Case {
        const char* what;
        bool write;
        Clock::Duration lostFor;
        bool cancel;
        bool ok;
        DeviceError error;
    };
    // With an outage of 1.5 s, the first try times out after one second and the retry identifies
    // the chips again. Its two 500 ms pauses outlast the outage, so the retry succeeds. With an
    // outage of an hour, the retry fails too. With the cancel event set, Cancelled is reported
    // instead.
    const Case cases[] = {
        {"read, link back after 1.5 s", false, 1500ms, false, true, DeviceError::None},
        {"write, link back after 1.5 s", true, 1500ms, false, true, DeviceError::None},
        {"read, link gone", false, 3600s, false, false, DeviceError::Timeout},
        {"write, link gone", true, 3600s, false, false, DeviceError::Timeout},
        {"read, cancelled", false, 1500ms, true, false, DeviceError::Cancelled},
        {"write, cancelled", true, 1500ms, true, false, DeviceError::Cancelled},
    };
    for (const auto& c : cases) {
        testkit::VirtualRig rig({0xE6});
        // This LossyLink goes through the same driver and clock as the rig, and a flash and device
        // are built on top of it.
        LossyLink link(*rig.driver, rig.clock);
        LinkFlash flash(link);
        MemoryDevice d(flash, rig.clock, &link);
        link.SetPort(kVirtualPortBase);
        ASSERT_TRUE(d.OpenLink() && d.Flash().IdentifyChips());
        auto data = Pattern(12);
        if (!c.write) {
            // A read needs a written block to find.
            ASSERT_TRUE(d.Flash().WriteBlock(12, data.data(), kNoNeighbour, kNoNeighbour));
        }
        if (c.cancel) d.CancelEvent().Set();
        // A block transfer costs tens of thousands of register operations (71582 writes for a
        // write, as RegisterTraffic shows), so 20000 operations in, the cable dies partway through
        // the block.
        link.loseAt = link.Operations() + 20000;  // in the middle of the block transfer
        link.lostFor = c.lostFor;
        std::vector<uint8_t> back(kBlockSize);
        auto sleptBefore = rig.clock.TotalSlept();
        bool ok = c.write ? d.Flash().WriteBlockRetry(12, data.data(), kNoNeighbour, kNoNeighbour)
                          : d.Flash().ReadBlockRetry(12, back.data(), true);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(d.LastError(), c.error) << c.what;
        if (c.ok) {
            ASSERT_TRUE(d.Flash().ReadBlock(12, back.data(), true)) << c.what;
            EXPECT_EQ(back, data) << c.what;
            // Identifying the chips again must find the same single 0xE6 chip.
            EXPECT_EQ(d.TotalBlocks(), 256) << c.what;
            // One time-out, then identification passes with their pauses.
            EXPECT_GE(rig.clock.TotalSlept() - sleptBefore, 1000ms + 2 * 500ms) << c.what;
        }
        d.CloseLink();
    }
}

TEST(FillBlock, ProgramsEveryPageWithTheValueAndAlwaysSucceeds) {
    struct Case {
        uint8_t value;
        bool eraseFails;
    };
    // The last case makes the erase fail; FillBlock must still report success and clear the error.
    const Case cases[] = {{0x00, false}, {0xFF, false}, {0x5A, false}, {0x00, true}};
    for (const auto& c : cases) {
        testkit::VirtualRig rig({0x73, 0xE6});
        ASSERT_TRUE(rig.Open());
        MemoryDevice& d = rig.Device();
        auto data = Pattern(2);
        for (uint16_t block : {uint16_t(2), uint16_t(600)})
            ASSERT_TRUE(d.Flash().WriteBlock(block, data.data(), kNoNeighbour, kNoNeighbour));
        for (uint16_t block : {uint16_t(2), uint16_t(600)}) {
            if (c.eraseFails) rig.Player().FailErase(MemoryType::Internal, block);
            // The Timeout set here must be replaced by None, which shows that FillBlock resets the
            // error.
            d.SetLastError(DeviceError::Timeout);
            EXPECT_TRUE(d.Flash().FillBlock(block, c.value));
            EXPECT_EQ(d.LastError(), DeviceError::None);
            if (c.eraseFails) continue;
            std::vector<uint8_t> page(kPageDataSize, c.value);
            const uint16_t sum = WordChecksum(page.data(), page.size());
            for (size_t k = 0; k < kPagesPerBlock; ++k) {
                const uint8_t* raw = rig.Player().BlockPage(MemoryType::Internal, block, k);
                EXPECT_EQ(std::memcmp(raw, page.data(), kPageDataSize), 0) << block << "/" << k;
                for (size_t i = 0; i < kPageSpareSize; ++i) {
                    // Every spare byte carries the fill value except bytes 12-13, which hold the
                    // checksum of the filled data, low byte first. For 0xFF the checksum is
                    // 0x0100.
                    uint8_t want = i == 12 ? uint8_t(sum & 0xFF) : i == 13 ? uint8_t(sum >> 8) : c.value;
                    EXPECT_EQ(raw[kPageDataSize + i], want) << block << "/" << k << "/" << i;
                }
            }
        }
        // The neighbours are untouched.
        std::vector<uint8_t> back(kBlockSize);
        // Block 3 was never written, so its checksum fails and the checked read is refused.
        EXPECT_FALSE(d.Flash().ReadBlock(3, back.data(), true));  // still erased
        rig.Close();
    }
}

TEST(IsGoodBlock, LooksAtTheFactoryMarkOfEveryEraseUnit) {
    struct Case {
        const char* what;
        uint16_t block;
        int markUnit;        // -1: no mark; else the erase unit whose first pages carry it
        int markPage;        // 0 or 1 within the unit
        bool stuck;
        bool good;
        DeviceError error;
    };
    const Case cases[] = {
        {"clean", 10, -1, 0, false, true, DeviceError::None},
        {"marked, unit 0 page 0", 10, 0, 0, false, false, DeviceError::None},
        {"marked, unit 3 page 1", 10, 3, 1, false, false, DeviceError::None},
        {"beyond the memory", 256, -1, 0, false, false, DeviceError::FlashRead},
        {"no answer", 10, -1, 0, true, false, DeviceError::Timeout},
    };
    for (const auto& c : cases) {
        testkit::VirtualRig rig({0xE6});  // 4 erase units of 16 pages
        ASSERT_TRUE(rig.Open());
        if (c.markUnit >= 0)
            rig.Player().BlockPage(MemoryType::Internal, c.block, c.markUnit * 16 + c.markPage)[512 + 5] = 0x00;
        rig.Player().SetReadyStuck(c.stuck);
        // The Unstable set here shows that a verdict about marks sets the error to None. A block
        // out of range sets FlashRead, and a player that never becomes ready sets Timeout.
        rig.Device().SetLastError(DeviceError::Unstable);
        EXPECT_EQ(rig.Device().Flash().IsGoodBlock(c.block), c.good) << c.what;
        EXPECT_EQ(rig.Device().LastError(), c.error) << c.what;
        rig.Close();
    }
    // The player's own factory marks are found the same way.
    testkit::VirtualRig rig({0x75});
    ASSERT_TRUE(rig.Open());
    ASSERT_TRUE(rig.Player().MarkFactoryBad(MemoryType::Internal, 77));
    EXPECT_FALSE(rig.Device().Flash().IsGoodBlock(77));
    EXPECT_TRUE(rig.Device().Flash().IsGoodBlock(78));
    rig.Close();
}

TEST(PowerCut, TheImageKeepsExactlyThePagesProgrammedBeforeIt) {
    // The cuts fall at various depths of the write: during the erase, during programming and near
    // the end.
    const uint64_t cuts[] = {200, 5000, 40000, 70000};
    for (uint64_t cut : cuts) {
        testkit::VirtualRig rig({0xE6});
        ASSERT_TRUE(rig.Open());
        MemoryDevice& d = rig.Device();
        auto old = Pattern(1);
        ASSERT_TRUE(d.Flash().WriteBlock(20, old.data(), kNoNeighbour, kNoNeighbour));
        auto data = Pattern(2);
        rig.Player().PowerCutAfter(cut);
        EXPECT_FALSE(d.Flash().WriteBlock(20, data.data(), kNoNeighbour, kNoNeighbour)) << cut;
        EXPECT_NE(d.LastError(), DeviceError::None);
        // Each page is either the old one, erased, or the new one complete; the new pages form
        // a prefix of the block.
        size_t newPages = 0, erased = 0, oldPages = 0;
        for (size_t k = 0; k < kPagesPerBlock; ++k) {
            const uint8_t* raw = rig.Player().BlockPage(MemoryType::Internal, 20, k);
            if (PageErased(raw)) {
                ++erased;
            } else if (std::memcmp(raw, data.data() + k * 512, 512) == 0) {
                // A new page after an erased or old page would mean the pages were not programmed
                // in order.
                EXPECT_EQ(erased + oldPages, 0u) << "page " << k << " cut " << cut;
                // The spare of page 63 holds links, so only pages 0 to 62 are compared with the
                // plain spare.
                if (k < 63) {
                    EXPECT_EQ(SpareOf(raw), NormalSpare(data.data() + k * 512));
                }
                ++newPages;
            } else {
                EXPECT_EQ(std::memcmp(raw, old.data() + k * 512, 512), 0) << "page " << k;
                ++oldPages;
            }
        }
        EXPECT_EQ(newPages + erased + oldPages, kPagesPerBlock);
        // Power back: the block is a clear checksum failure, never silently wrong data.
        rig.Player().Reconnect();
        d.ClearError();
        ASSERT_TRUE(d.OpenLink() && d.Flash().IdentifyChips());
        std::vector<uint8_t> back(kBlockSize);
        bool ok = d.Flash().ReadBlock(20, back.data(), true);
        if (ok) {
            EXPECT_TRUE(back == old || back == data) << cut;
        } else {
            EXPECT_EQ(d.LastError(), DeviceError::PageChecksum) << cut;
        }
        rig.Close();
    }
}

TEST(RegisterTraffic, IsExactlyWhatTheProtocolPrescribes) {
    // Byte-level costs: SendCommand/SendData 3 writes, SendDataFast 2 writes, ReadByte 2 writes
    // and 4 reads, reset 1 write, a wait on a ready player 1 read.
    constexpr uint64_t probeW = 1 + 3 + 2, probeR = 4;
    // The greeting is five commands plus one fast data byte.
    constexpr uint64_t greetW = 5 * 3 + 2, greetR = 4;
    constexpr uint64_t eraseW = 12 * 3 + 2, eraseR = 1 + 4;
    // A page program costs 9 commands, 528 fast data bytes (512 data plus 16 spare), 2 data bytes,
    // 3 commands and one reset. Its reads are one ready wait and one read byte.
    constexpr uint64_t programW = 9 * 3 + 528 * 2 + 2 * 3 + 3 * 3 + 2, programR = 1 + 4;
    // A page read costs 8 commands, one data byte and 528 fast data bytes. Its reads are a ready
    // wait, 528 bytes of 4 reads each, and one more.
    constexpr uint64_t readW = 8 * 3 + 3 + 528 * 2, readR = 1 + 528 * 4 + 1;
    struct Case {
        uint8_t chip;
        uint64_t units;
    };
    // The erase units per block are 2 for 0x75 and 0x73 and 4 for 0xE6.
    for (const Case c : {Case{0x75, 2}, Case{0x73, 2}, Case{0xE6, 4}}) {
        testkit::VirtualRig rig({c.chip});
        ASSERT_TRUE(rig.Open());
        auto data = Pattern(5);
        rig.Player().ResetCounters();
        // A write consists of the probe, the greeting, one erase per unit, 64 page programs and a
        // single page read back.
        ASSERT_TRUE(rig.Device().Flash().WriteBlock(5, data.data(), kNoNeighbour, kNoNeighbour));
        EXPECT_EQ(rig.Player().RegisterWrites(),
                  probeW + greetW + c.units * eraseW + 64 * programW + readW);
        EXPECT_EQ(rig.Player().RegisterReads(),
                  probeR + greetR + c.units * eraseR + 64 * programR + readR);
        std::vector<uint8_t> back(kBlockSize);
        rig.Player().ResetCounters();
        ASSERT_TRUE(rig.Device().Flash().ReadBlock(5, back.data(), true));
        EXPECT_EQ(rig.Player().RegisterWrites(), probeW + greetW + 64 * readW);
        EXPECT_EQ(rig.Player().RegisterReads(), probeR + greetR + 64 * readR);
        rig.Close();
    }
    // For a 0x75 write the total is 6 + 17 + 2 × 38 + 64 × 1100 + 1083 = 71582 writes. For a
    // checked read it is 8 + 64 × 2114 = 135304 reads.
    EXPECT_EQ(probeW + greetW + 2 * eraseW + 64 * programW + readW, 71582u);
    EXPECT_EQ(probeR + greetR + 64 * readR, 135304u);
}

TEST(BlockLock, KeepsBlockTransfersOfTwoDevicesApart) {
    // Two memories of one player written from two threads at once: each block arrives whole.
    testkit::VirtualRig rig({0xE6}, std::vector<uint8_t>{0xE6});
    // The card device shares the rig's driver and clock, so both memories are driven through one
    // player.
    MemoryDevice card(*rig.driver, rig.clock);
    card.Link().SetPort(kVirtualPortBase);
    card.Link().SetMemoryType(MemoryType::Card);
    ASSERT_TRUE(rig.Open());
    ASSERT_TRUE(card.Flash().IdentifyChips());
    auto a = Pattern(21), b = Pattern(22);
    constexpr uint16_t kBlocks = 40;
    std::atomic<int> ready{0};
    // Each thread counts itself into ready and spins until both have arrived, so the two write
    // loops overlap.
    auto writeAll = [&](MemoryDevice& d, const std::vector<uint8_t>& data) {
        ++ready;
        while (ready.load() < 2) std::this_thread::yield();  // start together
        bool ok = true;
        // The write comes before && so that every block is written even after a failure; the other
        // order would stop writing at the first one.
        for (uint16_t n = 1; n <= kBlocks; ++n)
            ok = d.Flash().WriteBlock(n, data.data(), kNoNeighbour, kNoNeighbour) && ok;
        return ok;
    };
    bool okB = false;
    std::thread other([&] { okB = writeAll(card, b); });
    const bool okA = writeAll(rig.Device(), a);
    other.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    std::vector<uint8_t> back(kBlockSize);
    for (uint16_t n = 1; n <= kBlocks; ++n) {
        ASSERT_TRUE(rig.Device().Flash().ReadBlock(n, back.data(), true));
        EXPECT_EQ(back, a) << n;
        ASSERT_TRUE(card.Flash().ReadBlock(n, back.data(), true));
        EXPECT_EQ(back, b) << n;
    }
    // A thread holding the lock may still transfer blocks itself.
    std::lock_guard hold(BlockLock());
    EXPECT_TRUE(rig.Device().Flash().ReadBlock(1, back.data(), true));
    rig.Close();
}
