// kp50 cp: copies files from one memory of the player to the other (card to internal memory or
// back), the data read over the same port while it is written.
#include <cstdio>
#include <string>
#include <vector>

#include "common/Json.h"
#include "memview/link/transfer/Additions.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/device/PortHold.h"
#include "tools/kp50/DirectoryRead.h"
#include "tools/kp50/Command.h"
#include "tools/kp50/DeviceOptions.h"
#include "tools/kp50/EntryNumbers.h"
#include "tools/kp50/TransferTerminal.h"

namespace {

using namespace zanto;

constexpr const char* kUsage = "--from-card|--to-card NUMBER... [--at ROW] [--yes] [--json]";

// Prints the reason together with the full usage line and returns kExitUsage (2), so each parse
// error in Run can simply be returned.
int Usage(const std::string& why) {
    kp50::Fail("cp", why + " (usage: kp50 cp " + kUsage + ")");
    return kp50::kExitUsage;
}

int Run(const std::vector<std::string>& args) {
    bool json = false, yes = false;
    int direction = 0;  // 1: card to internal, 2: internal to card
    int atRow = -1;
    std::vector<int> numbers;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--yes" || a == "-y") {
            yes = true;
        } else if (a == "--from-card" || a == "--to-card") {
            // The same flag given twice is accepted; only the opposite flag is refused. For
            // example, "--to-card --to-card" passes, but "--from-card --to-card" exits with 2.
            const int d = a == "--from-card" ? 1 : 2;
            if (direction && direction != d) return Usage("--from-card and --to-card together");
            direction = d;
        } else if (a == "--at") {
            if (i + 1 >= args.size()) return Usage("--at needs a row number");
            // ParseEntryNumber returns the index, not the row number, so "--at 5" stores 4;
            // without --at, atRow stays -1.
            auto row = kp50::ParseEntryNumber(args[++i]);
            if (!row) return Usage("--at " + args[i] + ": not a row number 1..60");
            atRow = *row;
        } else if (auto index = kp50::ParseEntryNumber(a)) {
            numbers.push_back(*index);
        } else {
            return Usage("unexpected argument " + a);
        }
    }
    if (!direction) return Usage("say --from-card or --to-card");
    if (numbers.empty()) return Usage("no entry number given");
    const MemoryType from = direction == 1 ? MemoryType::Card : MemoryType::Internal;
    const MemoryType to = direction == 1 ? MemoryType::Internal : MemoryType::Card;

    // Two devices on the same port, one per memory: source reads the memory copied from, target
    // the memory written to. PrepareDevice sets each one's memory type from the global --card
    // option, so the SetMemoryType calls after OpenDevice are what select the direction.
    int status = 0;
    auto source = kp50::OpenDevice("cp", &status);
    if (!source) return status;
    // From the reads the copy plans from to its writes, no other program uses the player.
    const PortHold hold(*source);
    source->Link().SetMemoryType(from);
    if (const int failed = kp50::ReadDirectoryFor("cp", *source)) return failed;
    auto target = kp50::OpenDevice("cp", &status);
    if (!target) return status;
    target->Link().SetMemoryType(to);
    if (const int failed = kp50::ReadDirectoryFor("cp", *target)) return failed;

    TransferEngine engine(*target);
    kp50::TerminalTransferUi ui("cp", yes);
    // While the copy runs, an interrupt cancels the engine that writes to the target.
    kp50::InterruptCancel cancelOnInterrupt([&] { engine.Cancel(); });
    SourceList sources;
    Additions add(*target, sources, ui);
    add.insertionRow = atRow;
    std::vector<std::string> skipped;
    // Skipped items are gathered for the JSON output; in text mode each one is also reported on
    // stderr as it happens.
    add.onSkipped = [&](const std::string& item, const std::string& why) {
        skipped.push_back(item);
        if (!json) kp50::Fail("cp", item + ": skipped, " + why);
    };
    for (int index : numbers) {
        auto e = source->Entry(index);
        // An entry number with no entry behind it stops the command with status 1 before anything
        // is planned or written; the message shows the row number (index + 1).
        if (!e) {
            kp50::Fail("cp", "no entry " + std::to_string(index + 1));
            return 1;
        }
        // Each chosen entry is queued with its memory type, state, header, size and name; Process
        // then plans all of them into the target's directory at atRow.
        add.otherMemory.push_back({from, e->state, e->header, e->size, e->name});
    }
    if (!add.Process()) return kp50::ReportError("cp", target->LastError());

    std::vector<std::pair<int, std::string>> stored;
    // A written entry counts as stored only when the entry at that index has the current
    // transfer's name and state 0. Its row number (index + 1) is recorded.
    ui.onEntryWritten = [&](int index) {
        auto e = target->Entry(index);
        if (e && e->name == ui.CurrentName() && e->state == 0) {
            stored.emplace_back(index + 1, e->name);
            if (!json) std::printf("%2d. %s\n", index + 1, kp50::TerminalText(e->name).c_str());
        }
    };
    // Gives the progress display the size of the next waiting entry, or 0 when none is left
    // (NextWaiting returns a negative value).
    ui.fileBytesHint = [&]() -> uint64_t {
        const int next = DownloadBatch::NextWaiting(*target);
        return next >= 0 ? target->Entry(next)->size : 0;
    };
    DeviceError error = DeviceError::None;
    // If entries wait for data, the batch writes them using the source texts. Otherwise a changed
    // directory image is committed directly. If neither applies, error stays None.
    if (DownloadBatch::CountWaiting(*target) > 0) {
        DownloadBatch batch(*target, engine, sources.Texts(), ui);
        error = batch.Run();
    } else if (target->ImageChanged() && !target->Commit()) {
        error = target->LastError();
        kp50::ReportError("cp", error);
    }
    // Example output: {"stored":[{"number":3,"name":"a"}],"skipped":[],"error":null}.
    if (json) {
        std::string out = "{\"stored\":[";
        for (size_t i = 0; i < stored.size(); ++i)
            out += std::string(i ? "," : "") + "{\"number\":" + std::to_string(stored[i].first) +
                   ",\"name\":" + JsonQuote(stored[i].second) + "}";
        out += "],\"skipped\":[";
        for (size_t i = 0; i < skipped.size(); ++i)
            out += std::string(i ? "," : "") + JsonQuote(skipped[i]);
        out += "],\"error\":";
        out += error == DeviceError::None ? "null" : JsonQuote(DeviceErrorName(error));
        out += "}\n";
        std::fputs(out.c_str(), stdout);
    }
    // The result is 0 on success, 3 on a cancel, or 10 plus the error's code.
    return kp50::ExitStatusFor(error);
}

const kp50::Registration reg({"cp", kUsage,
                              "copy files between the internal memory and the card", Run});

}  // namespace
