#pragma once
// What the user reads for a device error: the string table's text at 1001 + the error's code.
#include "memview/link/protocol/DeviceError.h"

namespace zanto {

// The user-facing text of an error (" " for None and Cancelled, so nothing meaningful shows).
const char* DeviceErrorText(DeviceError error);

}  // namespace zanto
