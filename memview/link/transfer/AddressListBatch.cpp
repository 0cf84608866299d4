/*
 * Fetches each web list address in turn through the engine and gathers every address those lists
 * hold into one vector, showing the count of lists done as it goes. It warns when a list was cut
 * short, and stops at a cancel request or at the first list that could not be fetched, returning
 * what was gathered so far.
 */
#include "common/Paths.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/UrlListLines.h"

namespace zanto {

std::vector<std::string> AddressListBatch::Run() {
    std::vector<std::string> found;
    const int total = static_cast<int>(addresses_.size());
    for (int taken = 0; taken < total; ++taken) {
        if (engine_.CancelRequested()) break;
        const std::string& address = addresses_[size_t(taken)];
        ui_.ShowFile(FileNameOf(address),
                     "(" + std::to_string(taken + 1) + "/" + std::to_string(total) + " HTTP)");
        const bool fetched = engine_.FetchUrlList(address, found, &ui_);
        // Shifting the byte limit right by 20 divides it by 1,048,576, so the message gives the
        // limit in whole megabytes, rounded down.
        if (fetched && engine_.ListCut())
            ui_.ShowError(FileNameOf(address) + ": the list is too long and was read only up to " +
                          std::to_string(UrlListLines::kMaxAddresses) + " addresses or " +
                          std::to_string(UrlListLines::kMaxBytes >> 20) + " MB");
        if (!fetched) {
            const DeviceError error = device_.LastError();
            if (error != DeviceError::None && error != DeviceError::Cancelled)
                ui_.ShowError(DeviceErrorText(error));
            // The error is cleared whether shown or not, so the next device operation does not see
            // it. The addresses after the failed one are never fetched.
            device_.ClearError();
            break;
        }
    }
    return found;
}

}  // namespace zanto
