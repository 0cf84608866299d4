/*
 * Writes every waiting entry of the loaded image to the device, play list first and then data
 * list, reading each from the source text found through the entry's host slot. Each file is shown
 * with its place among all waiting entries, and each finished entry is reported to the window.
 * When a file cannot be read and the window shows errors, the user may skip it and go on; any
 * other failure or a cancel ends the run.
 */
#include "common/Paths.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferTexts.h"

namespace zanto {

namespace {

// The play list counts only these three states as waiting; the data list uses IsWaitingState
// instead.
bool PlayListWaiting(uint8_t state) { return state == 2 || state == 4 || state == 6; }

// The text shown for an error, or nothing for the errors that show none.
bool HasText(DeviceError error) {
    return error != DeviceError::None && error != DeviceError::Cancelled;
}

}  // namespace

// The search starts over from the first entry every time; the run relies on a written or skipped
// entry no longer being in a waiting state.
int DownloadBatch::NextWaiting(const MemoryDevice& device) {
    for (int i = 0; i < device.PlayCount(); ++i)
        if (PlayListWaiting(device.EntryStateOf(i))) return i;
    for (int i = 0; i < device.DataCount(); ++i)
        if (IsWaitingState(device.EntryStateOf(kDataListStart + i))) return kDataListStart + i;
    return -1;
}

int DownloadBatch::CountWaiting(const MemoryDevice& device) {
    int n = 0;
    for (int i = 0; i < device.PlayCount(); ++i) n += PlayListWaiting(device.EntryStateOf(i));
    for (int i = 0; i < device.DataCount(); ++i)
        n += IsWaitingState(device.EntryStateOf(kDataListStart + i));
    return n;
}

// For example state 6 with k = 3 and n = 10 gives "(3/10 HTTP)", state 4 gives "(3/10) MEDIA", and
// other states give "(3/10)".
std::string DownloadBatch::CountText(uint8_t state, int k, int n) {
    const std::string kn = std::to_string(k) + "/" + std::to_string(n);
    if (state == 4 || state == 5) return "(" + kn + ") MEDIA";
    if (state == 6) return "(" + kn + " HTTP)";
    return "(" + kn + ")";
}

std::string DownloadBatch::SourceOf(const FileEntry& entry) const {
    // A slot past the end of the texts gives an empty source.
    return entry.hostSlot < sources_.size() ? sources_[entry.hostSlot] : std::string();
}

DeviceError DownloadBatch::Run() {
    DeviceError error = DeviceError::None;
    if (!device_.OpenLink()) {
        error = device_.LastError();
    } else {
        const int total = CountWaiting(device_);
        int finished = -1;  // the entry the window is told about before the next starts
        while (true) {
            // The entry handled on the previous pass is reported here, before the next one starts
            // or the loop ends.
            if (finished >= 0) ui_.EntryWritten(finished);
            const int index = NextWaiting(device_);
            if (index < 0) break;
            if (engine_.CancelRequested()) {
                error = DeviceError::Cancelled;
                break;
            }
            const FileEntry entry = *device_.Entry(index);
            // The position counts the entries no longer waiting: with 10 waiting at the start and
            // 7 now, this is entry 4 of 10.
            const int k = total - CountWaiting(device_) + 1;
            std::string countText = CountText(entry.state, k, total);
            if (engine_.Converts(entry)) countText += " converting";
            ui_.ShowFile(entry.name, countText);
            const std::string source = SourceOf(entry);
            if (engine_.WriteFile(index, source, &ui_)) {
                finished = index;
                continue;
            }
            error = device_.LastError();
            // Only a read error, and only when the window shows errors, leads to the question. Yes
            // keeps the source in unreadable_, clears the error and goes on to the next entry; no
            // ends the run with that error.
            if (error == DeviceError::FileRead && ui_.ShowsErrors()) {
                const std::string question =
                    FileNameOf(source) == entry.name
                        ? texts::Substitute(texts::kCannotRead, {source})
                        : texts::Substitute(texts::kCannotReadRenamed, {source, entry.name});
                if (ui_.Ask(question)) {
                    unreadable_.push_back(source);
                    device_.ClearError();
                    error = DeviceError::None;
                    finished = index;
                    continue;
                }
            }
            break;
        }
    }
    // Ended is called on every path, even when the link never opened; the error is then cleared
    // and the link closed in every case.
    ui_.Ended(error);
    if (HasText(error) && ui_.ShowsErrors()) ui_.ShowError(DeviceErrorText(error));
    device_.ClearError();
    device_.CloseLink();
    return error;
}

}  // namespace zanto
