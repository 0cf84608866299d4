/*
 * Finds and checks the directory's spare-block copy through the image's usage map and link table.
 * ChainBlocks marks every block that some entry's chain reaches, which keeps the copy's block
 * apart from file blocks. SpareBlockFor picks where a copy goes, HeaderStartsCopy screens a single
 * page cheaply, and IsCopyAt judges a whole block.
 */
#include "memview/link/directory/DirectoryCopy.h"

#include <vector>

#include "memview/link/format/WordChecksum.h"

namespace zanto {

namespace {

// Blocks some entry's chain passes through (chains bounded, so a loop in a damaged map ends).
std::vector<bool> ChainBlocks(const DirectoryImage& image) {
    std::vector<bool> on(kMaxBlocks, false);
    const uint32_t total = image.BoundedTotal();
    for (int start : {0, kDataListStart}) {
        for (int i = start; image.IsValidIndex(i); ++i) {
            uint32_t b = image.Entry(i)->firstBlock;
            // A walk stops at 0, past the total, at a block already marked (a shared or looping
            // chain) or after total steps.
            for (uint32_t steps = 0; b != 0 && b < total && !on[b] && steps < total; ++steps) {
                on[b] = true;
                b = image.Link(b);
            }
        }
    }
    return on;
}

}  // namespace

uint16_t SpareBlockFor(const DirectoryImage& image, const DirectoryImage* mirror) {
    const uint32_t total = image.BoundedTotal();
    const std::vector<bool> onChain = ChainBlocks(image);
    // Counts down from total - 1 to 1, so the highest block wins and block 0 is never chosen.
    for (uint32_t b = total; b-- > 1;) {
        if (b != image.DirectoryBlock() && image.Usage(b) == kBlockUsed && !onChain[b])
            return static_cast<uint16_t>(b);
    }
    for (uint32_t b = total; b-- > 1;) {
        if (image.Usage(b) != kBlockFree || b == image.DirectoryBlock()) continue;
        // With a mirror, the block must also be free there and not its directory block.
        if (mirror && (mirror->Usage(b) != kBlockFree || b == mirror->DirectoryBlock())) continue;
        return static_cast<uint16_t>(b);
    }
    return kNoBlock;
}

bool HeaderStartsCopy(const uint8_t* firstPage, uint16_t chipTotal) {
    return WordSum(firstPage, kDirectoryHeaderBytes) == 0 && firstPage[0] <= kPlayListSlots &&
           firstPage[1] <= kDataListSlots && ReadLe16(firstPage + 0x02) == chipTotal &&
           ReadLe16(firstPage + 0x12) == kNoBlock && ReadLe16(firstPage + 0x14) == kFormatVersion;
}

bool IsCopyAt(const DirectoryImage& copy, uint16_t block, uint16_t chipTotal) {
    if (!HeaderStartsCopy(copy.Bytes(), chipTotal) || !copy.ChecksumsValid()) return false;
    if (block == 0 || block >= copy.BoundedTotal() || copy.Usage(block) != kBlockUsed) return false;
    return !ChainBlocks(copy)[block];
}

}  // namespace zanto
