/*
 * Turns a DeviceError into its enumerator's name. A code outside the table gives "Unknown" instead
 * of reading past it.
 */
#include "memview/link/protocol/DeviceError.h"

namespace zanto {

namespace {

// Indexed by enumerator value, so the order must follow the enum exactly: entry 6 is
// "NotConnected".
constexpr const char* kNames[kDeviceErrorCount] = {
    "None",          "NoPort",         "OutOfMemory",
    "NoSpace",       "Timeout",        "UnsupportedVersion",
    "NotConnected",  "BadBlock",       "MemoryFault",
    "CardRemoved",   "Critical",       "DirectoryChecksum",
    "Cancelled",     "TooManyFiles",   "ViewMismatch",
    "Unstable",      "CannotOpenFile", "FileRead",
    "FileWrite",     "MemoryTypeUnsupported", "HandshakeFailed",
    "NoFlash",       "FlashRead",      "FlashWrite",
    "PortBusy",      "PageChecksum",
};

}  // namespace

const char* DeviceErrorName(DeviceError error) {
    const auto code = static_cast<unsigned>(error);
    return code < kDeviceErrorCount ? kNames[code] : "Unknown";
}

}  // namespace zanto
