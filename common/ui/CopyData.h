#pragma once
// The kinds of record another program's request arrives in on the command socket: the player takes
// file lists, the player-memory window its commands.
#include <cstdint>

namespace zanto::ui {

// Kind of a player-memory command record, and that record's size.
inline constexpr uint32_t kMediaCopyDataId = 0x1234;
inline constexpr uint32_t kMediaCommandSize = 272;
// Kind of a file list to play ("MxPlayFiles" on the wire).
inline constexpr uint32_t kPlayFilesCopyDataId = 0xC001;

}  // namespace zanto::ui
