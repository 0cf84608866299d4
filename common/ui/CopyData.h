#pragma once
// The record another program's request arrives in (kind, size, bytes), as the command socket hands
// it to the windows: the player takes file lists from it, the player-memory window its commands.
// The bytes belong to the sender and are valid only during the call that receives the record.
#include <cstdint>

namespace zanto::ui {

struct CopyDataRecord {
    uint32_t kind = 0;
    uint32_t size = 0;
    const void* data = nullptr;
};

// Kind of a player-memory command record, and that record's size.
inline constexpr uint32_t kMediaCopyDataId = 0x1234;
inline constexpr uint32_t kMediaCommandSize = 272;
// Kind of a file list to play ("MxPlayFiles" on the wire).
inline constexpr uint32_t kPlayFilesCopyDataId = 0xC001;

}  // namespace zanto::ui
