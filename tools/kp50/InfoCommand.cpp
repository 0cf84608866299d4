// kp50 info: the memory's chips, block figures and format.
#include <cstdio>
#include <string>

#include "common/Json.h"
#include "memview/link/device/MemoryDevice.h"
#include "tools/kp50/Command.h"
#include "tools/kp50/DeviceOptions.h"

namespace {

using namespace zanto;

// Gives the format name used in both outputs. Unknown, and any value the switch does not list,
// yield "unknown".
const char* StateName(FormatState s) {
    switch (s) {
    case FormatState::Formatted: return "formatted";
    case FormatState::NeedsScan: return "unformatted";
    case FormatState::OtherEquipment: return "other-equipment";
    case FormatState::OlderFormat: return "older-format";
    case FormatState::OlderFormatDamaged: return "older-format-damaged";
    case FormatState::Unknown: break;
    }
    return "unknown";
}

// For example, 5 becomes "0x05"; eight bytes hold the four characters and the terminator.
std::string Hex2(uint8_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", v);
    return b;
}

int Run(const std::vector<std::string>& args) {
    bool json = false;
    // On anything other than an optional --json, the usage has already been reported and the
    // command exits with 2.
    if (!kp50::ParseOptionalFlag("info", args, {"--json"}, &json)) return 2;
    int status = 0;
    auto device = kp50::OpenDevice("info", &status);
    if (!device) return status;
    FormatState state = FormatState::Unknown;
    // CheckFormat fills state. Any failure is read afterwards through LastError, and the command
    // returns its exit status before printing anything to stdout.
    device->CheckFormat(&state);
    if (device->TakeDirectoryRestored()) kp50::Fail("info", kDirectoryRestoredText);
    if (device->LastError() != DeviceError::None) return kp50::ReportError("info", device->LastError());

    const ChipTable& chips = device->Link().Chips();
    // ChipPositions gives how many chip codes are shown for this memory type.
    const size_t positions = ChipPositions(device->Link().GetMemoryType());
    const DirectoryImage& im = device->Image();
    // Used, free and bad block counts and file counts are shown only for a formatted memory.
    // Otherwise JSON gives null for them and the text output leaves them out.
    const bool figures = state == FormatState::Formatted;
    const char* memory = device->Link().GetMemoryType() == MemoryType::Card ? "card" : "internal";
    if (json) {
        std::string out = "{\"memory\":\"" + std::string(memory) + "\",\"chips\":[";
        for (size_t p = 0; p < positions; ++p)
            out += (p ? "," : "") + std::to_string(chips.codes[p]);
        out += "],\"total_blocks\":" + std::to_string(chips.totalBlocks);
        if (figures) {
            out += ",\"used_blocks\":" + std::to_string(im.Used()) +
                   ",\"free_blocks\":" + std::to_string(im.FreeCount()) +
                   ",\"bad_blocks\":" + std::to_string(im.BadCount()) +
                   ",\"files\":" + std::to_string(im.PlayCount() + im.DataCount());
        } else {
            out += ",\"used_blocks\":null,\"free_blocks\":null,\"bad_blocks\":null,\"files\":null";
        }
        out += ",\"format_state\":" + std::to_string(static_cast<int>(state)) +
               ",\"format\":" + JsonQuote(StateName(state));
        // The version is given only for states in which a format version was read: Formatted,
        // OlderFormat and OlderFormatDamaged.
        out += state == FormatState::Unknown || state == FormatState::NeedsScan ||
                       state == FormatState::OtherEquipment
                   ? ",\"format_version\":null"
                   : ",\"format_version\":" + std::to_string(device->VersionRead());
        out += "}\n";
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    std::printf("memory:         %s\n", memory);
    std::printf("chips:         ");
    for (size_t p = 0; p < positions; ++p)
        std::printf(" %s", chips.codes[p] ? Hex2(chips.codes[p]).c_str() : "-");
    // Each block counts as 32 KB, so 100 blocks print as 3200 KB.
    std::printf("\ntotal blocks:   %u (%u KB)\n", chips.totalBlocks, chips.totalBlocks * 32u);
    if (figures) {
        std::printf("used blocks:    %u\nfree blocks:    %u (%u KB)\nbad blocks:     %u\n",
                    im.Used(), im.FreeCount(), im.FreeCount() * 32u, im.BadCount());
        std::printf("files:          %d in the play list, %d in the data list\n", im.PlayCount(),
                    im.DataCount());
    }
    std::printf("format state:   %d (%s)\n", static_cast<int>(state), StateName(state));
    // These are the same three states that get a version in the JSON output.
    if (state == FormatState::Formatted || state == FormatState::OlderFormat ||
        state == FormatState::OlderFormatDamaged)
        std::printf("format version: 0x%04X\n", device->VersionRead());
    return 0;
}

const kp50::Registration reg({"info", "[--json]",
                              "show the memory's chips, block figures and format", Run});

}  // namespace
