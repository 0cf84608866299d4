/*
 * Reads the driver's four port records and turns each recognised one into a PortValue. It reports
 * those values through slots, then probes them in order and returns the first one that answers.
 */
#include "memview/link/device/FindMxDevice.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "memview/link/port/DeviceClock.h"
#include "memview/link/protocol/LinkSession.h"

namespace zanto {

PortValue FindMxDevice(uint32_t* slots, PortDriver& driver) {
    LinkSession link(driver, ProcessDeviceClock());
    std::array<PortRecord, 4> records;
    driver.ListPorts(records);
    std::array<uint32_t, 4> values{};
    for (size_t i = 0; i < 4; ++i) {
        if (records[i].base == 0) continue;
        std::string id = records[i].identification;
        // Upper-casing lets the ID match whatever its case.
        std::transform(id.begin(), id.end(), id.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (id.find("PNP0400") != std::string::npos)
            values[i] = records[i].base;
        else if (id.find("PNP0401") != std::string::npos)
            values[i] = records[i].base + 0x10000u;
    }
    // slots is filled before any probe, so it gets all four values even when probing stops at an
    // early port.
    if (slots) std::copy(values.begin(), values.end(), slots);
    PortValue found = kNoPortChosen;
    for (size_t i = 0; i < 4 && found == kNoPortChosen; ++i) {
        if (values[i] == 0) continue;
        link.SetPort(values[i]);
        if (link.Probe()) found = values[i];
    }
    // Idle runs whether or not a port answered.
    driver.Idle();
    return found;
}

}  // namespace zanto
