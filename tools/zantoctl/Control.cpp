#include "tools/zantoctl/Control.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "common/Json.h"
#include "zantodesk/shell/CommandClient.h"

namespace zantoctl {

namespace {

constexpr uint32_t kPlayFilesKind = 0xC001;
constexpr uint32_t kMediaKind = 0x1234;
constexpr uint32_t kStatusBusy = 1, kStatusDone = 2, kStatusError = 4;

constexpr const char* kUsage =
    "usage: zantoctl [--json] play FILE...\n"
    "       zantoctl [--json] memory download FILE [--card] [--wait]\n"
    "       zantoctl [--json] memory status|free|total|initialize|cancel|connected [--card]\n"
    "       zantoctl [--json] memory find NAME [--card]\n";

std::string Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

int Usage(std::ostream& err, const std::string& why) {
    err << "zantoctl: " << why << "\n\n" << kUsage;
    return 2;
}

// Exit status for a status word: 0 done, 10 + error code for an error, 1 otherwise.
int StatusExit(uint32_t status) {
    if ((status & 0xFFFF) == kStatusDone) return 0;
    if ((status & 0xFFFF) == kStatusError) return 10 + static_cast<int>(status >> 16);
    return 1;
}

}  // namespace

std::vector<uint8_t> EncodeMediaCommand(uint32_t command, bool card, const std::string& path) {
    std::vector<uint8_t> record(kMediaCommandSize, 0);
    zanto::shell::PutWord(record.data(), command);
    zanto::shell::PutWord(record.data() + 4, card ? 2 : 1);
    zanto::shell::PutWord(record.data() + 8, 0);
    std::memcpy(record.data() + 12, path.data(), std::min(path.size(), kMediaPathSize - 1));
    return record;
}

std::string DescribeStatus(uint32_t status) {
    const uint32_t kind = status & 0xFFFF;
    const uint32_t value = status >> 16;
    if (kind == kStatusBusy) return "busy " + std::to_string(value) + "%";
    if (kind == kStatusDone) return "done";
    if (kind == kStatusError) return "error " + std::to_string(value);
    return "unknown " + std::to_string(status);
}

int Run(const std::vector<std::string>& argsIn, const std::string& socketPath, std::ostream& out, std::ostream& err,
        int timeoutMs) {
    bool json = false, card = false, wait = false;
    std::vector<std::string> args;
    for (const std::string& a : argsIn) {
        if (a == "--json")
            json = true;
        else if (a == "--card")
            card = true;
        else if (a == "--wait")
            wait = true;
        else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
            return Usage(err, "unknown option " + a);
        else
            args.push_back(a);
    }
    if (args.empty()) return Usage(err, "no command");

    uint32_t kind = 0;
    std::vector<uint8_t> body;
    std::string name;
    uint32_t command = 0;
    if (args[0] == "play") {
        if (args.size() < 2) return Usage(err, "play needs at least one FILE");
        std::string text;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string path = Absolute(args[i]);
            if (!text.empty()) text += ' ';
            text += path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
        }
        kind = kPlayFilesKind;
        body.assign(text.begin(), text.end());
        name = "play";
    } else if (args[0] == "memory") {
        if (args.size() < 2) return Usage(err, "memory needs a command");
        static const std::map<std::string, uint32_t> kCommands = {
            {"download", kDownload}, {"status", kStatus},   {"free", kFreeBytes},     {"total", kTotalBytes},
            {"initialize", kInitialize}, {"cancel", kCancel}, {"connected", kConnected}, {"find", kFind}};
        const auto it = kCommands.find(args[1]);
        if (it == kCommands.end()) return Usage(err, "unknown memory command " + args[1]);
        command = it->second;
        name = args[1];
        const bool needsPath = command == kDownload || command == kFind;
        if (args.size() != (needsPath ? 3u : 2u)) return Usage(err, name + (needsPath ? " needs one argument" : " takes no argument"));
        if (wait && command != kDownload) return Usage(err, "--wait belongs to download");
        const std::string path = needsPath ? (command == kDownload ? Absolute(args[2]) : args[2]) : std::string();
        if (path.size() >= kMediaPathSize) return Usage(err, "the path is longer than 259 bytes");
        kind = kMediaKind;
        body = EncodeMediaCommand(command, card, path);
    } else {
        return Usage(err, "unknown command " + args[0]);
    }

    zanto::shell::CommandClient client;
    if (!client.Connect(socketPath)) {
        if (client.PeerRefused())
            err << "zantoctl: " << client.Error() << "\n";
        else
            err << "zantoctl: zantodesk is not running (nothing listens at " << socketPath << ")\n";
        return 1;
    }
    const std::optional<uint32_t> answer = client.Request(kind, body.data(), static_cast<uint32_t>(body.size()), timeoutMs);
    if (!answer) {
        err << "zantoctl: no answer from zantodesk: " << client.Error() << "\n";
        return 1;
    }
    const uint32_t result = *answer;
    std::optional<uint32_t> finalStatus;
    if (command == kDownload && wait && result == 1) {
        for (;;) {
            std::vector<zanto::shell::WireMessage> status = client.TakeStatus();
            if (!status.empty()) {
                finalStatus = status.front().a;
                break;
            }
            const std::optional<zanto::shell::WireMessage> m = client.Read(-1);
            if (!m) {
                err << "zantoctl: zantodesk closed the connection before the download ended\n";
                return 1;
            }
            if (m->tag == zanto::shell::kTagCommandStatus) {
                finalStatus = m->a;
                break;
            }
        }
    }

    // What the result means for each command, and the exit status.
    std::string text;
    int exitCode = 0;
    if (kind == kPlayFilesKind) {
        text = result == 1 ? "sent" : "refused";
        exitCode = result == 1 ? 0 : 1;
    } else if (result == 0 && command != kConnected && command != kFind) {
        text = "the player-memory window could not be opened";
        exitCode = 1;
    } else {
        switch (command) {
        case kDownload:
            if (result == 1) {
                text = finalStatus ? "download " + DescribeStatus(*finalStatus) : "download started";
                exitCode = finalStatus ? StatusExit(*finalStatus) : 0;
            } else {
                text = "download refused: " + DescribeStatus(result);
                exitCode = StatusExit(result) == 0 ? 1 : StatusExit(result);
            }
            break;
        case kStatus:
        case kInitialize:
        case kCancel:
            text = DescribeStatus(result);
            exitCode = (result & 0xFFFF) == kStatusBusy ? 0 : StatusExit(result);
            break;
        case kFreeBytes:
        case kTotalBytes:
            if (result == 0xFFFFFFFFu) {
                text = "cannot read the memory";
                exitCode = 1;
            } else {
                text = std::to_string(result);
            }
            break;
        case kConnected:
            text = result == 1 ? "connected" : "not connected";
            exitCode = result == 1 ? 0 : 1;
            break;
        case kFind:
            if (result == 1 || result == 0) {
                text = result == 1 ? "found" : "not found";
                exitCode = result == 1 ? 0 : 1;
            } else {
                text = "error " + std::to_string(result >> 16);
                exitCode = 10 + static_cast<int>(result >> 16);
            }
            break;
        default:
            break;
        }
    }
    if (json) {
        out << "{\"command\": " << zanto::JsonQuote(name) << ", \"result\": " << result;
        if (finalStatus) out << ", \"status\": " << *finalStatus;
        out << ", \"text\": " << zanto::JsonQuote(text) << ", \"exit\": " << exitCode << "}\n";
    } else {
        out << text << "\n";
    }
    return exitCode;
}

}  // namespace zantoctl
