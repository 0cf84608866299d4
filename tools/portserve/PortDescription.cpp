// The /proc description of a served port, in the kernel's format.
#include <linux/parport.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/portserve/PortServer.h"

namespace zanto {

unsigned UsualPortBase(int index) {
    static const unsigned kBases[4] = {0x378, 0x278, 0x3BC, 0x2BC};
    // Indexes 0 to 3 each get their own base; any other index falls back to the first, 0x378.
    return index >= 0 && index < 4 ? kBases[index] : 0x378;
}

bool DescribePort(const std::string& procDir, int index, unsigned base, unsigned modes,
                  std::string* error) {
    const std::filesystem::path dir =
        std::filesystem::path(procDir) / ("parport" + std::to_string(index));
    std::error_code ec;
    // Missing parent folders are made too; a folder that already exists is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = dir.string() + ": " + ec.message();
        return false;
    }
    // "base-addr" holds the base and, for a port with ECP, the extended registers' base.
    std::string baseText = std::to_string(base);
    // Both values are written in decimal: base 0x378 with ECP writes 888, a tab and 1912.
    if (modes & PARPORT_MODE_ECP) baseText += "\t" + std::to_string(base + 0x400);
    std::string modesText;
    const std::pair<unsigned, const char*> names[] = {
        {PARPORT_MODE_PCSPP, "PCSPP"}, {PARPORT_MODE_TRISTATE, "TRISTATE"},
        {PARPORT_MODE_COMPAT, "COMPAT"}, {PARPORT_MODE_EPP, "EPP"}, {PARPORT_MODE_ECP, "ECP"},
        {PARPORT_MODE_DMA, "DMA"}};
    // Names are joined in table order with commas, so kStandardModes gives PCSPP,TRISTATE,COMPAT.
    for (const auto& [bit, name] : names)
        if (modes & bit) modesText += (modesText.empty() ? "" : ",") + std::string(name);
    std::ofstream(dir / "base-addr") << baseText << "\n";
    std::ofstream(dir / "modes") << modesText << "\n";
    // The two writes above report no failure, so the modes file is opened again to check that it
    // exists.
    if (!std::ifstream(dir / "modes")) {
        if (error) *error = dir.string() + ": cannot write the port's description";
        return false;
    }
    return true;
}

}  // namespace zanto
