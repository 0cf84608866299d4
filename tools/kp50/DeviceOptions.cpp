/*
 * Builds the device that each kp50 command talks to, and turns device errors into messages and
 * exit statuses. GlobalDeviceOptions holds the --port and --card values that main fills in before
 * a command runs. OpenDevice creates a MemoryDevice on the process's port driver and clock, then
 * hands it to PrepareDevice, which reads those options. ReportError and ExitStatusFor use one
 * status scheme, so the printed message and the exit code agree.
 */
#include "tools/kp50/DeviceOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/Settings.h"
#include "memview/link/port/DeviceClock.h"
#include "memview/link/drivers/DevicePort.h"
#include "memview/link/device/FindMxDevice.h"
#include "tools/kp50/Command.h"
#include "memview/link/drivers/ProcessPortDriver.h"

namespace kp50 {

using namespace zanto;

int ExitStatusFor(DeviceError error) {
    if (error == DeviceError::None) return 0;
    if (error == DeviceError::Cancelled) return kExitCancelled;
    // For example, an error whose code is 4 gives exit status 14.
    return 10 + static_cast<int>(error);
}

DeviceOptions& GlobalDeviceOptions() {
    // A function-local static, created on first use and shared by main and every command.
    static DeviceOptions options;
    return options;
}

std::optional<PortValue> ParsePortValue(const std::string& text) {
    // For "LPT2" the index is '2' - '1' = 1, so slots[1] is used. FindMxDevice fills all four
    // slots, and a zero slot means that port name has no value.
    if (text.size() == 4 && text.compare(0, 3, "LPT") == 0 && text[3] >= '1' && text[3] <= '4') {
        std::array<uint32_t, 4> slots{};
        FindMxDevice(slots.data());
        uint32_t value = slots[static_cast<size_t>(text[3] - '1')];
        if (value == 0) return std::nullopt;
        return value;
    }
    // A leading '-' is refused because strtoull would accept it and negate the value.
    if (text.empty() || text[0] == '-') return std::nullopt;
    char* end = nullptr;
    // Base 0 accepts "0x378" as hex and "888" as decimal. Trailing characters or a value above 32
    // bits make the result empty.
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (!end || *end != '\0' || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<PortValue>(value);
}

void PrepareDevice(MemoryDevice& device) {
    const DeviceOptions& options = GlobalDeviceOptions();
    PortValue port = kNoPortChosen;
    // The port is chosen in this order: the --port option, then the driver's DevicePort, then a
    // FindMxDevice search whose result is remembered for the driver.
    if (options.port) {
        port = *options.port;
    } else {
        port = DevicePort(device.Link().Driver());
        if (port == kNoPortChosen) {
            port = FindMxDevice(nullptr, device.Link().Driver());
            RememberFoundPort(device.Link().Driver(), port);
        }
    }
    // Any earlier error is cleared before the new port and memory type are set.
    device.ClearError();
    device.Link().SetPort(port);
    device.Link().SetMemoryType(options.card ? MemoryType::Card : MemoryType::Internal);
}

std::unique_ptr<MemoryDevice> OpenDevice(const char* command, int* status) {
    (void)command;  // every option was checked by main; nothing left to refuse here
    auto device = std::make_unique<MemoryDevice>(ProcessPortDriver(), ProcessDeviceClock());
    PrepareDevice(*device);
    if (status) *status = 0;
    return device;
}

int ReportError(const char* command, DeviceError error) {
    std::string text = DeviceErrorText(error);
    // Newlines become spaces so the message stays on one "kp50 COMMAND:" line.
    for (auto& c : text)
        if (c == '\n') c = ' ';
    // A cancel prints nothing and only returns exit status 3.
    if (error == DeviceError::Cancelled) return ExitStatusFor(error);
    const bool portTrouble = error == DeviceError::NoPort || error == DeviceError::NotConnected ||
                             error == DeviceError::PortBusy;
    if (portTrouble) text += " (see 'kp50 ports')";
    Fail(command, text);
    if (portTrouble) {
        // Say why, where the driver knows: a port held elsewhere, a missing module, permissions.
        const auto diagnosis = ProcessPortDriver().Diagnose();
        // If any port is present, only problems of present ports are printed, each prefixed with
        // its name. If none is present, every problem is printed without a name. Each distinct
        // problem text is printed once.
        bool anyPresent = false;
        for (const auto& d : diagnosis) anyPresent = anyPresent || d.present;
        std::vector<std::string> said;
        for (const auto& d : diagnosis) {
            if (d.problem.empty() || (anyPresent && !d.present)) continue;
            if (std::find(said.begin(), said.end(), d.problem) != said.end()) continue;
            said.push_back(d.problem);
            Fail(command, (anyPresent ? d.name + ": " : std::string()) + d.problem);
        }
    }
    return ExitStatusFor(error);
}

}  // namespace kp50
