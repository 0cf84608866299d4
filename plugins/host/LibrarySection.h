#pragma once
// Reads one named section of a shared library's file without loading the library.
#include <optional>
#include <string>

namespace zanto {

// The bytes of the section, or nothing when the file is not a 64-bit ELF file of this machine's
// byte order, has no such section, or the section is larger than maxBytes.
std::optional<std::string> ReadLibrarySection(const std::string& path, const std::string& section,
                                              size_t maxBytes = 4096);

}  // namespace zanto
