#pragma once
// kp50 virtual serve-port: the virtual player behind a ppdev device file served through FUSE.
#include <string>
#include <vector>

namespace kp50 {

inline constexpr const char* kServePortUsage = "serve-port DIR MOUNTPOINT [--port N] [--proc DIR]";

// args: everything after "serve-port".
int RunServePort(const std::vector<std::string>& args);

}  // namespace kp50
