/*
 * Drives the player's NAND flash through a LinkSession: the page calls send 0xAB with the chip
 * code, 0xA1 with a flash command and 0xA2 with address bytes, wait for ready and read data or
 * status back, and the block calls build on them. ReadBlock, ReadBlockPage and WriteBlock take the
 * block lock and pass StartBlockTransfer, then walk one block's pages from its start address with
 * AtPage. A write erases every unit, then programs each page with kNormalSpare except the last,
 * which carries the neighbour links from LinkSpare, then may read back as the verify mode says.
 * Errors travel through the session's last error, which success clears.
 */
#include "memview/link/protocol/LinkFlash.h"

#include <cstring>
#include <mutex>

#include "memview/link/format/LittleEndian.h"
#include "memview/link/format/WordChecksum.h"
#include "memview/link/protocol/BlockLock.h"

namespace zanto {

namespace {

// Copies start and moves its page address forward by page, cut to 16 bits; start page 0x0140 and
// page 5 give 0x0145, the rest of the copy as in start.
BlockAddress AtPage(const BlockAddress& start, size_t page) {
    BlockAddress a = start;
    a.SetPageAddress(static_cast<uint16_t>(start.PageAddress() + page));
    return a;
}

// Selects the chip, gives it the flash command (0x00 read, 0x80 program) and the page's column and
// page address.
void SelectPage(LinkSession& link, uint8_t chip, uint8_t command, const BlockAddress& address) {
    const uint16_t page = address.PageAddress();
    link.SendCommand(0xAB);
    link.SendData(chip);
    link.SendCommand(0xA1);
    link.SendData(command);
    link.SendCommand(0xA2);
    link.SendData(address.Column());
    link.SendData(static_cast<uint8_t>(page & 0xFF));
    link.SendData(static_cast<uint8_t>(page >> 8));
}

}  // namespace

DeviceError LinkFlash::FailureAt(uint8_t chip, const BlockAddress& address) const {
    const bool first = chip == ChipSelectCode(link_.GetMemoryType(), 0) && address.Column() == 0 &&
                       address.PageAddress() == 0;
    return first ? DeviceError::MemoryFault : DeviceError::BadBlock;
}

// Only the two page-address bytes, low first, follow 0xA2, with no column; bit 0 of the status
// read after 0x70 and 0xA0 marks failure, MemoryFault only when page 0 on the first chip position
// fails.
bool LinkFlash::EraseUnit(uint8_t chip, const BlockAddress& address) {
    const uint16_t page = address.PageAddress();
    link_.SendCommand(0xAB);
    link_.SendData(chip);
    link_.SendCommand(0xA1);
    link_.SendData(0x60);
    link_.SendCommand(0xA2);
    link_.SendData(static_cast<uint8_t>(page & 0xFF));
    link_.SendData(static_cast<uint8_t>(page >> 8));
    link_.SendCommand(0xA1);
    link_.SendData(0xD0);
    if (!link_.WaitReady()) return false;
    link_.SendCommand(0xA1);
    link_.SendData(0x70);
    link_.SendCommand(0xA0);
    uint8_t status = link_.ReadByte();
    if (status & 0x01) {
        const bool first = chip == ChipSelectCode(link_.GetMemoryType(), 0) && page == 0;
        link_.SetLastError(first ? DeviceError::MemoryFault : DeviceError::BadBlock);
        return false;
    }
    return true;
}

// Data then spare arrive in one ReadBytes run each after 0xA0, and a second WaitReady follows
// before anything else; the spare reaches spareOut before the checksum test, so the caller gets it
// even when that test fails.
bool LinkFlash::ReadPage(uint8_t chip, const BlockAddress& address, uint8_t* data,
                         uint8_t* spareOut, bool check) {
    SelectPage(link_, chip, 0x00, address);
    if (!link_.WaitReady()) return false;
    link_.SendCommand(0xA0);
    link_.ReadBytes(data, kPageDataSize);
    uint8_t spare[kPageSpareSize];
    link_.ReadBytes(spare, kPageSpareSize);
    if (!link_.WaitReady()) return false;
    if (spareOut)
        for (size_t i = 0; i < kPageSpareSize; ++i) spareOut[i] = spare[i];
    if (check &&
        !ChecksumPasses(data, kPageDataSize, ReadLe16(spare + 12))) {
        link_.SetLastError(DeviceError::PageChecksum);
        return false;
    }
    return true;
}

bool LinkFlash::ProgramPage(uint8_t chip, const BlockAddress& address, const uint8_t* data,
                            uint8_t* spare) {
    // The checksum goes into the caller's spare before it is sent, so bytes 12-13 of any spare
    // passed in are overwritten.
    const uint16_t checksum = WordChecksum(data, kPageDataSize);
    WriteLe16(spare + 12, checksum);
    SelectPage(link_, chip, 0x80, address);
    link_.SendCommand(0xA3);
    link_.SendDataFast(data, kPageDataSize);
    link_.SendDataFast(spare, kPageSpareSize);
    link_.SendCommand(0xA1);
    link_.SendData(0x10);
    if (!link_.WaitReady()) return false;
    link_.SendCommand(0xA1);
    link_.SendData(0x70);
    link_.SendCommand(0xA0);
    uint8_t status = link_.ReadByte();
    // A status without bit 7 is FlashWrite; only after that test is bit 0 checked for a bad block.
    if (!(status & 0x80)) {
        link_.SetLastError(DeviceError::FlashWrite);
        return false;
    }
    if (status & 0x01) {
        link_.SetLastError(FailureAt(chip, address));
        return false;
    }
    return true;
}

// Layout: bytes 0-5 the next block's address bytes 0-5, bytes 6-11 the previous block's bytes 0-5,
// bytes 14-15 its bytes 8-9, bytes 12-13 zero and all else 0xFF; a kNoNeighbour side stays 0xFF.
std::array<uint8_t, kPageSpareSize> LinkFlash::LinkSpare(uint16_t previous,
                                                         uint16_t next) const {
    std::array<uint8_t, kPageSpareSize> spare;
    spare.fill(0xFF);
    spare[12] = spare[13] = 0;
    if (next != kNoNeighbour) {
        BlockAddress n = link_.AddressOf(next);
        for (size_t i = 0; i < 6; ++i) spare[i] = n.bytes[i];
    }
    if (previous != kNoNeighbour) {
        BlockAddress p = link_.AddressOf(previous);
        for (size_t i = 0; i < 6; ++i) spare[6 + i] = p.bytes[i];
        spare[14] = p.bytes[8];
        spare[15] = p.bytes[9];
    }
    return spare;
}

// The number is tested against kBlockLimit before any traffic; the address is built before the
// handshake but checked against the memory only after it, and handshake failures keep their own
// error.
bool LinkFlash::StartBlockTransfer(uint16_t block, DeviceError failure, BlockAddress& start) {
    if (block >= kBlockLimit) {
        link_.SetLastError(failure);
        return false;
    }
    start = link_.AddressOf(block);
    if (!link_.Handshake()) return false;
    if (start.BeyondMemory()) {
        link_.SetLastError(failure);
        return false;
    }
    return true;
}

bool LinkFlash::ReadBlock(uint16_t block, uint8_t* buffer, bool check) {
    std::lock_guard lock(BlockLock());
    BlockAddress start;
    if (!StartBlockTransfer(block, DeviceError::FlashRead, start)) return false;
    const uint8_t chip = link_.ChipSelectOf(start);
    // buffer must hold kPagesPerBlock * kPageDataSize bytes, page k landing at k * kPageDataSize;
    // the first failing page stops the read with its error, earlier pages staying in buffer.
    for (size_t k = 0; k < kPagesPerBlock; ++k) {
        if (!ReadPage(chip, AtPage(start, k), buffer + k * kPageDataSize, nullptr, check))
            return false;
    }
    link_.SetLastError(DeviceError::None);
    return true;
}

bool LinkFlash::ReadBlockPage(uint16_t block, size_t page, uint8_t* data, bool check) {
    std::lock_guard lock(BlockLock());
    BlockAddress start;
    if (!StartBlockTransfer(block, DeviceError::FlashRead, start)) return false;
    // The page number is checked only after the handshake has run.
    if (page >= kPagesPerBlock) {
        link_.SetLastError(DeviceError::FlashRead);
        return false;
    }
    if (!ReadPage(link_.ChipSelectOf(start), AtPage(start, page), data, nullptr, check)) return false;
    link_.SetLastError(DeviceError::None);
    return true;
}

bool LinkFlash::ProgramBlock(const uint8_t* data, const BlockAddress& start,
                             std::array<uint8_t, kPageSpareSize> linkSpare) {
    const uint8_t chip = link_.ChipSelectOf(start);
    // Every unit is erased before any page is programmed; unit u starts u * PagesPerUnit() pages
    // past the block start.
    for (size_t u = 0; u < start.UnitsPerBlock(); ++u) {
        if (!EraseUnit(chip, AtPage(start, u * start.PagesPerUnit()))) return false;
    }
    std::array<uint8_t, kPageSpareSize> spare;
    for (size_t k = 0; k < kPagesPerBlock; ++k) {
        const bool last = k == kPagesPerBlock - 1;
        // spare is refilled for each page because ProgramPage writes the checksum into it; the
        // linkSpare parameter itself stays unchanged.
        spare = last ? linkSpare : kNormalSpare;
        if (!ProgramPage(chip, AtPage(start, k), data + k * kPageDataSize, spare.data()))
            return false;
    }
    link_.SetLastError(DeviceError::None);
    return true;
}

bool LinkFlash::VerifyBlock(const uint8_t* data, const BlockAddress& start,
                            const std::array<uint8_t, kPageSpareSize>& linkSpare) {
    const uint8_t chip = link_.ChipSelectOf(start);
    // ProgramPage put the last page's checksum only into ProgramBlock's copy, so the expected
    // spare adds it here before comparing.
    std::array<uint8_t, kPageSpareSize> expected = linkSpare;
    const uint8_t* lastPage = data + (kPagesPerBlock - 1) * kPageDataSize;
    const uint16_t checksum = WordChecksum(lastPage, kPageDataSize);
    WriteLe16(expected.data() + 12, checksum);

    uint8_t page[kPageDataSize];
    uint8_t spare[kPageSpareSize];
    // Full mode reads every page and compares its data; any other mode reads only the last page,
    // relying on ReadPage's checksum test and the spare comparison.
    const size_t first = GetVerifyMode() == VerifyMode::Full ? 0 : kPagesPerBlock - 1;
    for (size_t k = first; k < kPagesPerBlock; ++k) {
        const BlockAddress at = AtPage(start, k);
        bool same = ReadPage(chip, at, page, spare, true);
        if (same && GetVerifyMode() == VerifyMode::Full)
            same = std::memcmp(page, data + k * kPageDataSize, kPageDataSize) == 0;
        if (same && k == kPagesPerBlock - 1)
            same = std::memcmp(spare, expected.data(), kPageSpareSize) == 0;
        if (!same) {
            // Any mismatch or read failure is reported by position, so a failed ReadPage's own
            // error is replaced by MemoryFault or BadBlock.
            link_.SetLastError(FailureAt(chip, at));
            return false;
        }
    }
    return true;
}

bool LinkFlash::WriteBlock(uint16_t block, const uint8_t* data, uint16_t previous,
                           uint16_t next) {
    std::lock_guard lock(BlockLock());
    BlockAddress start;
    if (!StartBlockTransfer(block, DeviceError::FlashWrite, start)) return false;
    const auto linkSpare = LinkSpare(previous, next);
    // With verification off, one program pass decides the result.
    if (GetVerifyMode() == VerifyMode::None) return ProgramBlock(data, start, linkSpare);
    // A program failure ends the write at once; only a failed verification leads to another erase
    // and program, five passes in all, and the last pass's verify error is what remains.
    for (int attempt = 0; attempt < 5; ++attempt) {
        link_.SetLastError(DeviceError::None);
        if (!ProgramBlock(data, start, linkSpare)) return false;
        if (VerifyBlock(data, start, linkSpare)) {
            link_.SetLastError(DeviceError::None);
            return true;
        }
    }
    return false;
}

bool LinkFlash::FillBlock(uint16_t block, uint8_t value) {
    // No lock, handshake or range check runs here, and the erase and program results are not
    // consulted: the call clears the error and returns true.
    const BlockAddress address = link_.AddressOf(block);
    const uint8_t chip = link_.ChipSelectOf(address);
    uint8_t page[kPageDataSize];
    std::memset(page, value, sizeof page);
    uint8_t spare[kPageSpareSize];
    for (size_t u = 0; u < address.UnitsPerBlock(); ++u)
        EraseUnit(chip, AtPage(address, u * address.PagesPerUnit()));
    // Programs UnitsPerBlock() * PagesPerUnit() pages, every page of every unit, rather than
    // kPagesPerBlock.
    const size_t pages = static_cast<size_t>(address.UnitsPerBlock()) * address.PagesPerUnit();
    for (size_t k = 0; k < pages; ++k) {
        // Refilled before each page since ProgramPage puts the checksum into bytes 12-13.
        std::memset(spare, value, sizeof spare);
        ProgramPage(chip, AtPage(address, k), page, spare);
    }
    link_.SetLastError(DeviceError::None);
    return true;
}

bool LinkFlash::IsGoodBlock(uint16_t block) {
    const BlockAddress address = link_.AddressOf(block);
    if (address.BeyondMemory()) {
        link_.SetLastError(DeviceError::FlashRead);
        return false;
    }
    const uint8_t chip = link_.ChipSelectOf(address);
    uint8_t page[kPageDataSize];
    uint8_t spare[kPageSpareSize];
    for (size_t u = 0; u < address.UnitsPerBlock(); ++u) {
        // Only the first two pages of each unit are read, without the checksum test; a byte 5
        // other than 0xFF in either spare marks the block bad.
        for (size_t k = 0; k < 2; ++k) {
            if (!ReadPage(chip, AtPage(address, u * address.PagesPerUnit() + k), page, spare, false))
                return false;
            if (spare[5] != 0xFF) {
                // A bad mark returns false with no error, which tells it apart from a failed read,
                // whose false carries the read's error.
                link_.SetLastError(DeviceError::None);
                return false;
            }
        }
    }
    link_.SetLastError(DeviceError::None);
    return true;
}

}  // namespace zanto
