/*
 * Implements zantoctl. Run parses the arguments into either a list of files to play or a
 * fixed-size memory command record, sends it to zantodesk over CommandClient, and for download
 * --wait reads on until a status message arrives. The answer is turned into a Report, which prints
 * one text line or one JSON object and gives the exit status. InterpretStatus decodes status
 * words, with the kind in the low 16 bits and a value in the high 16, into an outcome word, a text
 * and an exit code; DescribeStatus returns only the text.
 */
#include "tools/zantoctl/Control.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include <sys/stat.h>

#include "common/Json.h"
#include "memview/link/device/DeviceErrorText.h"
#include "zantodesk/shell/CommandClient.h"

namespace zantoctl {

namespace {

// The request kinds sent with each request, the status kinds found in a status word's low half,
// and the two value codes that InterpretStatus reports as cancelled and refused.
constexpr uint32_t kPlayFilesKind = 0xC001;
constexpr uint32_t kMediaKind = 0x1234;
constexpr uint32_t kStatusBusy = 1, kStatusDone = 2, kStatusError = 4;
constexpr uint32_t kCancelledCode = 12, kHandshakeFailedCode = 20;

constexpr const char* kUsage =
    "usage: zantoctl [--json] play FILE...\n"
    "       zantoctl [--json] memory download FILE [--card] [--wait]\n"
    "       zantoctl [--json] memory status|free|total|initialize|cancel|connected [--card]\n"
    "       zantoctl [--json] memory find NAME [--card]\n";

// If realpath fails, the path is returned unchanged; callers check IsRegularFile first.
std::string Absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// stat follows symbolic links, so a link to a regular file counts as one, while directories and
// missing paths do not.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What zantoctl reports: one line of text, or with --json exactly one object, whatever happened.
struct Report {
    bool json = false;
    std::string command;
    std::optional<uint32_t> result, status;
    std::string outcome;  // one word: done, busy, cancelled, error, sent, not-running, ...
    std::string text;
    std::vector<std::string> missing;
    int exit = 0;

