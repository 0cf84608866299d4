/*
 * Keeps facts per library path that are gathered without loading the library: file size,
 * modification time in nanoseconds, the prefixes read from its recognises section, and the answers
 * of any probe. They are stored in a text file of tab-separated lines. The constructor loads the
 * file, Facts checks the library on disk and refreshes a stale entry, RecordProbe lays probe
 * answers over an entry, and Save rewrites the whole file only while dirty_ is set. Fields are
 * escaped so that tabs and newlines inside paths or text never break the line format.
 */
#include "plugins/host/PluginCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/Paths.h"
#include "common/SettingsFile.h"
#include "plugins/contract/Recognises.h"
#include "plugins/host/LibrarySection.h"

namespace zanto {

namespace {

// Load ignores a file whose first line differs from this, so every entry is then read afresh.
constexpr const char* kFirstLine = "zanto plug-in cache 1";

// Each tab, newline, carriage return, NUL and backslash becomes a two-character escape, so a field
// never holds a raw tab or line break. For example, "a<tab>b" is written as a, backslash, t, b.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses Escape. A trailing lone backslash, or an unknown escape such as backslash-x, makes the
// field invalid and with it the whole line.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        default: return false;
        }
    }
    return true;
}

// Always returns at least one part. "a<tab><tab>b" gives "a", "", "b", and an empty text gives a
// single empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Accepts only 1 to 20 decimal digits, with no sign and no spaces.
bool Number(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

bool Flag(const std::string& text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

// One line: path, size, time, declares, prefixes, probed, usable, named, filter, name.
bool ParseEntry(const std::string& line, std::string& path, PluginFacts& f) {
    // Exactly ten fields are needed. Because Escape turns every tab inside a field into an escape,
    // a raw tab can only be a separator.
    std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() != 10) return false;
    std::vector<std::string> text(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        if (!Unescape(fields[i], text[i])) return false;
    uint64_t time = 0;
    if (text[0].empty() || !Number(text[1], f.size) || !Number(text[2], time) ||
        !Flag(text[3], f.declaresPrefixes) || !Flag(text[5], f.probed) || !Flag(text[6], f.usable) ||
        !Flag(text[7], f.named))
        return false;
    path = text[0];
    f.modifiedNs = static_cast<int64_t>(time);
    // The prefixes field joins the prefixes with newlines (escaped on disk). It is split only when
    // the flag says the library declared prefixes.
    if (f.declaresPrefixes) f.prefixes = Split(text[4], '\n');
    f.filter = text[8];
    f.name = text[9];
    return true;
}

// What the library file says of the files it takes.
void ReadPrefixes(const std::string& library, PluginFacts& f) {
    // Uses ReadLibrarySection's default size limit, so a section larger than that counts as no
    // declaration at all.
    auto section = ReadLibrarySection(library, kHmaRecognisesSection);
    f.declaresPrefixes = false;
    f.prefixes.clear();
    if (!section) return;
    // The section text ends at its first NUL. The lines before it, with blank lines skipped, are
    // the prefixes.
    std::string text = section->substr(0, section->find('\0'));
    for (std::string& prefix : Split(text, '\n'))
        if (!prefix.empty()) f.prefixes.push_back(std::move(prefix));
    // An empty list would promise to take nothing: not a promise worth keeping.
    f.declaresPrefixes = !f.prefixes.empty();
}

}  // namespace

// Matches each prefix against the start of head. With prefixes "ID3" and "fLaC", a head starting
// "ID3abc" passes. A head shorter than a prefix never matches that prefix.
bool PluginFacts::MayTake(const std::string& head) const {
    if (!declaresPrefixes) return true;
    for (const std::string& prefix : prefixes)
        if (head.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

PluginCache::PluginCache(std::string file) : file_(std::move(file)) { Load(); }

std::string PluginCache::DefaultFile() {
    std::string settings = SettingsFilePath();
    size_t slash = settings.rfind('/');
    // If the settings path has no slash, the cache file goes in the current folder.
    return (slash == std::string::npos ? std::string(".") : settings.substr(0, slash)) + "/plugins.cache";
}

void PluginCache::Load() {
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    // A missing file, or a first line other than kFirstLine, leaves the cache empty.
    if (!in || !std::getline(in, line) || line != kFirstLine) return;
    while (std::getline(in, line)) {
        std::string path;
        PluginFacts facts;
        // A damaged line costs only that library's entry: it is read afresh.
        if (ParseEntry(line, path, facts)) entries_[path] = std::move(facts);
    }
}

const PluginFacts* PluginCache::Facts(const std::string& library) {
    struct stat st {};
    // A path that is gone, or is not a regular file, drops its entry and marks the cache for
    // rewriting.
    if (::stat(library.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (entries_.erase(library) > 0) dirty_ = true;
        return nullptr;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    const int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // operator[] creates an all-zero entry for a new path, which the size-and-time test below
    // treats as stale.
    PluginFacts& f = entries_[library];
    // Any change of size or time also resets the probe answers, so a replaced library is probed
    // again. The zero size-and-time pair catches an entry that was just created.
    if (f.size != size || f.modifiedNs != modified || (f.size == 0 && f.modifiedNs == 0)) {
        f = PluginFacts{};
        f.size = size;
        f.modifiedNs = modified;
        ReadPrefixes(library, f);
        dirty_ = true;
    }
    return &f;
}

void PluginCache::RecordProbe(const std::string& library, bool usable, const std::string& filter,
                              const std::string* name) {
    // Facts both checks that the file exists and brings the entry up to date before the probe
    // answers are laid over it.
    if (!Facts(library)) return;
    PluginFacts& f = entries_[library];
    f.probed = true;
    f.usable = usable;
    f.filter = usable ? filter : std::string();
    // Filter and name are kept only for a usable library. A name pointer given for an unusable one
    // is ignored.
    f.named = usable && name;
    f.name = f.named ? *name : std::string();
    dirty_ = true;
}

bool PluginCache::Save() {
    // Nothing has changed since Load or the last successful Save, so the file is already current.
    if (!dirty_) return true;
    std::ostringstream out;
    out << kFirstLine << '\n';
    for (const auto& [path, f] : entries_) {
        std::string prefixes;
        for (size_t i = 0; i < f.prefixes.size(); ++i) prefixes += (i ? "\n" : "") + f.prefixes[i];
        out << Escape(path) << '\t' << f.size << '\t' << f.modifiedNs << '\t' << int(f.declaresPrefixes)
            << '\t' << Escape(prefixes) << '\t' << int(f.probed) << '\t' << int(f.usable) << '\t'
            << int(f.named) << '\t' << Escape(f.filter) << '\t' << Escape(f.name) << '\n';
    }
    // Another program may read it at the same time: it sees the old file or the new one.
    if (size_t slash = file_.rfind('/'); slash != std::string::npos && slash > 0)
        MakeFolders(file_.substr(0, slash));
    // The process id keeps two programs that save at once from writing the same temporary file.
    // The rename then replaces the cache in one step.
    const std::string tmp = file_ + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        // A failed write or flush removes the temporary file and leaves the old cache in place.
        // dirty_ stays set, so a later Save tries again.
        if (!(file << out.str()) || !file.flush()) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), file_.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace zanto
