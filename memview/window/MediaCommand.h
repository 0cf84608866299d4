#pragma once
// The 272-byte command another program sends for the player memory, and its answer words.
#include <cstdint>
#include <optional>
#include <string>

namespace zanto::memview {

inline constexpr uint32_t kCmdMediaDownload = 1;
inline constexpr uint32_t kCmdMediaStatus = 2;
inline constexpr uint32_t kCmdMediaFreeBytes = 3;
inline constexpr uint32_t kCmdMediaTotalBytes = 4;
inline constexpr uint32_t kCmdMediaInitialize = 5;
inline constexpr uint32_t kCmdMediaCancel = 6;
inline constexpr uint32_t kCmdMediaConnected = 7;
inline constexpr uint32_t kCmdMediaFind = 8;

inline constexpr uint32_t kStatusBusy = 1;
inline constexpr uint32_t kStatusDone = 2;
inline constexpr uint32_t kStatusError = 4;
inline constexpr uint32_t kAnswerBusyOrMissing = 0x140004;  // HandshakeFailed << 16 | 4
inline constexpr uint32_t kAnswerFindMissing = 0x140000;     // HandshakeFailed << 16
inline constexpr uint32_t kAnswerNoBytes = 0xFFFFFFFF;

struct MediaCommand {
    uint32_t command = 0;
    bool internal = false;  // memory field 1; anything else is the card
    std::string path;       // 8-bit text (UTF-16 paths are converted to UTF-8)
};

// The record's fields; nothing when its kind or size is not a memory command. A path without its
// terminating zero ends at the end of its field.
std::optional<MediaCommand> ParseMediaCommand(const void* data, uint32_t kind, uint32_t size);
// The 272 bytes of a command (8-bit path, cut to fit its field).
std::string EncodeMediaCommand(uint32_t command, uint32_t memory, const std::string& path);
// The file name of a path: after the last "/", then after the last "\".
std::string CommandFileName(const std::string& path);

}  // namespace zanto::memview
