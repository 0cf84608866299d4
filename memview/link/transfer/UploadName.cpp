/*
 * Turns a player file name into a folder path that nothing occupies yet. ClashFreePath probes
 * candidates through the exists callback, which PathTaken provides with an lstat test, first the
 * plain name and then numbered variants.
 */
#include "memview/link/transfer/UploadName.h"

#include <sys/stat.h>

namespace zanto {

namespace {
constexpr int kMaxClashNumber = 99999;
}

std::string SafeFileName(const std::string& name) {
    if (name.empty()) return "_";
    if (name == ".") return "_";
    if (name == "..") return "__";
    std::string out = name;
    for (char& c : out)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return out;
}

std::string ClashFreePath(const std::string& folder, const std::string& name,
                          const std::function<bool(const std::string&)>& exists) {
    std::string base = folder;
    // A separator is added only when missing, so an empty folder gives "/" + name.
    if (base.empty() || base.back() != '/') base += '/';
    std::string path = base + name;
    if (!exists(path)) return path;
    size_t dot = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < name.size(); ++i) {
        // For 'a"b.c".mp3' the quoted dot is skipped and the split falls before "mp3", giving
        // 'a"b.c"(1).mp3'.
        if (name[i] == '"') quoted = !quoted;
        if (name[i] == '.' && !quoted) {
            dot = i;
            break;
        }
    }
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string rest = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (int n = 1; n <= kMaxClashNumber; ++n) {
        // "song.mp3" tries "song(1).mp3", "song(2).mp3"...; "a.b.c" gives "a(1).b.c"; "song" gives
        // "song(1).".
        std::string candidate = base + stem + "(" + std::to_string(n) + ")." + rest;
        if (!exists(candidate)) return candidate;
    }
    return {};
}

bool PathTaken(const std::string& path) {
    struct stat st{};
    // lstat is used rather than stat, so a link pointing nowhere still counts as taken.
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace zanto
