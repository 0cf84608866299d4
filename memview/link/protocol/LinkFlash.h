#pragma once
// The player's flash through a link session: NAND erase, page read and page program by the link
// commands, and on them the 32-KB block read and the verified block write, fill and good-block test.
#include <array>
#include <cstdint>

#include "memview/link/format/FlashGeometry.h"
#include "memview/link/protocol/FlashAccess.h"
#include "memview/link/protocol/LinkSession.h"

namespace zanto {

class LinkFlash final : public FlashAccess {
public:
    // The session must outlive the flash.
    explicit LinkFlash(LinkSession& link) : link_(link) {}

    LinkSession& Link() { return link_; }

    bool OpenLink() override { return link_.OpenLink(); }
    bool CloseLink() override { return link_.CloseLink(); }
    bool Probe() override { return link_.Probe(); }
    bool IdentifyChips() override { return link_.IdentifyChips(); }
    const ChipTable& Chips() const override { return link_.Chips(); }
    MemoryType GetMemoryType() const override { return link_.GetMemoryType(); }
    bool PortLost() const override { return link_.Driver().PortLost(); }
    DeviceError LastError() const override { return link_.LastError(); }
    void SetLastError(DeviceError error) override { link_.SetLastError(error); }

    bool ReadBlock(uint16_t block, uint8_t* buffer, bool check) override;
    bool ReadBlockPage(uint16_t block, size_t page, uint8_t* data, bool check) override;
    bool WriteBlock(uint16_t block, const uint8_t* data, uint16_t previous, uint16_t next) override;
    bool FillBlock(uint16_t block, uint8_t value) override;
    bool IsGoodBlock(uint16_t block) override;

    // ---- Flash level (address: a block address advanced to the wanted page) -------------------
    bool EraseUnit(uint8_t chip, const BlockAddress& address);
    bool ReadPage(uint8_t chip, const BlockAddress& address, uint8_t* data, uint8_t* spareOut,
                  bool check);
    // Stores the data's checksum into spare bytes 12-13 before programming.
    bool ProgramPage(uint8_t chip, const BlockAddress& address, const uint8_t* data,
                     uint8_t* spare);

    // The spare written with page 63 of a block: neighbours' addresses (checksum bytes zero).
    std::array<uint8_t, kPageSpareSize> LinkSpare(uint16_t previous, uint16_t next) const;

private:
    // Every block transfer starts so, under the block lock: a block number inside the memory,
    // a player that answers and a greeting; false with the error set (failure for a bad number).
    bool StartBlockTransfer(uint16_t block, DeviceError failure, BlockAddress& start);
    bool ProgramBlock(const uint8_t* data, const BlockAddress& start,
                      std::array<uint8_t, kPageSpareSize> linkSpare);
    bool VerifyBlock(const uint8_t* data, const BlockAddress& start,
                     const std::array<uint8_t, kPageSpareSize>& linkSpare);
    // The error of a failure at address: a memory fault on the memory's very first page.
    DeviceError FailureAt(uint8_t chip, const BlockAddress& address) const;

    LinkSession& link_;
};

}  // namespace zanto
