#pragma once
// The file-list block handed with "MxPlayFiles": each path followed by a NUL byte, and one more
// NUL after the last path (an empty path ends the list). The sender owns it; the receiver reads it
// only during the call.
#include <string>
#include <vector>

namespace zanto::player {

inline std::vector<char> BuildFileListBlock(const std::vector<std::string>& paths) {
    std::vector<char> block;
    for (const std::string& p : paths) {
        if (p.empty()) continue;
        block.insert(block.end(), p.begin(), p.end());
        block.push_back('\0');
    }
    block.push_back('\0');
    return block;
}

inline std::vector<std::string> ParseFileListBlock(const char* block) {
    std::vector<std::string> paths;
    if (block == nullptr) return paths;
    while (*block != '\0') {
        std::string p(block);
        block += p.size() + 1;
        paths.push_back(std::move(p));
    }
    return paths;
}

}  // namespace zanto::player
