/*
 * Encodes and decodes the little-endian block of dragged player-memory entries: a source word at
 * offset 0, a record count at offset 4, then records that each have an 18-byte head and their
 * data. Encoding first sizes a zero-filled buffer from the entries' states, then writes the
 * records and finally the count. Decoding takes the source from BlockSource and walks the records
 * while each one still fits in the buffer.
 */
#include "memview/window/MediaMemoryBlock.h"

#include <cstring>

namespace zanto::memview {

namespace {

// The top byte is widened to uint32_t before the 24-bit shift, so a byte of 0x80 or more cannot
// end up in the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr size_t kRecordHead = 18;
constexpr size_t kEntryBytes = 128;

}  // namespace

std::vector<uint8_t> EncodeMediaMemoryBlock(MemoryType source, const std::vector<DraggedEntry>& entries) {
    // Example: a state-0 entry plus a state-2 entry with source "ab" gives 12 + 148 + 23 = 183
    // bytes. Only 8 + 146 + 21 = 175 bytes are written, and the rest stays zero.
    size_t size = 12;
    for (const DraggedEntry& e : entries) {
        if (e.state == 0 || e.state == 1) size += 148;
        else if (e.state < 7) size += e.source.size() + 21;
    }
    std::vector<uint8_t> block(size, 0);
    // The count at offset 4 is written after the loop, because skipped entries are not known until
    // then.
    Put32(block, 0, static_cast<uint32_t>(source));
    size_t at = 8;
    uint32_t count = 0;
    for (const DraggedEntry& e : entries) {
        const bool stored = e.state == 0 || e.state == 1;
        const bool text = e.state == 2 || e.state == 3 || e.state == 6;
        if (!stored && !text) continue;
        const size_t length = stored ? kEntryBytes : e.source.size() + 1;
        Put32(block, at, 0);
        block[at + 4] = e.state;
        // The data length is stored low byte first at head offsets 16 and 17.
        block[at + 16] = static_cast<uint8_t>(length);
        block[at + 17] = static_cast<uint8_t>(length >> 8);
        if (stored)
            std::memcpy(&block[at + kRecordHead], e.record.data(), std::min(e.record.size(), kEntryBytes));
        else
            std::memcpy(&block[at + kRecordHead], e.source.data(), e.source.size());
        at += kRecordHead + length;
        ++count;
    }
    Put32(block, 4, count);
    return block;
}

std::optional<MemoryType> BlockSource(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 8) return std::nullopt;
    // A first word of 1 means Card; every other value means Internal.
    return Le32(data) == 1 ? MemoryType::Card : MemoryType::Internal;
}

std::optional<MediaMemoryBlock> DecodeMediaMemoryBlock(const uint8_t* data, size_t size) {
    const auto source = BlockSource(data, size);
    if (!source) return std::nullopt;
    MediaMemoryBlock block;
    block.source = *source;
    const uint32_t count = Le32(data + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes size, because each record advances only after its length was checked to
        // fit, so these subtractions cannot wrap.
        if (size - at < kRecordHead) break;
        const uint8_t state = data[at + 4];
        const size_t length = data[at + 16] | (data[at + 17] << 8);
        if (size - at - kRecordHead < length) break;
        const uint8_t* body = data + at + kRecordHead;
        OtherMemoryItem item;
        item.sourceMemory = block.source;
        item.state = state;
        // A stored record with fewer than 128 data bytes is not decoded and not kept, but the
        // reading still steps past it.
        if ((state == 0 || state == 1) && length >= kEntryBytes) {
            const FileEntry entry = FileEntry::Decode(body);
            item.name = entry.name;
            item.header = entry.header;
            item.size = entry.size;
            block.items.push_back(item);
        } else if (state == 2 || state == 3 || state == 6) {
            // The name ends at the first zero byte, or at the record's length when there is none.
            item.name.assign(reinterpret_cast<const char*>(body), strnlen(reinterpret_cast<const char*>(body), length));
            block.items.push_back(item);
        }
        at += kRecordHead + length;
    }
    return block;
}

}  // namespace zanto::memview
