/*
 * Finds the data file a cue sheet names. CueFileName takes the name from the first FILE line of
 * the sheet's text. Resolve turns that name into an existing regular file relative to the sheet's
 * folder, falling back to a match that ignores letter case. CueDataFile returns that path, and
 * CueProblem returns a message naming the step that failed, or empty when none did.
 */
#include "common/cd/CueSheet.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "common/Paths.h"

namespace zanto::cd {
namespace {

// A cue sheet is a few kilobytes; anything much larger is not one.
constexpr std::streamsize kMaxSheetBytes = 1 << 20;

bool ReadSheet(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // At most 1 MiB is read; a longer file is cut to that size rather than refused.
    text.assign(size_t(kMaxSheetBytes), '\0');
    in.read(text.data(), kMaxSheetBytes);
    text.resize(size_t(in.gcount()));
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    // Example: "/a.cue" gives "/", "disc/a.cue" gives "disc", and a bare "a.cue" gives the current
    // folder ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The entry of folder whose name equals name ignoring letter case; empty when none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        // strcasecmp ignores only ASCII letter case, and the first match in directory order wins.
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string Resolve(const std::string& cuePath, std::string name) {
    if (name.empty()) return {};
    // Sheets written on another system may use its separator.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string folder = FolderOf(cuePath);
    // An absolute name is kept; any other is taken relative to the sheet's folder, not the current
    // one.
    const std::string path = name.front() == '/' ? name : folder + "/" + name;
    if (IsRegularFile(path)) return path;
    const std::string other = FindIgnoringCase(FolderOf(path), FileNameOf(path));
    return !other.empty() && IsRegularFile(other) ? other : std::string();
}

}  // namespace

std::string CueFileName(const std::string& cueText) {
    std::istringstream lines(cueText);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t at = line.find_first_not_of(" \t");
        // The size check makes sure the character after FILE exists; it must be a blank, so a word
        // such as FILENAME does not match.
        if (at == std::string::npos || line.size() - at < 5 || ::strncasecmp(line.c_str() + at, "FILE", 4) != 0 ||
            (line[at + 4] != ' ' && line[at + 4] != '\t')) {
            continue;
        }
        at = line.find_first_not_of(" \t", at + 4);
        // A FILE keyword followed only by blanks yields empty, as if no file were named.
        if (at == std::string::npos) return {};
        if (line[at] == '"') {
            const size_t end = line.find('"', at + 1);
            // An opening quote with no closing one takes the rest of the line.
            return end == std::string::npos ? line.substr(at + 1) : line.substr(at + 1, end - at - 1);
        }
        // Unquoted: the name runs up to the file type, the line's last word.
        const size_t end = line.find_last_not_of(" \t");
        // Example: "FILE my disc.bin BINARY" gives "my disc.bin"; with one word, as in "FILE
        // disc.bin", the last blank lies before the name and the whole word is kept.
        const size_t typeAt = line.find_last_of(" \t", end);
        if (typeAt == std::string::npos || typeAt < at) return line.substr(at, end - at + 1);
        const size_t nameEnd = line.find_last_not_of(" \t", typeAt);
        return line.substr(at, nameEnd - at + 1);
    }
    // Only the first FILE line counts; a sheet without one names no file.
    return {};
}

std::string CueDataFile(const std::string& cuePath) {
    std::string text;
    if (!ReadSheet(cuePath, text)) return {};
    return Resolve(cuePath, CueFileName(text));
}

std::string CueProblem(const std::string& cuePath) {
    const std::string sheet = FileNameOf(cuePath);
    std::string text;
    if (!ReadSheet(cuePath, text)) return "Cannot read the disc image " + sheet + ".";
    const std::string name = CueFileName(text);
    if (name.empty()) return "The disc image " + sheet + " names no data file.";
    if (Resolve(cuePath, name).empty()) return "The data file " + FileNameOf(name) + " of the disc image " + sheet + " is missing.";
    return {};
}

}  // namespace zanto::cd
