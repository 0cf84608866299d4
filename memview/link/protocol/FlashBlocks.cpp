// Block level of the protocol: 32-KB block read and verified write, the retrying wrappers, fill and
// the good-block test.
#include <cstring>
#include <mutex>

#include "memview/link/protocol/BlockLock.h"
#include "memview/link/device/MemoryDevice.h"

#include <functional>
#include "memview/link/format/LittleEndian.h"
#include "memview/link/format/WordChecksum.h"

namespace zanto {

namespace {

// Copies the block's start address and moves its page address by page, keeping every other field
// of start.
BlockAddress AtPage(const BlockAddress& start, size_t page) {
    BlockAddress a = start;
    a.SetPageAddress(static_cast<uint16_t>(start.PageAddress() + page));
    return a;
}

}  // namespace

std::array<uint8_t, kPageSpareSize> MemoryDevice::LinkSpare(uint16_t previous,
                                                            uint16_t next) const {
    // Bytes of the spare that no neighbour fills stay 0xFF, and bytes 12 and 13 start at 0. The
    // next block's address goes into bytes 0..5, the previous block's into 6..11 with its bytes 8
    // and 9 in 14 and 15.
    std::array<uint8_t, kPageSpareSize> spare;
    spare.fill(0xFF);
    spare[12] = spare[13] = 0;
    if (next != kNoNeighbour) {
        BlockAddress n = AddressOf(next);
        for (size_t i = 0; i < 6; ++i) spare[i] = n.bytes[i];
    }
    if (previous != kNoNeighbour) {
        BlockAddress p = AddressOf(previous);
        for (size_t i = 0; i < 6; ++i) spare[6 + i] = p.bytes[i];
        spare[14] = p.bytes[8];
        spare[15] = p.bytes[9];
    }
    return spare;
}

VerifyMode MemoryDevice::SetVerifyMode(VerifyMode mode) {
    VerifyMode previous = verifyMode_;
    verifyMode_ = mode;
    return previous;
}

// The range check comes before any port traffic, but the memory-size check comes after the
// handshake. A failure to answer gives NotConnected and a failed greeting gives HandshakeFailed;
// both range checks report the caller's failure code.
bool MemoryDevice::StartBlockTransfer(uint16_t block, DeviceError failure, BlockAddress& start) {
    if (block >= kBlockLimit) {
        lastError_ = failure;
        return false;
    }
    start = AddressOf(block);
    if (!Probe()) {
        lastError_ = DeviceError::NotConnected;
        return false;
    }
    if (!Greet()) {
        lastError_ = DeviceError::HandshakeFailed;
        return false;
    }
    if (start.BeyondMemory()) {
        lastError_ = failure;
        return false;
    }
    return true;
}

bool MemoryDevice::ReadBlock(uint16_t block, uint8_t* buffer, bool check) {
    // Held for the whole block, so pages of one block transfer never interleave with another
    // transfer on the port.
    std::lock_guard lock(BlockLock());
    BlockAddress start;
    if (!StartBlockTransfer(block, DeviceError::FlashRead, start)) return false;
    const uint8_t chip = ChipSelectOf(start);
    for (size_t k = 0; k < kPagesPerBlock; ++k) {
        // A failed page ends the read, leaving whatever error the page read set and a partly
        // filled buffer.
        if (!ReadPage(chip, AtPage(start, k), buffer + k * kPageDataSize, nullptr, check))
            return false;
    }
    lastError_ = DeviceError::None;
    return true;
}

bool MemoryDevice::ReadBlockPage(uint16_t block, size_t page, uint8_t* data, bool check) {
    std::lock_guard lock(BlockLock());
    BlockAddress start;
    if (!StartBlockTransfer(block, DeviceError::FlashRead, start)) return false;
    // The page is range-checked only after the player has been probed and greeted.
    if (page >= kPagesPerBlock) {
        lastError_ = DeviceError::FlashRead;
        return false;
    }
    if (!ReadPage(ChipSelectOf(start), AtPage(start, page), data, nullptr, check)) return false;
    lastError_ = DeviceError::None;
    return true;
}

bool MemoryDevice::ProgramBlock(const uint8_t* data, const BlockAddress& start,
                                std::array<uint8_t, kPageSpareSize> linkSpare) {
    const uint8_t chip = ChipSelectOf(start);
    for (size_t u = 0; u < start.UnitsPerBlock(); ++u) {
        // Every erase unit of the block is erased before any page is programmed.
        if (!EraseUnit(chip, AtPage(start, u * start.PagesPerUnit()))) return false;
    }
    std::array<uint8_t, kPageSpareSize> spare;
    for (size_t k = 0; k < kPagesPerBlock; ++k) {
        const bool last = k == kPagesPerBlock - 1;
        // Only the last page carries the link spare; every other page gets kNormalSpare.
        spare = last ? linkSpare : kNormalSpare;
        if (!ProgramPage(chip, AtPage(start, k), data + k * kPageDataSize, spare.data()))
            return false;
    }
    lastError_ = DeviceError::None;
    return true;
}

bool MemoryDevice::VerifyBlock(const uint8_t* data, const BlockAddress& start,
                               const std::array<uint8_t, kPageSpareSize>& linkSpare) {
    const uint8_t chip = ChipSelectOf(start);
    std::array<uint8_t, kPageSpareSize> expected = linkSpare;
    const uint8_t* lastPage = data + (kPagesPerBlock - 1) * kPageDataSize;
    const uint16_t checksum = WordChecksum(lastPage, kPageDataSize);
    // The expected spare is the link spare with the word checksum of the last page's data stored
    // little-endian in bytes 12 and 13, where LinkSpare left zeros.
    WriteLe16(expected.data() + 12, checksum);

    uint8_t page[kPageDataSize];
    uint8_t spare[kPageSpareSize];
    // Quick reads back only the last page; Full reads every page. Each read is checked, but page
    // data is compared only in Full mode.
    const size_t first = verifyMode_ == VerifyMode::Full ? 0 : kPagesPerBlock - 1;
    for (size_t k = first; k < kPagesPerBlock; ++k) {
        const BlockAddress at = AtPage(start, k);
        bool same = ReadPage(chip, at, page, spare, true);
        if (same && verifyMode_ == VerifyMode::Full)
            same = std::memcmp(page, data + k * kPageDataSize, kPageDataSize) == 0;
        if (same && k == kPagesPerBlock - 1)
            same = std::memcmp(spare, expected.data(), kPageSpareSize) == 0;
        if (!same) {
            const bool firstPage = chip == ChipSelectCode(memoryType_, 0) && at.Column() == 0 &&
                                   at.PageAddress() == 0;
            // A mismatch at column 0, page address 0 of the memory type's chip 0 is a MemoryFault;
            // any other mismatch marks the block bad.
            lastError_ = firstPage ? DeviceError::MemoryFault : DeviceError::BadBlock;
            return false;
        }
    }
    return true;
}

bool MemoryDevice::WriteBlock(uint16_t block, const uint8_t* data, uint16_t previous,
                              uint16_t next) {
    std::lock_guard lock(BlockLock());
    BlockAddress start;
    if (!StartBlockTransfer(block, DeviceError::FlashWrite, start)) return false;
    const auto linkSpare = LinkSpare(previous, next);
    // With verification off the block is programmed once and never read back.
    if (verifyMode_ == VerifyMode::None) return ProgramBlock(data, start, linkSpare);
    // Up to five program-and-verify rounds. A failed program ends at once, and after five
    // mismatches the last verify error stays.
    for (int attempt = 0; attempt < 5; ++attempt) {
        lastError_ = DeviceError::None;
        if (!ProgramBlock(data, start, linkSpare)) return false;
        if (VerifyBlock(data, start, linkSpare)) {
            lastError_ = DeviceError::None;
            return true;
        }
    }
    return false;
}

bool MemoryDevice::RetryOnce(const std::function<bool()>& transfer) {
    if (transfer()) return true;
    // Whatever an empty bus made of the transfer, the reason is that the port went away.
    if (driver_.PortLost()) {
        lastError_ = DeviceError::NotConnected;
        return false;
    }
    // A bad block stays bad, so identifying the chips again and retrying would not help.
    if (lastError_ == DeviceError::BadBlock) return false;
    if (cancelEvent_.IsSet()) {
        lastError_ = DeviceError::Cancelled;
        return false;
    }
    // Anything else may be a player that lost its place: identify the chips again, then once more.
    const DeviceError remembered = lastError_;
    lastError_ = DeviceError::None;
    if (!IdentifyChips()) {
        // If the chips cannot be identified again, the caller sees the transfer's original error,
        // not the identification's.
        lastError_ = remembered;
        return false;
    }
    return transfer();
}

bool MemoryDevice::ReadBlockRetry(uint16_t block, uint8_t* buffer, bool check) {
    // The lambda captures by reference, which holds because RetryOnce calls it before returning.
    return RetryOnce([&] { return ReadBlock(block, buffer, check); });
}

bool MemoryDevice::WriteBlockRetry(uint16_t block, const uint8_t* data, uint16_t previous,
                                   uint16_t next) {
    return RetryOnce([&] { return WriteBlock(block, data, previous, next); });
}

bool MemoryDevice::FillBlock(const BlockAddress& address, uint8_t value) {
    const uint8_t chip = ChipSelectOf(address);
    uint8_t page[kPageDataSize];
    std::memset(page, value, sizeof page);
    uint8_t spare[kPageSpareSize];
    for (size_t u = 0; u < address.UnitsPerBlock(); ++u)
        EraseUnit(chip, AtPage(address, u * address.PagesPerUnit()));
    // pages counts the whole erased area, units times pages per unit, not kPagesPerBlock.
    const size_t pages = static_cast<size_t>(address.UnitsPerBlock()) * address.PagesPerUnit();
    for (size_t k = 0; k < pages; ++k) {
        // The spare is refilled with value before every page is programmed.
        std::memset(spare, value, sizeof spare);
        ProgramPage(chip, AtPage(address, k), page, spare);
    }
    // The erase and program results are not consulted; the fill always reports success with no
    // error.
    lastError_ = DeviceError::None;
    return true;
}

bool MemoryDevice::IsGoodBlock(const BlockAddress& address) {
    if (address.BeyondMemory()) {
        lastError_ = DeviceError::FlashRead;
        return false;
    }
    const uint8_t chip = ChipSelectOf(address);
    uint8_t page[kPageDataSize];
    uint8_t spare[kPageSpareSize];
    for (size_t u = 0; u < address.UnitsPerBlock(); ++u) {
        // Only the first two pages of each erase unit are read for the factory mark.
        for (size_t k = 0; k < 2; ++k) {
            if (!ReadPage(chip, AtPage(address, u * address.PagesPerUnit() + k), page, spare, false))
                return false;
            // Any spare byte 5 other than 0xFF marks the block bad. The error is cleared so
            // callers can tell this from a failed read, which keeps its error.
            if (spare[5] != 0xFF) {
                lastError_ = DeviceError::None;
                return false;
            }
        }
    }
    lastError_ = DeviceError::None;
    return true;
}

}  // namespace zanto
