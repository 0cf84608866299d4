// Restoring block 0 from the directory's copy after a write was cut short (a power cut between
// the erase of block 0 and its last verified page).
#include <algorithm>
#include <memory>
#include <utility>

#include "memview/link/device/MemoryDevice.h"
#include "memview/link/directory/DirectoryCopy.h"

namespace zanto {

bool MemoryDevice::RestoreFromCopy(DirectoryImage& image) {
    const DeviceError readError = LastError();
    const uint16_t total = TotalBlocks();
    auto candidate = std::make_unique<DirectoryImage>();
    auto newest = std::make_unique<DirectoryImage>();
    uint16_t newestAt = kNoBlock;
    uint8_t page[kPageDataSize];
    // Only blocks whose first page starts a copy are read whole, so a memory without one costs
    // a page per block.
    for (uint32_t b = 1; b < total; ++b) {
        if (cancelEvent_.IsSet()) break;
        if (!flash_.ReadBlockPage(static_cast<uint16_t>(b), 0, page, true)) {
            if (LastError() == DeviceError::PageChecksum) continue;
            return false;  // the link failed: its error stands
        }
        if (!HeaderStartsCopy(page, total)) continue;
        if (!flash_.ReadBlockRetry(static_cast<uint16_t>(b), candidate->Bytes(), true)) {
            if (LastError() == DeviceError::PageChecksum) continue;
            return false;
        }
        if (!IsCopyAt(*candidate, static_cast<uint16_t>(b), total)) continue;
        if (newestAt == kNoBlock || candidate->Time() > newest->Time()) {
            std::swap(candidate, newest);
            newestAt = static_cast<uint16_t>(b);
        }
    }
    if (newestAt == kNoBlock) {
        SetError(readError);
        return false;
    }

    // Block 0 again: the copy itself, or, for a directory that lives elsewhere because block 0
    // cannot hold it, the pointer to the copy's block.
    const bool inBlockZero = newest->Usage(0) == kBlockUsed;
    *candidate = *newest;
    if (!inBlockZero) {
        candidate->SetRelocation(newestAt);
        candidate->ComputeChecksums();
    }
    const VerifyMode savedMode = flash_.SetVerifyMode(VerifyMode::Full);
    const bool written =
        flash_.WriteBlockRetry(0, candidate->Bytes(), kDirectoryNeighbour, kDirectoryNeighbour);
    flash_.SetVerifyMode(savedMode);
    // A block 0 gone bad is moved away by the next write; the copy still holds the directory.
    if (!written && LastError() != DeviceError::BadBlock) return false;
    SetError(DeviceError::None);

    image = *newest;
    image.SetDirectoryBlock(inBlockZero ? 0 : newestAt);
    versionRead_ = image.Version();
    lastDirectoryTime_ = std::max(lastDirectoryTime_, image.Time());
    directoryRestored_ = true;
    return true;
}

}  // namespace zanto
