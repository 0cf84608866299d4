/*
 * Adds queued local paths, web addresses and other-memory items to the device as new entries, one
 * front item at a time. Each item is first checked for a name clash, which may skip it, replace
 * the listed entry, or stop on a deferred question. The new entry is then moved toward
 * insertionRow, and its source text is stored in a SourceList slot whose number becomes the
 * entry's hostSlot. Process returns true on an Asking or Waiting step, leaving that item at the
 * queue front so the next Process run resumes it. Answer records the reply, which NameCheck
 * consumes on that later run. ExpandPlaylists must run before Process to replace .m3u items with
 * the paths and addresses they list.
 */
#include "memview/link/transfer/Additions.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/MpegHeader.h"
#include "common/Paths.h"
#include "memview/link/transfer/Converter.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferTexts.h"
#include "memview/link/transfer/WebAddress.h"

namespace zanto {

namespace {

// Checked in ExpandPlaylists against the combined size of the pending and kept queues; lines past
// the limit are dropped.
constexpr size_t kMaxQueuedPaths = 100000;  // a list of lists cannot grow the queue for ever

bool EndsWithM3u(const std::string& text) {
    // Compares only the last four characters, ignoring case, so "Mix.M3U" matches; texts shorter
    // than four never do.
    return text.size() >= 4 && strcasecmp(text.c_str() + text.size() - 4, ".m3u") == 0;
}

bool Exists(const std::string& path) {
    struct stat st{};
    // An empty path counts as missing without calling stat.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// A file the converter could read; any other is no music, and asking would load the converter
// for nothing.
bool IsReadableFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

}  // namespace

// The returned slot is the text's index; Remove only clears a text, so slots already handed out as
// hostSlot values keep pointing at the same text.
uint32_t SourceList::Append(const std::string& text) {
    texts_.push_back(text);
    return static_cast<uint32_t>(texts_.size() - 1);
}

void SourceList::Remove(uint32_t slot) {
    if (slot < texts_.size()) texts_[slot].clear();
}

int Additions::RowCount() const { return device_.PlayCount() + device_.DataCount(); }

// Play-list rows come first and data-list rows follow; with a PlayCount of 3, row 4 maps to entry
// kDataListStart + 1, and a row out of range gives -1.
int Additions::EntryOfRow(int row) const {
    const int p = device_.PlayCount();
    if (row < 0 || row >= RowCount()) return -1;
    return row < p ? row : kDataListStart + (row - p);
}

// A row equal to PlayCount, just past the last play row, still counts as the play list.
bool Additions::InDataRegion() const { return insertionRow > device_.PlayCount(); }

void Additions::Skip(const std::string& item, const std::string& why) {
    if (onSkipped) onSkipped(item, why);
}

void Additions::Added(int index, int row) {
    if (onAdded) onAdded(index, row);
    // Moving insertionRow past the row just filled keeps later items after earlier ones: with
    // insertionRow 2 and an entry added at row 2, the next goes to row 3.
    if (insertionRow >= row) ++insertionRow;
}

// Matches on every stored field rather than an index, because rows can shift between reading an
// entry and removing it; the name compare here is case-sensitive.
int Additions::RowOfSame(const FileEntry& wanted) const {
    for (int row = 0; row < RowCount(); ++row) {
        const std::optional<FileEntry> entry = device_.Entry(EntryOfRow(row));
        if (entry && entry->name == wanted.name && entry->state == wanted.state && entry->hostSlot == wanted.hostSlot &&
            entry->firstBlock == wanted.firstBlock && entry->size == wanted.size && entry->time == wanted.time)
            return row;
    }
    return -1;
}

void Additions::Answer(bool yes) {
    // A reply with no pending question is ignored, and the pending question is cleared either way.
    if (pendingQuestion_) answer_ = yes;
    pendingQuestion_.reset();
}

void Additions::RemoveSame(const FileEntry& wanted) {
    const int now = RowOfSame(wanted);
    if (now < 0) return;
    // A removed row above insertionRow shifts the insertion point up one, so it still names the
    // same neighbour.
    if (insertionRow >= 0 && now < insertionRow) --insertionRow;
    // A waiting entry's source text is cleared too, since no transfer will use that slot any more.
    if (IsWaitingState(wanted.state)) sources_.Remove(wanted.hostSlot);
    device_.DeleteEntry(EntryOfRow(now));
    if (onRemoved) onRemoved();
}

Additions::Check Additions::NameCheck(const std::string& name) {
    if (answer_ && askedAbout_) {
        // The item stopped at its question; the answer is about the entry asked about. An answer
        // that finds another item first (the queue was replaced meanwhile) changes nothing: that
        // item is checked afresh.
        const bool yes = *answer_;
        const FileEntry about = *askedAbout_;
        const bool sameItem = askedName_ == name;
        answer_.reset();
        askedAbout_.reset();
        if (sameItem) {
            if (!yes) return Check::Skip;
            RemoveSame(about);
            return Check::Go;
        }
    }
    for (int row = 0; row < RowCount(); ++row) {
        const std::optional<FileEntry> entry = device_.Entry(EntryOfRow(row));
        // Names clash regardless of case, and only the first clashing row is acted on.
        if (!entry || strcasecmp(entry->name.c_str(), name.c_str()) != 0) continue;
        const std::string question = texts::Substitute(kOverwriteQuestion, {name});
        // With deferQuestions the question is stored and Ask returned, so Process ends and the
        // caller can ask and call Answer; when silent, the clashing entry is replaced without
        // asking.
        if (!silent && deferQuestions) {
            askedAbout_ = *entry;
            askedName_ = name;
            pendingQuestion_ = question;
            return Check::Ask;
        }
        if (!silent && !ui_.Ask(question)) return Check::Skip;
        // The answer is about that entry: wherever it stands now, it goes; when it went meanwhile,
        // nothing else does.
        RemoveSame(*entry);
        return Check::Go;
    }
    return Check::Go;
}

// The new entry is the last of the play list: it moves to the insertion row when that is a
// play-list row, else it stays at the end.
void Additions::PlaceInPlayList(int index) {
    // The new entry is already counted, hence the - 1: with PlayCount 5 the new entry is index 4,
    // so an insertionRow of 2 moves it to 2, while an insertionRow of 4 or -1 leaves it at 4.
    const int playRowsBefore = device_.PlayCount() - 1;
    int row = playRowsBefore;
    if (insertionRow >= 0 && insertionRow < playRowsBefore) {
        device_.MoveEntry(index, insertionRow);
        row = insertionRow;
        index = insertionRow;
    }
    Added(index, row);
}

Additions::Step Additions::AddLocal(const std::string& path) {
    // Whether the file is MPEG audio is decided from its frame header, not its extension.
    const bool mpegAudio = mpeg::IsValidHeader(MemoryDevice::FindFrameHeader(path));
    std::string name = FileNameOf(path);
    std::optional<double> music;  // its length in seconds when it is music to convert
    const convert::ConvertOptions options =
        conversion ? *conversion : convert::ReadConvertSettings();
    std::string notMpeg = "not MPEG audio";
    if (!mpegAudio && options.enabled && IsReadableFile(path)) {
        // On the first such file the run stops with converterWanted_ set and the path still
        // queued, so the next Process run handles the same path.
        if (deferConverterLoad && !ConverterLoadTried()) {
            converterWanted_ = true;
            return Step::Waiting;
        }
        music = ProbeMusic(path);
        // The clash check then uses the converted, shortened entry name rather than the file's own
        // name.
        if (music) name = CutEntryName(convert::ConvertedName(name));
        if (!Converter()) notMpeg += ", and " + ConverterProblem();
    }
    const Check check = NameCheck(name);
    if (check == Check::Ask) return Step::Asking;
    if (check == Check::Skip) {
        Skip(path, "already listed");
        return Step::Skipped;
    }
    // The name check runs first, so a replacement or a deferred question can happen before an item
    // is skipped for the data region.
    if (InDataRegion()) {
        Skip(path, "not added to the data list");
        return Step::Skipped;
    }
    if (!mpegAudio && !music) {
        Skip(path, notMpeg);
        return Step::Skipped;
    }
    const int index =
        mpegAudio ? device_.AddFile(path)
                  : device_.AddConvertedFile(path, name,
                                             convert::EstimatedBytes(*music, options));
    // Stopped makes Process return false with the path still at the queue front.
    if (index < 0) return Step::Stopped;
    device_.SetHostSlot(index, sources_.Append(path));
    PlaceInPlayList(index);
    return Step::Added;
}

Additions::Step Additions::AddWeb(const std::string& address) {
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole address becomes the
    // name.
    const std::string name = address.substr(address.rfind('/') + 1);
    const Check check = NameCheck(name);
    if (check == Check::Ask) return Step::Asking;
    if (check == Check::Skip) {
        Skip(address, "already listed");
        return Step::Skipped;
    }
    // Both counts are read before AddFile, which grows them.
    const int playRowsBefore = device_.PlayCount();
    const int rows = RowCount();
    const int index = device_.AddFile(address);
    if (index < 0) return Step::Stopped;
    device_.SetHostSlot(index, sources_.Append(address));
    // Only a data-list row other than the very end moves the entry: with PlayCount 3, five rows
    // and insertionRow 4, the target is kDataListStart + 1; otherwise, or if the move fails, the
    // row reported is playRowsBefore.
    if (insertionRow > playRowsBefore && insertionRow != rows) {
        // A row of the data list: the entry goes there, before that row's entry.
        const int target = kDataListStart + (insertionRow - playRowsBefore);
        if (device_.MoveEntry(index, target)) {
            Added(target, insertionRow);
            return Step::Added;
        }
    }
    Added(index, playRowsBefore);
    return Step::Added;
}

Additions::Step Additions::AddOther(const OtherMemoryItem& item) {
    const Check check = NameCheck(item.name);
    if (check == Check::Ask) return Step::Asking;
    if (check == Check::Skip) {
        Skip(item.name, "already listed");
        return Step::Skipped;
    }
    // A bad header and an insertion point in the data region are both reported as "not MPEG
    // audio".
    if (!mpeg::IsValidHeader(item.header) || InDataRegion()) {
        Skip(item.name, "not MPEG audio");
        return Step::Skipped;
    }
    const int index = device_.AddEntry(item.name, item.header, item.size,
                                       EntryState::WaitingPlayerMpeg);
    if (index < 0) return Step::Stopped;
    // The source text is the item's sourceMemory number written in decimal.
    device_.SetHostSlot(index, sources_.Append(std::to_string(unsigned(item.sourceMemory))));
    PlaceInPlayList(index);
    return Step::Added;
}

bool Additions::Process() {
    // An item that stops at a question, or waits for the converter, stays queued: the next run
    // goes on with it.
    converterWanted_ = false;
    while (!localPaths.empty()) {
        const Step step = AddLocal(localPaths.front());
        if (step == Step::Stopped) return false;
        if (step == Step::Asking || step == Step::Waiting) return true;
        localPaths.pop_front();
    }
    while (!webAddresses.empty()) {
        const Step step = AddWeb(webAddresses.front());
        if (step == Step::Stopped) return false;
        if (step == Step::Asking || step == Step::Waiting) return true;
        webAddresses.pop_front();
    }
    while (!otherMemory.empty()) {
        // Copied because the front element is popped after its step.
        const OtherMemoryItem item = otherMemory.front();
        Step step = Step::Skipped;
        // The state selects which adder handles the item; any other state counts as Skipped and is
        // dropped without an onSkipped call.
        if (item.state == 0 || item.state == 1)
            step = AddOther(item);
        else if (item.state == 2 || item.state == 3)
            step = AddLocal(item.name);
        else if (item.state == 6)
            step = AddWeb(item.name);
        if (step == Step::Stopped) return false;
        if (step == Step::Asking || step == Step::Waiting) return true;
        otherMemory.pop_front();
    }
    return true;
}

void Additions::ExpandPlaylists(TransferEngine& engine) {
    std::vector<std::string> fetch;
    std::set<std::string> expanded;  // each list once, so a list naming itself cannot loop
    std::deque<std::string> kept;
    while (!localPaths.empty()) {
        std::string item = localPaths.front();
        localPaths.pop_front();
        if (!EndsWithM3u(item)) {
            kept.push_back(item);
            continue;
        }
        std::error_code ec;
        // Keyed by canonical path so one list reached by two spellings expands once; if
        // canonicalisation fails, the raw text is the key.
        std::string key = std::filesystem::weakly_canonical(item, ec).string();
        if (ec) key = item;
        if (!expanded.insert(key).second) continue;
        std::ifstream in(item);
        // A list that cannot be opened is dropped without a message.
        if (!in) continue;
        const std::string listFolder = std::filesystem::path(item).parent_path().string();
        std::string line;
        while (std::getline(in, line)) {
            // Lines ending in CRLF lose the carriage return before being checked.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (IsWebAddressNoCase(line)) {
                fetch.push_back(line);
            } else if (localPaths.size() + kept.size() < kMaxQueuedPaths) {
                // An existing path is queued as written; otherwise a relative line is tried
                // against the list's folder, and a line found in neither place is dropped. Queued
                // lines pass through this same loop, so nested lists expand too.
                if (Exists(line))
                    localPaths.push_back(line);
                else if (!line.empty() && line[0] != '/' && !listFolder.empty() &&
                         Exists(listFolder + "/" + line))
                    localPaths.push_back(listFolder + "/" + line);  // relative to the list
            }
        }
    }
    // Items keep their order, and paths from lists follow every item that was queued before.
    localPaths = std::move(kept);
    // Web addresses ending in .m3u are moved to the fetch list; the rest stay queued as they are.
    for (auto it = webAddresses.begin(); it != webAddresses.end();) {
        if (EndsWithM3u(*it)) {
            fetch.push_back(*it);
            it = webAddresses.erase(it);
        } else {
            ++it;
        }
    }
    if (fetch.empty()) return;
    AddressListBatch batch(device_, engine, fetch, ui_);
    // Addresses read from the fetched lists are appended to the web queue and are not expanded
    // again here.
    for (std::string& address : batch.Run()) webAddresses.push_back(std::move(address));
}

}  // namespace zanto
