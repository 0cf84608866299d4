#pragma once
// What a host must know of each plug-in library without loading it: the leading bytes of the
// files it takes (read from the library file) and, once the library has been probed, whether it
// is a plug-in, its filter text and its name. Kept in a small file beside the settings; an entry
// holds while the library file keeps its size and modification time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zanto {

struct PluginFacts {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    // The library names the files it takes: those that begin with one of the prefixes. Without
    // them it has to be asked about every file.
    bool declaresPrefixes = false;
    std::vector<std::string> prefixes;
    bool probed = false;  // the fields below hold
    bool usable = false;
    std::string filter;
    bool named = false;
    std::string name;

    // False only when the library promises not to take a file that begins with these bytes.
    bool MayTake(const std::string& head) const;
};

class PluginCache {
public:
    explicit PluginCache(std::string file = DefaultFile());
    // "plugins.cache" in the settings file's folder.
    static std::string DefaultFile();

    // The facts of the library as its file is now; null when there is no such file. A changed
    // or new file gets fresh facts from the file, unprobed.
    const PluginFacts* Facts(const std::string& library);
    // The answers of a probe (which loaded the library); name only when it was asked and answered.
    void RecordProbe(const std::string& library, bool usable, const std::string& filter,
                     const std::string* name);
    // Writes the file when something changed; true when it is up to date.
    bool Save();

private:
    void Load();

    std::string file_;
    std::map<std::string, PluginFacts> entries_;
    bool dirty_ = false;
};

}  // namespace zanto
