#pragma once
// The player's memory as the device operations use it: the link around an operation, the chips,
// and 32-KB blocks read, written (verified), filled and tested, with the last error of each. The
// link to a real or virtual player (LinkFlash) is one; a memory held in the test's hands another.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "memview/link/format/FlashGeometry.h"
#include "memview/link/protocol/DeviceError.h"

namespace zanto {

// Read-back after a block write: none, page 63 only (default), or every page.
enum class VerifyMode : uint8_t { None = 0, Quick = 1, Full = 2 };

class FlashAccess {
public:
    virtual ~FlashAccess() = default;

    // ---- The link around a device operation ------------------------------------------------
    // CloseLink is called even when OpenLink failed.
    virtual bool OpenLink() = 0;
    virtual bool CloseLink() = 0;
    // Whether a player answers at all (inside an open link).
    virtual bool Probe() = 0;
    virtual bool IdentifyChips() = 0;  // NoFlash when no chip answers
    virtual const ChipTable& Chips() const = 0;
    uint16_t TotalBlocks() const { return Chips().totalBlocks; }
    virtual MemoryType GetMemoryType() const = 0;
    // The port stopped taking requests (its hardware went away) since the ports were listed.
    virtual bool PortLost() const = 0;

    virtual DeviceError LastError() const = 0;
    virtual void SetLastError(DeviceError error) = 0;

    // ---- Blocks (logical block numbers of the memory) ----------------------------------------
    virtual bool ReadBlock(uint16_t block, uint8_t* buffer, bool check) = 0;
    // One page (0..63, in walking order) of a block, with the block read's framing.
    virtual bool ReadBlockPage(uint16_t block, size_t page, uint8_t* data, bool check) = 0;
    // previous and next: the file's neighbouring blocks, kNoNeighbour for none. Verified as the
    // verify mode says.
    virtual bool WriteBlock(uint16_t block, const uint8_t* data, uint16_t previous,
                            uint16_t next) = 0;
    // Erases and programs every page with value (data and spare); always succeeds.
    virtual bool FillBlock(uint16_t block, uint8_t value) = 0;
    // False for a factory-marked bad block (error cleared) or a failed read (its error).
    virtual bool IsGoodBlock(uint16_t block) = 0;

    // A failed transfer other than a bad block, a lost port or a cancel is tried once more after
    // the chips are identified again.
    bool ReadBlockRetry(uint16_t block, uint8_t* buffer, bool check);
    bool WriteBlockRetry(uint16_t block, const uint8_t* data, uint16_t previous, uint16_t next);

    // Returns the previous mode.
    VerifyMode SetVerifyMode(VerifyMode mode);
    VerifyMode GetVerifyMode() const { return verifyMode_; }

    // Asked after a failed transfer: true ends it as Cancelled instead of retrying it.
    void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

private:
    bool RetryOnce(const std::function<bool()>& transfer);

    VerifyMode verifyMode_ = VerifyMode::Quick;
    std::function<bool()> cancelled_;
};

}  // namespace zanto
