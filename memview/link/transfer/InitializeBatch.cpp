/*
 * Runs one initialization of the device and reports it: the status text, the work with progress,
 * an error message unless it was a cancel or errors are hidden, then Ended, then clears the
 * device's error.
 */
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferTexts.h"

namespace zanto {

bool RunInitializeJob(MemoryDevice& device, InitializeKind kind, TransferUi& ui) {
    // Any other kind is refused before anything is shown.
    if (kind != InitializeKind::Quick && kind != InitializeKind::Scan &&
        kind != InitializeKind::Convert)
        return false;
    ui.ShowStatus(kind == InitializeKind::Convert ? texts::kConverting : texts::kInitializing);
    const bool ok = RunInitialization(device, kind, &ui);
    const DeviceError error = ok ? DeviceError::None : device.LastError();
    if (error != DeviceError::None && error != DeviceError::Cancelled && ui.ShowsErrors())
        ui.ShowError(DeviceErrorText(error));
    ui.Ended(error);
    if (error != DeviceError::None) device.ClearError();
    return error == DeviceError::None;
}

}  // namespace zanto
