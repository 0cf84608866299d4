#pragma once
// The bytes of dragged player-memory entries (the "MediaMemory" format): the source memory, a
// record count, then records of a flag word, the entry state, eleven zero bytes, a 16-bit data
// length and the data (the 128-byte directory record for stored and incomplete entries, the source
// text with its zero for waiting ones). Little-endian throughout.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memview/link/transfer/Additions.h"

namespace zanto::memview {

inline constexpr const char* kMediaMemoryMime = "application/x-zanto-mediamemory";

struct DraggedEntry {
    uint8_t state = 0;
    std::vector<uint8_t> record;  // states 0 and 1: the 128-byte FileEntry
    std::string source;           // states 2, 3 and 6: the source text
};

// Writes the block; entries of states 4, 5 and 7 and above are left out. The block is sized as the
// writers always sized it: 12 bytes, 148 per stored entry and the text length + 21 per other.
std::vector<uint8_t> EncodeMediaMemoryBlock(MemoryType source, const std::vector<DraggedEntry>& entries);

struct MediaMemoryBlock {
    MemoryType source = MemoryType::Internal;
    std::vector<OtherMemoryItem> items;  // as the dragged-entries queue takes them
};
// Reads a block; nothing when it is too short for its header. Records are read while they lie
// wholly inside the block (a count or a length past its end ends the reading there), and records of
// states the queue does not take are dropped.
std::optional<MediaMemoryBlock> DecodeMediaMemoryBlock(const uint8_t* data, size_t size);
// The source memory named by a block, without reading its records.
std::optional<MemoryType> BlockSource(const uint8_t* data, size_t size);

}  // namespace zanto::memview
