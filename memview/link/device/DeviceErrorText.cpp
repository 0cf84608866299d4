/*
 * Maps each device error to a string-table text numbered from 1001.
 */
#include "memview/link/device/DeviceErrorText.h"

#include "memview/link/device/StringTable.h"

namespace zanto {

const char* DeviceErrorText(DeviceError error) {
    return MemviewString(1001u + static_cast<unsigned>(error));
}

}  // namespace zanto
