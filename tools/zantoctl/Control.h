#pragma once
// zantoctl's commands over the command socket, apart from main so tests run them in-process.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zantoctl {

// The player-memory commands of the 272-byte command record.
enum MediaCommandId : uint32_t {
    kDownload = 1,
    kStatus = 2,
    kFreeBytes = 3,
    kTotalBytes = 4,
    kInitialize = 5,
    kCancel = 6,
    kConnected = 7,
    kFind = 8,
};
inline constexpr size_t kMediaCommandSize = 272;
inline constexpr size_t kMediaPathSize = 260;

// The record: command, memory (1 internal, 2 card), wide = 0, the path as 8-bit text.
std::vector<uint8_t> EncodeMediaCommand(uint32_t command, bool card, const std::string& path);

// What a status word of the player-memory window means: one word for scripts, a text for people
// and the exit status (0 done or busy, 10 + the error code for an error or a cancel, 1 unknown).
struct StatusOutcome {
    std::string outcome;
    std::string text;
    int exit;
};
StatusOutcome InterpretStatus(uint32_t status);
// The text alone: "busy 40%", "done", "error 6 (NotConnected): ...".
std::string DescribeStatus(uint32_t status);

// Runs zantoctl with args (without the program name) against the socket at socketPath; returns
// the exit status. Waits for the program's answers at most timeoutMs each.
int Run(const std::vector<std::string>& args, const std::string& socketPath, std::ostream& out, std::ostream& err,
        int timeoutMs = 30000);

}  // namespace zantoctl
