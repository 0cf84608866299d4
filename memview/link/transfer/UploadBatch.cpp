/*
 * Copies the chosen player entries into a folder on the computer, one after another inside a
 * single open link. Each entry's name is first made safe and clash-free, then ReadFileToPath
 * writes it, and every file written is recorded with its index. Cancel sets a flag that is checked
 * before and after each copy, and also sets the device's cancel event, which stops a copy in
 * progress. The link is closed and the result reported on every path, and the device's error is
 * then cleared.
 */
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/UploadName.h"

namespace zanto {

void UploadBatch::Cancel() {
    cancelled_ = true;
    device_.CancelEvent().Set();
}

void UploadBatch::Took(int index, const std::string& path) {
    written_.push_back(path);
    writtenIndexes_.push_back(index);
}

DeviceError UploadBatch::Run() {
    DeviceError error = DeviceError::None;
    ui_.ShowFolder(folder_);
    if (device_.OpenLink()) {
        const int total = static_cast<int>(indexes_.size());
        for (int taken = 0; taken < total; ++taken) {
            if (cancelled_) {
                error = DeviceError::Cancelled;
                break;
            }
            const int index = indexes_[size_t(taken)];
            std::optional<FileEntry> entry = device_.Entry(index);
            if (!entry) {
                error = DeviceError::FlashRead;
                break;
            }
            const std::string name = SafeFileName(entry->name);
            // An empty path means every numbered name up to the limit was taken.
            const std::string path = ClashFreePath(folder_, name, PathTaken);
            if (path.empty()) {
                error = DeviceError::CannotOpenFile;
                break;
            }
            ui_.ShowFile(name, "(" + std::to_string(taken + 1) + "/" + std::to_string(total) + ")");
            const bool ok = device_.ReadFileToPath(index, path, &ui_);
            // A cancel may have come while the copy started: it counts, not a blank success.
            if (cancelled_) {
                error = DeviceError::Cancelled;
                // A copy that completed despite the cancel is still recorded as written.
                if (ok) Took(index, path);
                break;
            }
            if (!ok) {
                error = device_.LastError();
                break;
            }
            Took(index, path);
        }
    } else {
        error = device_.LastError();
    }
    // This also runs when OpenLink failed.
    device_.CloseLink();
    ui_.Ended(error);
    // Success and cancel show nothing; other errors are shown only when the device's ShowErrors
    // allows it.
    if (error != DeviceError::None && error != DeviceError::Cancelled && device_.ShowErrors()) {
        // A file error names the file and its cause (a full disk, no permission...).
        const std::string& detail = device_.ErrorDetail();
        ui_.ShowError(std::string(DeviceErrorText(error)) + (detail.empty() ? "" : "\n" + detail));
    }
    // Cleared so the next batch does not start with this error.
    device_.ClearError();
    return error;
}

}  // namespace zanto
