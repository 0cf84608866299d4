// kp50 ls: one row per entry of the memory's directory.
#include <cstdio>
#include <string>

#include "common/Json.h"
#include "memview/link/directory/EntryText.h"
#include "memview/link/device/MemoryDevice.h"
#include "tools/kp50/Command.h"
#include "tools/kp50/DeviceOptions.h"
#include "tools/kp50/DirectoryRead.h"

namespace {

using namespace zanto;

// Only states 0 and 1 have fixed words; any other value is "waiting" when IsWaitingState accepts
// it and "unknown" otherwise.
const char* StateText(uint8_t state) {
    switch (state) {
    case 0: return "stored";
    case 1: return "incomplete";
    default: return IsWaitingState(state) ? "waiting" : "unknown";
    }
}

// Returns 2 for a bad flag, OpenDevice's status when no device opens, or ReadDirectoryFor's
// nonzero result; otherwise it prints the list and returns 0.
int Run(const std::vector<std::string>& args) {
    bool json = false;
    if (!kp50::ParseOptionalFlag("ls", args, {"--json"}, &json)) return 2;
    int status = 0;
    auto device = kp50::OpenDevice("ls", &status);
    if (!device) return status;
    if (int failed = kp50::ReadDirectoryFor("ls", *device)) return failed;

    // Rows as the window shows them: the play list, then the data list.
    std::vector<int> indexes;
    for (int i = 0; i < device->PlayCount(); ++i) indexes.push_back(i);
    // Data rows carry kDataListStart + i as their index, so their printed numbers continue from
    // that start, not from the play count.
    for (int i = 0; i < device->DataCount(); ++i) indexes.push_back(kDataListStart + i);

    std::string out = json ? "[" : "";
    bool first = true;
    for (int index : indexes) {
        const FileEntry e = *device->Entry(index);
        if (json) {
            // Every object after the first is preceded by ",\n", so the array never ends in a
            // trailing comma.
            out += first ? "\n" : ",\n";
            out += "{\"number\":" + std::to_string(index + 1) + ",\"index\":" +
                   std::to_string(index) + ",\"state\":" + std::to_string(e.state) +
                   ",\"size\":" + std::to_string(e.size) + ",\"blocks\":" +
                   std::to_string(e.blocks) + ",\"time\":" + std::to_string(e.time) +
                   ",\"header\":" + std::to_string(e.header) + ",\"name\":" + JsonQuote(e.name) +
                   "}";
        } else {
            // The fixed columns are bounded by the 512-byte buffer; the name is appended
            // afterwards through TerminalText.
            char row[512];
            std::snprintf(row, sizeof row, "%2d. %-10s %10s  %-20s  %-21s  ", index + 1,
                          StateText(e.state), EntrySizeText(e).c_str(), EntryDateText(e).c_str(),
                          EntryPropertyText(e).c_str());
            out += row + kp50::TerminalText(e.name) + "\n";
        }
        first = false;
    }
    // An empty directory prints "[]" on one line; otherwise the closing bracket gets its own line.
    if (json) out += indexes.empty() ? "]\n" : "\n]\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

const kp50::Registration reg({"ls", "[--json]",
                              "list the files in the memory (numbers as the window shows them)",
                              Run});

}  // namespace
