#pragma once
// Reading the memory's directory for a command, with a pointer to the cure for an older format
// or a memory not initialized.
#include <cstdio>

#include "memview/link/device/MemoryDevice.h"
#include "tools/kp50/DeviceOptions.h"

namespace kp50 {

// 0 when the directory was read; otherwise the error is reported and its exit status returned.
inline int ReadDirectoryFor(const char* command, zanto::MemoryDevice& device) {
    if (device.Refresh()) {
        if (device.TakeDirectoryRestored())
            std::fprintf(stderr, "kp50 %s: %s\n", command, zanto::kDirectoryRestoredText);
        return 0;
    }
    const zanto::DeviceError error = device.LastError();
    const int status = ReportError(command, error);
    if (error == zanto::DeviceError::UnsupportedVersion &&
        device.VersionRead() < zanto::kFormatVersion) {
        std::fprintf(stderr,
                     "kp50 %s: the memory holds an older format (version 0x%04X); "
                     "'kp50 init' converts it (deleting its files)\n",
                     command, device.VersionRead());
    }
    // A memory never initialized (a new one, or a new virtual player's) fails on its checksums.
    if (error == zanto::DeviceError::PageChecksum || error == zanto::DeviceError::DirectoryChecksum) {
        const bool card = device.Flash().GetMemoryType() == zanto::MemoryType::Card;
        std::fprintf(stderr,
                     "kp50 %s: the memory may not be initialized (a new one is not); "
                     "'kp50 %sinit' initializes it, deleting any files on it\n",
                     command, card ? "--card " : "");
    }
    return status;
}

}  // namespace kp50
