#pragma once
// One access to a port register, as the host makes it and a player (real or virtual) sees it.
// Runs of them carry the byte streams of page reads and programs in one call.
#include <cstdint>

namespace zanto {

// A write of value, or a read that leaves its answer in value.
struct RegisterAccess {
    uint16_t address = 0;  // absolute I/O address
    uint8_t value = 0;
    bool read = false;
};

}  // namespace zanto
