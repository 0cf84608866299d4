#pragma once
// A memory held in the test's hands: the blocks of one memory in a map, with the outcomes a test
// wants put on them - a page that never holds what is written to it, a transfer that fails a given
// number of times, a port that goes away - so the device operations meet exactly those, with no
// player and no register traffic behind them. Writes and identifications are counted.
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "memview/link/protocol/FlashAccess.h"

namespace zanto::testkit {

class FakeFlash final : public FlashAccess {
public:
    explicit FakeFlash(uint16_t blocks = 256, MemoryType type = MemoryType::Internal) : type_(type) {
        table_.codes[0] = 0xE6;
        table_.totalBlocks = blocks;
    }

    // ---- What the test puts on the memory ----
    bool answers = true;        // a player answers the probe and the identification
    bool identifyFails = false; // identification finds no chips (NoFlash)
    bool portLost = false;
    // Every write of page (0..63) of block reads back with one bit turned.
    void DefectivePage(uint16_t block, size_t page) { defects_.insert({block, page}); }
    // The next times transfers of block (reads and writes) fail with error, the block untouched.
    void FailNext(uint16_t block, DeviceError error, int times = 1) {
        failures_[block] = {error, times};
    }

    // ---- What the test reads back ----
    int identifications = 0;
    std::map<uint16_t, int> writes;  // per block, every attempt that reached the memory

    bool OpenLink() override {
        if (answers) return true;
        error_ = DeviceError::NotConnected;
        return false;
    }
    bool CloseLink() override { return true; }
    bool Probe() override { return answers; }
    bool IdentifyChips() override {
        ++identifications;
        chips_ = ChipTable{};
        if (!answers || identifyFails) {
            error_ = DeviceError::NoFlash;
            return false;
        }
        chips_ = table_;
        error_ = DeviceError::None;
        return true;
    }
    const ChipTable& Chips() const override { return chips_; }
    MemoryType GetMemoryType() const override { return type_; }
    bool PortLost() const override { return portLost; }
    DeviceError LastError() const override { return error_; }
    void SetLastError(DeviceError error) override { error_ = error; }

    bool ReadBlock(uint16_t block, uint8_t* buffer, bool check) override {
        for (size_t page = 0; page < kPagesPerBlock; ++page)
            if (!ReadOnePage(block, page, buffer + page * kPageDataSize, check)) return false;
        error_ = DeviceError::None;
        return true;
    }
    bool ReadBlockPage(uint16_t block, size_t page, uint8_t* data, bool check) override {
        if (page >= kPagesPerBlock) {
            error_ = DeviceError::FlashRead;
            return false;
        }
        if (!ReadOnePage(block, page, data, check)) return false;
        error_ = DeviceError::None;
        return true;
    }
    // Stores the data; the verification reads back the pages the verify mode names (page 63, or
    // every page) and gives up after five attempts, as the link does.
    bool WriteBlock(uint16_t block, const uint8_t* data, uint16_t, uint16_t) override {
        if (!Start(block, DeviceError::FlashWrite)) return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            ++writes[block];
            Page* pages = Store(block);
            for (size_t page = 0; page < kPagesPerBlock; ++page) {
                std::memcpy(pages[page].data.data(), data + page * kPageDataSize, kPageDataSize);
                pages[page].sound = true;
                if (defects_.count({block, page})) pages[page].data[7] ^= 0x10;
            }
            if (GetVerifyMode() == VerifyMode::None) break;
            const size_t first = GetVerifyMode() == VerifyMode::Full ? 0 : kPagesPerBlock - 1;
            size_t bad = kPagesPerBlock;
            for (size_t page = first; page < kPagesPerBlock && bad == kPagesPerBlock; ++page)
                if (defects_.count({block, page})) bad = page;
            if (bad == kPagesPerBlock) break;
            if (attempt == 4) {
                error_ = block == 0 && bad == 0 ? DeviceError::MemoryFault : DeviceError::BadBlock;
                return false;
            }
        }
        error_ = DeviceError::None;
        return true;
    }
    bool FillBlock(uint16_t block, uint8_t value) override {
        Page* pages = Store(block);
        for (size_t page = 0; page < kPagesPerBlock; ++page) {
            pages[page].data.fill(value);
            pages[page].sound = true;
        }
        error_ = DeviceError::None;
        return true;
    }
    bool IsGoodBlock(uint16_t block) override {
        if (!Start(block, DeviceError::FlashRead)) return false;
        error_ = DeviceError::None;
        return true;
    }

private:
    struct Page {
        std::array<uint8_t, kPageDataSize> data;
        bool sound = false;  // programmed with its checksum (an erased page has none)
    };

    // A block inside the identified memory and no failure put on it.
    bool Start(uint16_t block, DeviceError outside) {
        if (block >= chips_.totalBlocks) {
            error_ = outside;
            return false;
        }
        auto failure = failures_.find(block);
        if (failure != failures_.end() && failure->second.second > 0) {
            --failure->second.second;
            error_ = failure->second.first;
            return false;
        }
        return true;
    }
    bool ReadOnePage(uint16_t block, size_t page, uint8_t* data, bool check) {
        if (!Start(block, DeviceError::FlashRead)) return false;
        const Page& p = Store(block)[page];
        std::memcpy(data, p.data.data(), kPageDataSize);
        if (check && (!p.sound || defects_.count({block, page}))) {
            error_ = DeviceError::PageChecksum;
            return false;
        }
        return true;
    }
    Page* Store(uint16_t block) {
        auto& pages = blocks_[block];
        if (pages.empty()) {
            pages.resize(kPagesPerBlock);
            for (Page& p : pages) p.data.fill(0xFF);
        }
        return pages.data();
    }

    MemoryType type_;
    ChipTable table_;
    ChipTable chips_;
    DeviceError error_ = DeviceError::None;
    std::map<uint16_t, std::vector<Page>> blocks_;
    std::set<std::pair<uint16_t, size_t>> defects_;
    std::map<uint16_t, std::pair<DeviceError, int>> failures_;
};

}  // namespace zanto::testkit
