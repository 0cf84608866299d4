// kp50 put: adds local files and web addresses as the window's addition does and downloads them
// to the player.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/Json.h"
#include "common/Settings.h"
#include "common/convert/ConvertOptions.h"
#include "memview/link/transfer/Additions.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/WebAddress.h"
#include "memview/link/device/PortHold.h"
#include "tools/kp50/DirectoryRead.h"
#include "tools/kp50/Command.h"
#include "tools/kp50/DeviceOptions.h"
#include "tools/kp50/EntryNumbers.h"
#include "tools/kp50/TransferTerminal.h"

namespace {

using namespace zanto;

// The same text serves the usage errors and the command's registration.
constexpr const char* kUsage =
    "FILE|URL... [--at ROW] [--convert|--no-convert] [--bitrate V0..V9|128|160|192|256|320] "
    "[--yes] [--json]";

int Usage(const std::string& why) {
    kp50::Fail("put", why + " (usage: kp50 put " + kUsage + ")");
    return kp50::kExitUsage;
}

// One per entry the batch reports as written; number is 1-based and stays 0 when the entry was not
// stored.
struct Outcome {
    std::string name;
    int number = 0;
    uint32_t size = 0;
    bool stored = false;
    bool unreadable = false;
};

constexpr const char* kCannotReadText = "Cannot open or read file, ";

int Run(const std::vector<std::string>& args) {
    bool json = false, yes = false;
    int atRow = -1;
    std::vector<std::string> items;
    // Music that is not MPEG audio: the settings' choice unless the options say otherwise.
    convert::ConvertOptions conversion = convert::ReadConvertSettings();
    // Cleared by "--", after which every argument, even one starting with '-', is taken as a file
    // or address; a lone "-" is always an item.
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--json") {
            json = true;
        } else if (options && (a == "--yes" || a == "-y")) {
            yes = true;
        } else if (options && a == "--at") {
            if (i + 1 >= args.size()) return Usage("--at needs a row number");
            // The value after --at is consumed here; atRow stays -1 unless --at is given.
            auto row = kp50::ParseEntryNumber(args[++i]);
            if (!row) return Usage("--at " + args[i] + ": not a row number 1..60");
            atRow = *row;
        } else if (options && (a == "--convert" || a == "--no-convert")) {
            conversion.enabled = a == "--convert";
        } else if (options && a == "--bitrate") {
            if (i + 1 >= args.size()) return Usage("--bitrate needs a rate");
            auto bitrate = convert::ParseBitrate(args[++i]);
            if (!bitrate) return Usage("--bitrate " + args[i] + ": not V0..V9, 128, 160, 192, 256 or 320");
            conversion.bitrate = *bitrate;
        } else if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a);
        } else {
            items.push_back(a);
        }
    }
    if (items.empty()) return Usage("nothing to put");

    int status = 0;
    auto device = kp50::OpenDevice("put", &status);
    if (!device) return status;
    // From the read the command plans from to its write, no other program uses the player.
    const PortHold hold(*device);
    if (const int failed = kp50::ReadDirectoryFor("put", *device)) return failed;

    TransferEngine engine(*device);
    engine.SetConversion(conversion);
    kp50::TerminalTransferUi ui("put", yes);
    kp50::InterruptCancel cancelOnInterrupt([&] { engine.Cancel(); });

    SourceList sources;
    Additions add(*device, sources, ui);
    add.insertionRow = atRow;
    add.conversion = conversion;
    std::vector<std::pair<std::string, std::string>> skipped;
    // This collects items that Additions rejects alongside the paths that stat rejects below. Text
    // mode reports each at once, while JSON mode lists them only in the final object.
    add.onSkipped = [&](const std::string& item, const std::string& why) {
        skipped.emplace_back(item, why);
        if (!json) kp50::Fail("put", item + ": skipped, " + why);
    };
    for (const std::string& item : items) {
        if (IsWebAddress(item)) {
            add.webAddresses.push_back(item);
            continue;
        }
        struct stat st{};
        // Missing paths and directories are dropped before Additions sees them.
        if (stat(item.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            skipped.emplace_back(item, "no such file");
            if (!json) kp50::Fail("put", item + ": skipped, no such file");
            continue;
        }
        add.localPaths.push_back(item);
    }
    if (settings::ReadM3u()) add.ExpandPlaylists(engine);
    if (!add.Process()) return kp50::ReportError("put", device->LastError());

    // What the batch will carry, for the bar's time estimate.
    uint64_t batchBytes = 0;
    // Sums the sizes of waiting play-list entries; for example, waiting entries of 3000000 and
    // 1000000 bytes give a batch total of 4000000.
    for (int i = 0; i < device->PlayCount(); ++i)
        if (IsWaitingState(device->EntryStateOf(i))) batchBytes += device->Entry(i)->size;
    ui.SetBatchBytes(batchBytes);

    ui.fileBytesHint = [&]() -> uint64_t {
        // The hint is read at each ShowFile and gives the size of the next waiting entry, or 0
        // when none is left.
        const int next = DownloadBatch::NextWaiting(*device);
        return next >= 0 ? device->Entry(next)->size : 0;
    };
    std::vector<Outcome> outcomes;
    std::unique_ptr<DownloadBatch> batch;
    size_t unreadableSeen = 0;
    ui.onEntryWritten = [&](int index) {
        Outcome o;
        o.name = ui.CurrentName();
        auto e = device->Entry(index);
        // Counted as stored only when the entry at that index carries the current name and state
        // 0.
        o.stored = e && e->name == o.name && e->state == 0;
        o.number = o.stored ? index + 1 : 0;
        o.size = o.stored ? e->size : 0;
        // A source that could not be read, gone past by the answer Yes (--yes), is said as such.
        const auto& unreadable = batch->Unreadable();
        o.unreadable = !o.stored && unreadable.size() > unreadableSeen;
        unreadableSeen = unreadable.size();
        if (o.unreadable) {
            o.name = unreadable.back();
            if (!json) kp50::Fail("put", kCannotReadText + o.name);
        } else if (!json) {
            if (o.stored)
                std::printf("%2d. %s (%u bytes)\n", o.number, kp50::TerminalText(o.name).c_str(),
                            o.size);
            else
                std::printf("    %s: not stored (not MPEG audio, or skipped)\n",
                            kp50::TerminalText(o.name).c_str());
            std::fflush(stdout);
        }
        outcomes.push_back(o);
    };

    DeviceError error = DeviceError::None;
    // With nothing waiting no batch runs, but a changed image still has to be committed.
    if (DownloadBatch::CountWaiting(*device) > 0) {
        // The batch shows its own error text; the exit status carries it too.
        batch = std::make_unique<DownloadBatch>(*device, engine, sources.Texts(), ui);
        error = batch->Run();
        // Going on past an unreadable file does not make the run a success.
        if (error == DeviceError::None && !batch->Unreadable().empty()) error = DeviceError::FileRead;
    } else if (device->ImageChanged()) {
        // Only replaced entries went: the directory is written without them.
        if (!device->Commit()) {
            error = device->LastError();
            kp50::ReportError("put", error);
        }
    }

    // Stored outcomes come first; the skipped array then holds unstored outcomes followed by the
    // items from onSkipped.
    if (json) {
        std::string out = "{\"stored\":[";
        bool first = true;
        for (const Outcome& o : outcomes) {
            if (!o.stored) continue;
            out += std::string(first ? "" : ",") + "{\"number\":" + std::to_string(o.number) +
                   ",\"name\":" + JsonQuote(o.name) + ",\"size\":" + std::to_string(o.size) + "}";
            first = false;
        }
        out += "],\"skipped\":[";
        first = true;
        for (const Outcome& o : outcomes) {
            if (o.stored) continue;
            out += std::string(first ? "" : ",") + "{\"item\":" + JsonQuote(o.name) +
                   ",\"reason\":\"" + (o.unreadable ? "cannot open or read" : "not stored") + "\"}";
            first = false;
        }
        for (const auto& [item, why] : skipped) {
            out += std::string(first ? "" : ",") + "{\"item\":" + JsonQuote(item) +
                   ",\"reason\":" + JsonQuote(why) + "}";
            first = false;
        }
        out += "],\"error\":";
        out += error == DeviceError::None ? "null" : JsonQuote(DeviceErrorName(error));
        out += "}\n";
        std::fputs(out.c_str(), stdout);
    }
    // Cancelled gets its own exit status; every other error goes through ExitStatusFor.
    if (error == DeviceError::Cancelled) {
        if (!json) kp50::Fail("put", "cancelled; the player lists the files completed before");
        return kp50::kExitCancelled;
    }
    return kp50::ExitStatusFor(error);
}

const kp50::Registration reg({"put", kUsage,
                              "add files and web addresses and download them to the player", Run});

}  // namespace
