// kp50 virtual create: a new virtual player in a folder; kp50 virtual serve-port: see ServePort.h.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "memview/link/format/FlashGeometry.h"
#include "memview/link/virtual/VirtualPlayer.h"
#include "tools/kp50/Command.h"
#include "tools/kp50/ServePort.h"

namespace {

using namespace zanto;

// The usage text, used both in the error messages Usage() prints and in the command's
// registration: the create form, then the serve-port form.
const std::string kUsage =
    std::string("create DIR [--internal CODES] [--card CODES|none] [--force] | ") +
    kp50::kServePortUsage;

// "0x75,0x73" or "75,73" (hexadecimal device codes; 0 leaves a position empty).
std::optional<std::vector<uint8_t>> ParseCodes(const std::string& text) {
    // Each comma-separated item may start with 0x or 0X; after that it must be one or two
    // hexadecimal digits. For example, "0x75,73" gives {0x75, 0x73}, while "123" or ",75" (an
    // empty first item) gives nullopt.
    std::vector<uint8_t> codes;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.rfind("0x", 0) == 0 || item.rfind("0X", 0) == 0) item = item.substr(2);
        if (item.empty() || item.size() > 2) return std::nullopt;
        char* end = nullptr;
        unsigned long v = std::strtoul(item.c_str(), &end, 16);
        // strtoul stops at the first character that is not hexadecimal, so an item such as "7g"
        // leaves end short of the terminator and is refused.
        if (*end != '\0') return std::nullopt;
        codes.push_back(static_cast<uint8_t>(v));
    }
    // An empty text yields no items at all, so it is refused here rather than creating a player
    // with no positions.
    if (codes.empty()) return std::nullopt;
    return codes;
}

// Names each position as 0x%02X, or "empty" for code 0. Only codes that FindChipKind knows add to
// the block total; an unknown code is named but adds no blocks.
std::string Describe(const std::vector<uint8_t>& codes) {
    std::string out;
    unsigned blocks = 0;
    for (uint8_t c : codes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", c);
        out += (out.empty() ? "" : " ") + std::string(c ? hex : "empty");
        if (const ChipKind* k = FindChipKind(c)) blocks += k->blocks;
    }
    return out + " (" + std::to_string(blocks) + " blocks)";
}

// Always returns 2, the usage exit status that main's help text lists, so callers can return its
// result directly.
int Usage(const std::string& why) {
    kp50::Fail("virtual", why + " (usage: kp50 virtual " + kUsage + ")");
    return 2;
}

// serve-port passes every remaining argument on untouched; only create is parsed here.
int Run(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "serve-port")
        return kp50::RunServePort(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.empty() || args[0] != "create") return Usage("expected 'create' or 'serve-port'");
    std::string folder;
    // An empty optional card means the player gets no card at all, which is different from an
    // empty code list.
    std::vector<uint8_t> internal = VirtualPlayer::DefaultInternalCodes();
    std::optional<std::vector<uint8_t>> card = VirtualPlayer::DefaultCardCodes();
    bool force = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // When the value is missing, the option falls through to the "unknown or incomplete"
        // branch, because it starts with '-'.
        if ((a == "--internal" || a == "--card") && i + 1 < args.size()) {
            const std::string& value = args[++i];
            // Only --card accepts "none". For --internal, "none" is parsed as codes, and its four
            // characters make the parse fail.
            if (a == "--card" && value == "none") {
                card.reset();
                continue;
            }
            auto codes = ParseCodes(value);
            if (!codes) return Usage("malformed chip codes '" + value + "'");
            if (a == "--internal")
                internal = *codes;
            else
                card = *codes;
        } else if (a == "--force") {
            force = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown or incomplete option " + a);
        } else if (folder.empty()) {
            folder = a;
        } else {
            return Usage("more than one folder named");
        }
    }
    if (folder.empty()) return Usage("no folder named");
    // The internal image file is what marks an existing player. --force skips this check and
    // leaves the replacing to Create.
    const std::string existing = folder + "/" + kInternalImageName;
    if (!force && ::access(existing.c_str(), F_OK) == 0) {
        kp50::Fail("virtual", folder + " already holds a virtual player (--force replaces it)");
        return 1;
    }
    std::string error;
    if (!VirtualPlayer::Create(folder, internal, card, &error)) {
        kp50::Fail("virtual", error);
        // The error's prefix decides the exit status: "unknown chip code" and "at most" errors
        // count as usage (2), and every other failure returns 1.
        return error.rfind("unknown chip code", 0) == 0 || error.rfind("at most", 0) == 0 ? 2 : 1;
    }
    std::printf("virtual player created in %s: internal %s, card %s\n", folder.c_str(),
                Describe(internal).c_str(), card ? Describe(*card).c_str() : "none");
    // Erased, as a new player's memory is: nothing can be stored before it is initialized.
    std::printf("its memory starts uninitialized: 'kp50 --virtual-player %s init' initializes it%s\n",
                folder.c_str(), card ? " ('--card init' the card)" : "");
    std::fflush(stdout);
    return 0;
}

// Built during static initialization, this object adds the command to main's registry before main
// runs.
const kp50::Registration reg({"virtual", kUsage.c_str(),
                              "create a virtual player in DIR (chip codes 0xE6, 0x73, 0x75), or serve it "
                              "as the ppdev device MOUNTPOINT/parportN until Ctrl-C",
                              Run});

}  // namespace