    // JSON mode writes a single object with its fields in a fixed order; the result, status and
    // missing list appear only when set. Text mode lists missing files on err unless the outcome
    // is missing itself, whose text already names them.
    int Print(std::ostream& out, std::ostream& err) const {
        if (json) {
            out << "{\"command\": " << zanto::JsonQuote(command);
            if (result) out << ", \"result\": " << *result;
            if (status) out << ", \"status\": " << *status;
            out << ", \"outcome\": " << zanto::JsonQuote(outcome) << ", \"text\": " << zanto::JsonQuote(text);
            if (!missing.empty()) {
                out << ", \"missing\": [";
                for (size_t i = 0; i < missing.size(); ++i) out << (i ? ", " : "") << zanto::JsonQuote(missing[i]);
                out << "]";
            }
            out << ", \"exit\": " << exit << "}\n";
            return exit;
        }
        if (outcome != "missing")
            for (const std::string& m : missing) err << "zantoctl: no such file: " << m << "\n";
        // What the program answered goes to the output; what kept it from answering is an error.
        if (result)
            out << text << "\n";
        else
            err << "zantoctl: " << text << "\n";
        return exit;
    }
};

// The exit status is 2 in both modes; only JSON mode keeps the command name gathered so far.
int Usage(const Report& base, std::ostream& out, std::ostream& err, const std::string& why) {
    if (base.json) {
        Report r = base;
        r.outcome = "usage";
        r.text = why;
        r.exit = 2;
        return r.Print(out, err);
    }
    err << "zantoctl: " << why << "\n\n" << kUsage;
    return 2;
}

}  // namespace

// A word of (5 << 16) | 2 has kind done and value 5, so the outcome is error with exit 15. Busy
// with value 40 gives "busy 40%" and exit 0. Error exits are 10 plus the code, and an unknown kind
// exits with 1.
StatusOutcome InterpretStatus(uint32_t status) {
    const uint32_t kind = status & 0xFFFF;
    const uint32_t value = status >> 16;
    // Newlines in the device text become spaces and trailing spaces are cut. The result is "error
    // N (NAME): text", or without ": text" when the device text is empty.
    auto errorText = [](uint32_t code) {
        std::string text = zanto::DeviceErrorText(static_cast<zanto::DeviceError>(code));
        for (char& c : text)
            if (c == '\n') c = ' ';
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::string out = "error " + std::to_string(code) + " (" + zanto::DeviceErrorName(static_cast<zanto::DeviceError>(code)) + ")";
        return text.empty() ? out : out + ": " + text;
    };
    if (kind == kStatusBusy) return {"busy", "busy " + std::to_string(value) + "%", 0};
    // The end of a transfer the user cancelled comes as "done" with the cancel code.
    if (kind == kStatusDone && value == kCancelledCode) return {"cancelled", "cancelled", 10 + static_cast<int>(kCancelledCode)};
    if (kind == kStatusDone && value == 0) return {"done", "done", 0};
    if (kind == kStatusDone || kind == kStatusError) {
        // The handshake code means refused only under the error kind; under done, it falls through
        // to a plain error.
        if (value == kHandshakeFailedCode && kind == kStatusError)
            return {"refused", "the player-memory window is busy or has no such memory (" + errorText(value) + ")",
                    10 + static_cast<int>(value)};
        if (value == kCancelledCode) return {"cancelled", "cancelled", 10 + static_cast<int>(value)};
        return {"error", errorText(value), 10 + static_cast<int>(value)};
    }
    return {"unknown", "unknown status " + std::to_string(status), 1};
}

// Record layout: the command word at byte 0, the memory at byte 4 (2 for the card, 1 for
// internal), a zero word at byte 8, and the path from byte 12. The path is cut to kMediaPathSize -
// 1 bytes and the zero fill after it ends the string.
std::vector<uint8_t> EncodeMediaCommand(uint32_t command, bool card, const std::string& path) {
    std::vector<uint8_t> record(kMediaCommandSize, 0);
    zanto::shell::PutWord(record.data(), command);
    zanto::shell::PutWord(record.data() + 4, card ? 2 : 1);
    zanto::shell::PutWord(record.data() + 8, 0);
    std::memcpy(record.data() + 12, path.data(), std::min(path.size(), kMediaPathSize - 1));
    return record;
}

std::string DescribeStatus(uint32_t status) { return InterpretStatus(status).text; }

int Run(const std::vector<std::string>& argsIn, const std::string& socketPath, std::ostream& out, std::ostream& err,
        int timeoutMs) {
    Report report;
    bool card = false, wait = false;
    std::vector<std::string> args;
    // --json is found in a first pass, so even a usage error about an earlier argument is printed
    // as JSON.
    for (const std::string& a : argsIn)
        if (a == "--json") report.json = true;
    for (const std::string& a : argsIn) {
        if (a == "--json") {
        } else if (a == "--card") {
            card = true;
        } else if (a == "--wait") {
            wait = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return Usage(report, out, err, "unknown option " + a);
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) return Usage(report, out, err, "no command");

    uint32_t kind = 0;
    std::vector<uint8_t> body;
    uint32_t command = 0;
    if (args[0] == "play") {
        report.command = "play";
        if (args.size() < 2) return Usage(report, out, err, "play needs at least one FILE");
        std::string text;
        // Files that are not regular files are collected as missing; the rest are made absolute
        // and joined with spaces. A path containing a space is quoted, so a.mp3 and "my song.mp3"
        // become /d/a.mp3 "/d/my song.mp3".
        for (size_t i = 1; i < args.size(); ++i) {
            if (!IsRegularFile(args[i])) {
                report.missing.push_back(args[i]);
                continue;
            }
            const std::string path = Absolute(args[i]);
            if (!text.empty()) text += ' ';
            text += path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
        }
        // Nothing is sent when no file exists; a single argument is named in the text.
        if (text.empty()) {
            report.outcome = "missing";
            report.text = args.size() == 2 ? "no such file: " + args[1] : "none of the files exists";
            report.exit = 1;
            return report.Print(out, err);
        }
        kind = kPlayFilesKind;
        body.assign(text.begin(), text.end());
    } else if (args[0] == "memory") {
        report.command = "memory";
        if (args.size() < 2) return Usage(report, out, err, "memory needs a command");
        static const std::map<std::string, uint32_t> kCommands = {
            {"download", kDownload}, {"status", kStatus},   {"free", kFreeBytes},     {"total", kTotalBytes},
            {"initialize", kInitialize}, {"cancel", kCancel}, {"connected", kConnected}, {"find", kFind}};
        const auto it = kCommands.find(args[1]);
        if (it == kCommands.end()) return Usage(report, out, err, "unknown memory command " + args[1]);
        command = it->second;
        // From here, the report's command is the memory subcommand's name, such as download.
        report.command = args[1];
        const bool needsPath = command == kDownload || command == kFind;
        // download and find take exactly one argument, and every other memory command takes none.
        if (args.size() != (needsPath ? 3u : 2u))
            return Usage(report, out, err, args[1] + (needsPath ? " needs one argument" : " takes no argument"));
        // A download path must name an existing file and is sent absolute; a find name is sent as
        // given.
        if (wait && command != kDownload) return Usage(report, out, err, "--wait belongs to download");
        if (command == kDownload && !IsRegularFile(args[2])) {
            report.outcome = "missing";
            report.text = "no such file: " + args[2];
            report.exit = 1;
            return report.Print(out, err);
        }
        const std::string path = needsPath ? (command == kDownload ? Absolute(args[2]) : args[2]) : std::string();
        // Paths that EncodeMediaCommand would have to cut are refused here instead.
        if (path.size() >= kMediaPathSize) return Usage(report, out, err, "the path is longer than 259 bytes");
        kind = kMediaKind;
        body = EncodeMediaCommand(command, card, path);
    } else {
        return Usage(report, out, err, "unknown command " + args[0]);
    }

    zanto::shell::CommandClient client;
    // PeerRefused separates a socket where some other program answers from one where nothing
    // listens.
    if (!client.Connect(socketPath)) {
        report.outcome = client.PeerRefused() ? "foreign-listener" : "not-running";
        report.text = client.PeerRefused() ? client.Error()
                                           : "zantodesk is not running (nothing listens at " + socketPath + ")";
        report.exit = 1;
        return report.Print(out, err);
    }
    // An empty answer means no reply came within timeoutMs or the exchange failed; Error tells
    // which.
    const std::optional<uint32_t> answer = client.Request(kind, body.data(), static_cast<uint32_t>(body.size()), timeoutMs);
    if (!answer) {
        report.outcome = "no-answer";
        report.text = "no answer from zantodesk: " + client.Error();
        report.exit = 1;
        return report.Print(out, err);
    }
    const uint32_t result = *answer;
    report.result = result;
    // Waiting only applies to a download that was accepted (result 1). Status messages already
    // received are used first; otherwise the loop blocks on Read and ignores other tags until a
    // command status arrives or the connection closes.
    if (command == kDownload && wait && result == 1) {
        for (;;) {
            std::vector<zanto::shell::WireMessage> status = client.TakeStatus();
            if (!status.empty()) {
                report.status = status.front().a;
                break;
            }
            const std::optional<zanto::shell::WireMessage> m = client.Read(-1);
            if (!m) {
                report.outcome = "lost";
                report.text = "zantodesk closed the connection before the download ended";
                report.exit = 1;
                return report.Print(out, err);
            }
            if (m->tag == zanto::shell::kTagCommandStatus) {
                report.status = m->a;
                break;
            }
        }
    }

    // What the result means for each command, and the exit status.
    auto fromStatus = [&report](uint32_t word, const std::string& prefix) {
        const StatusOutcome o = InterpretStatus(word);
        report.outcome = o.outcome;
        report.text = prefix + o.text;
        report.exit = o.exit;
    };
    // Play counts as sent only on result 1, and it still exits with 1 if some files were missing.
    if (kind == kPlayFilesKind) {
        report.outcome = result == 1 ? "sent" : "refused";
        report.text = result == 1 ? "sent" : "refused";
        report.exit = result == 1 ? (report.missing.empty() ? 0 : 1) : 1;
    } else if (result == 0 && command != kConnected && command != kFind) {
        report.outcome = "no-window";
        report.text = "the player-memory window could not be opened";
        report.exit = 1;
    } else {
        switch (command) {
        case kDownload:
            // With --wait, the final status decides the outcome; without it, an accepted download
            // reports started with exit 0.
            if (result == 1 && report.status) {
                fromStatus(*report.status, "download ");
            } else if (result == 1) {
                report.outcome = "started";
                report.text = "download started";
            } else {
                // Any other result is read as a status word; if that decodes to exit 0, the exit
                // is still forced to 1 because the download was refused.
                fromStatus(result, "download refused: ");
                if (report.exit == 0) report.exit = 1;
            }
            break;
        case kStatus:
        case kInitialize:
        case kCancel:
            fromStatus(result, "");
            break;
        case kFreeBytes:
        case kTotalBytes:
            // All bits set means the memory could not be read; any other value is printed as a
            // decimal number.
            if (result == 0xFFFFFFFFu) {
                report.outcome = "error";
                report.text = "cannot read the memory";
                report.exit = 1;
            } else {
                report.outcome = "done";
                report.text = std::to_string(result);
            }
            break;
        case kConnected:
            report.outcome = result == 1 ? "connected" : "not-connected";
            report.text = result == 1 ? "connected" : "not connected";
            report.exit = result == 1 ? 0 : 1;
            break;
        case kFind:
            // Any other result carries its code in the high half with kind 0. OR-ing in the error
            // kind makes InterpretStatus read it as an error, so (5 << 16) becomes error 5 with
            // exit 15.
            if (result == 1 || result == 0) {
                report.outcome = result == 1 ? "found" : "not-found";
                report.text = result == 1 ? "found" : "not found";
                report.exit = result == 1 ? 0 : 1;
            } else {
                // Kind 0 with an error in the high word.
                fromStatus(result | kStatusError, "");
            }
            break;
        default:
            break;
        }
    }
    return report.Print(out, err);
}

}  // namespace zantoctl
