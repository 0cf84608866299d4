/*
 * Drives decoder plug-ins loaded with dlopen. Scan lists the folder's .hma files, Initialise
 * builds the dialog filter text from cached or probed answers, and OpenFile picks one library for
 * a file, binds its exports and opens a handle. The chosen library, its handle, the stream and the
 * cached duration stay held until Close, which both OpenFile and the destructor call first. Every
 * playback method forwards to exports_ only while handle_ is set.
 */
#include "plugins/host/PluginHost.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

#include "common/LibraryLoader.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "common/stream/MediaFileStream.h"

namespace zanto {

namespace {

// The match ignores letter case, so "mp3.HMA" matches. Names under four characters never match.
bool EndsWithHma(const char* name) {
    size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".hma") == 0;
}

bool IsWebAddress(const std::string& path) {
    // Only the http and https schemes are recognised, in any letter case.
    return strncasecmp(path.c_str(), "http://", 7) == 0 || strncasecmp(path.c_str(), "https://", 8) == 0;
}

template <class F>
F Lookup(void* library, const char* name) {
    // Returns null when the library does not export the name, so callers check the pointer before
    // calling it.
    return reinterpret_cast<F>(dlsym(library, name));
}

// A text answer of at most size bytes; plug-ins built elsewhere may forget the NUL.
std::string TextOf(const char* buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

}  // namespace

PluginHost::PluginHost(std::string pluginFolder) : folder_(std::move(pluginFolder)) {}

PluginHost::~PluginHost() { Close(); }

std::string PluginHost::DefaultPluginFolder() { return ModuleFolder() + "/Plug-in"; }

void PluginHost::Scan() {
    plugins_.clear();
    DIR* dir = opendir(folder_.c_str());
    if (!dir) return;
    // The order readdir gives is kept. stat follows symbolic links, so a link to a library file is
    // listed while a link to a folder is not.
    while (dirent* entry = readdir(dir)) {
        if (!EndsWithHma(entry->d_name)) continue;
        std::string path = folder_ + "/" + entry->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        plugins_.push_back(path);
    }
    closedir(dir);
}

void PluginHost::Initialise(std::string* filterText) {
    Scan();
    if (!filterText) return;
    *filterText = settings::ReadSfmt();
    // A stored sfmt setting is used as it is, and the library list is then not filtered. Only an
    // empty setting leads to probing.
    if (filterText->empty()) {
        PluginCache& cache = Cache();
        // i advances only past a usable library. Erasing an unusable one shifts the next library
        // into place i.
        for (size_t i = 0; i < plugins_.size();) {
            // A library probed before, and unchanged since, is not loaded again.
            const PluginFacts* facts = cache.Facts(plugins_[i]);
            std::string filter;
            bool usable = false;
            // A probed entry for an unchanged file supplies its earlier answers. A null facts
            // pointer also leads to Probe.
            if (facts && facts->probed) {
                usable = facts->usable;
                filter = facts->filter;
            } else {
                usable = Probe(plugins_[i], &filter, nullptr);
                cache.RecordProbe(plugins_[i], usable, filter, nullptr);
            }
            if (usable) {
                AddFilterText(*filterText, filter);
                ++i;
            } else {
                plugins_.erase(plugins_.begin() + static_cast<long>(i));
            }
        }
        // The result of Save is not needed here: a cache that failed to write only means the
        // libraries are probed again next time.
        cache.Save();
        settings::WriteSfmt(*filterText);
    }
    *filterText += kAllFilesFilter;
}

PluginCache& PluginHost::Cache() {
    // The cache is created on first use, so a host that never probes and never opens a file never
    // reads the cache file.
    if (!cache_) cache_ = std::make_unique<PluginCache>();
    return *cache_;
}

bool PluginHost::ProbeLibrary(const std::string& path, std::string* filter, std::string* name) {
    std::string text, answeredName;
    const bool usable = Probe(path, &text, name ? &answeredName : nullptr);
    // A static method has no host cache, so it loads its own from the default file, records the
    // answers and saves at once.
    PluginCache cache;
    // An empty name answer counts as unnamed, so no name is stored in the cache.
    const bool named = name && usable && !answeredName.empty();
    cache.RecordProbe(path, usable, text, named ? &answeredName : nullptr);
    cache.Save();
    if (usable && filter) *filter = text;
    if (named) *name = answeredName;
    return usable;
}

bool PluginHost::Probe(const std::string& path, std::string* filter, std::string* name) {
    void* library = OpenLibrary(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto canBeOpen = Lookup<hma::CanBeOpenFn>(library, "CanBeOpen");
    auto getData = Lookup<hma::DataFn>(library, "GetData");
    bool usable = false;
    // CanBeOpen with a null stream asks whether the library is a plug-in at all. It must answer
    // HMA_OPEN_YES, and GetData must answer the filter request with a nonzero value.
    if (canBeOpen && getData && canBeOpen(nullptr) == HMA_OPEN_YES) {
        // The zeroed buffer plus TextOf's bound keep the text inside the buffer even without a
        // terminating NUL.
        char text[HMA_PROBE_TEXT_SIZE] = {};
        if (getData(nullptr, HMA_DATA_FILTER, text, sizeof text) != 0) {
            usable = true;
            if (filter) *filter = TextOf(text, sizeof text);
            if (name) {
                char answer[HMA_PROBE_TEXT_SIZE] = {};
                if (getData(nullptr, HMA_DATA_NAME, answer, sizeof answer) != 0)
                    *name = TextOf(answer, sizeof answer);
            }
        }
    }
    // The library is unloaded whatever it answered. Only the text already copied into the strings
    // outlives it.
    dlclose(library);
    return usable;
}

void PluginHost::AddFilterText(std::string& filterText, const std::string& pluginFilter) {
    // With "Other|*.ogg|" held, adding "MPEG|*.mp3|" gives "MPEG|*.mp3|Other|*.ogg|". A filter
    // without "*.mp" goes at the end.
    if (pluginFilter.find("*.mp") != std::string::npos)
        filterText.insert(0, pluginFilter);
    else
        filterText += pluginFilter;
}

bool PluginHost::Bind(void* library) {
    Exports e;
    e.open = Lookup<hma::OpenFn>(library, "Open");
    e.clear = Lookup<hma::HandleFn>(library, "Clear");
    e.play = Lookup<hma::HandleFn>(library, "Play");
    e.stop = Lookup<hma::HandleFn>(library, "Stop");
    e.pause = Lookup<hma::HandleFn>(library, "Pause");
    e.getDuration = Lookup<hma::QueryFn>(library, "GetDuration");
    e.getState = Lookup<hma::QueryFn>(library, "GetState");
    e.getPos = Lookup<hma::QueryFn>(library, "GetPos");
    e.setPos = Lookup<hma::SetPosFn>(library, "SetPos");
    e.getData = Lookup<hma::DataFn>(library, "GetData");
    e.setData = Lookup<hma::DataFn>(library, "SetData");
    e.getStream = Lookup<hma::GetStreamFn>(library, "GetStream");
    e.setSpectrumArea = Lookup<hma::SetSpectrumAreaFn>(library, "SetSpectrumArea");
    e.getLastErrorString = Lookup<hma::GetLastErrorStringFn>(library, "GetLastErrorString");
    // A library that lacks one of them would be called through a null pointer later.
    if (!e.open || !e.clear || !e.play || !e.stop || !e.pause || !e.getDuration || !e.getState ||
        !e.getPos || !e.setPos || !e.getData || !e.setData || !e.getStream || !e.setSpectrumArea ||
        !e.getLastErrorString)
        return false;
    // exports_ changes only when all fourteen exports are found, so a failed Bind leaves the
    // earlier set in place.
    exports_ = e;
    return true;
}

void* PluginHost::Ask(const std::string& plugin, CMediaFileStream& stream, int32_t* answer) {
    *answer = kNotAsked;
    void* library = OpenLibrary(plugin, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    if (auto canBeOpen = Lookup<hma::CanBeOpenFn>(library, "CanBeOpen")) {
        // Each plug-in looks at the file from its start, whatever the one before it read.
        try {
            // A failed seek is ignored, and the plug-in is still asked.
            stream.SeekToBegin();
        } catch (const FileError&) {
        }
        // A plug-in should catch the stream's file errors itself; one that lets them through
        // has not recognised the file.
        try {
            *answer = canBeOpen(&stream);
        } catch (...) {
            *answer = HMA_OPEN_NO;
        }
        // Any answer except HMA_OPEN_NO keeps the library, but only if Bind finds every export.
        // Otherwise the library is unloaded and null is returned, with *answer still set.
        if (*answer != HMA_OPEN_NO && Bind(library)) return library;
    }
    dlclose(library);
    return nullptr;
}

int32_t PluginHost::OpenFile(const std::string& path) {
    // One file at a time: what is still held is released, not leaked.
    Close();
    fileName_ = path;
    // The path is kept as the file name even when the file is refused.
    if (IsWebAddress(path)) return 0;
    auto stream = std::make_unique<CMediaFileStream>();
    if (!stream->Open(path.c_str())) return 0;

    // The file's first bytes tell which libraries cannot take it; those are not loaded.
    std::string head;
    bool headKnown = false;
    try {
        char bytes[16];
        stream->SeekToBegin();
        // Read may return fewer than 16 bytes for a short file. head then holds only those bytes,
        // and a prefix longer than head cannot match.
        head.assign(bytes, stream->Read(bytes, sizeof bytes));
        headKnown = true;
    } catch (const FileError&) {
    }
    PluginCache& cache = Cache();
    void* chosen = nullptr;
    size_t chosenIndex = 0;
    int32_t answer = HMA_OPEN_NO;
    bool refusedByOne = false;  // a library looked and said no: there is a sound output
    std::vector<size_t> passedOver;
    for (size_t i = 0; i < plugins_.size() && !chosen; ++i) {
        // Without a head, facts stays null and every library is asked.
        const PluginFacts* facts = headKnown ? cache.Facts(plugins_[i]) : nullptr;
        if (facts && !facts->MayTake(head)) {
            passedOver.push_back(i);
            continue;
        }
        chosen = Ask(plugins_[i], *stream, &answer);
        chosenIndex = i;
        // A library that did not load, or that lacks CanBeOpen, gives kNotAsked, which does not
        // count as a refusal.
        refusedByOne = refusedByOne || answer == HMA_OPEN_NO;
    }
    // Every plug-in refuses any file for want of a sound output before it looks at the file, so
    // a refusal, or no answer from anyone, leaves open whether the first library passed over
    // would have answered so. Asking the first that answers settles it: a "no" from it means
    // there is an output, and the others promised to refuse the file then.
    if (!passedOver.empty() && !refusedByOne && (!chosen || answer != HMA_OPEN_YES)) {
        // Example: A and B were passed over, and C answered 3 and was kept. A is asked first. If A
        // is kept, C is unloaded and A is chosen. If A says no, the loop stops and C stays. If A
        // did not load, B is asked next.
        for (size_t j : passedOver) {
            int32_t earlier = kNotAsked;
            // Ask binds the exports only of a library it keeps.
            if (void* library = Ask(plugins_[j], *stream, &earlier)) {
                if (chosen) dlclose(chosen);
                chosen = library;
                chosenIndex = j;
                answer = earlier;
                break;
            }
            // A "no" shows that a sound output exists, so the remaining libraries' prefix promises
            // hold and none of them needs asking.
            if (earlier == HMA_OPEN_NO) break;
        }
    }
    // Facts may have refreshed entries during the loops, so the cache is saved whether or not a
    // library was chosen.
    cache.Save();
    if (!chosen) return 0;
    library_ = chosen;
    chosen_ = plugins_[chosenIndex];
    stream_ = std::move(stream);
    // A kept library that did not answer HMA_OPEN_YES stays loaded without a handle, so ErrorText
    // can still ask it why.
    if (answer != HMA_OPEN_YES) return answer;

    HMA_HANDLE handle = nullptr;
    try {
        handle = exports_.open(stream_.get());
    } catch (...) {
        handle = nullptr;
    }
    if (!handle) {
        // A failed or throwing Open leaves nothing held: the stream, the library and the chosen
        // name are all released, and IsOpen stays false.
        ReleaseStream();
        dlclose(library_);
        library_ = nullptr;
        chosen_.clear();
        return 0;
    }
    handle_ = handle;
    // A negative duration means it is not yet known; Position, Duration and State behave
    // differently while it is negative.
    duration_ = exports_.getDuration(handle_);
    return 1;
}

void PluginHost::ReleaseStream() {
    if (!stream_) return;
    stream_->Abort();
    stream_.reset();
}

void PluginHost::Close() {
    // Stop and Clear run first, while the library that holds them is still loaded.
    if (handle_) {
        exports_.stop(handle_);
        exports_.clear(handle_);
        handle_ = nullptr;
    }
    if (library_) {
        dlclose(library_);
        library_ = nullptr;
    }
    chosen_.clear();
    ReleaseStream();
    // -1 marks the duration as unknown for the next file.
    duration_ = -1;
}

void PluginHost::Play() {
    if (handle_) exports_.play(handle_);
}

void PluginHost::Pause() {
    if (handle_) exports_.pause(handle_);
}

void PluginHost::Stop() {
    if (handle_) exports_.stop(handle_);
}

int32_t PluginHost::Position() {
    // While the duration is not known, 0 is reported without asking the plug-in.
    if (!handle_ || duration_ < 0) return 0;
    return exports_.getPos(handle_);
}

void PluginHost::MoveTo(int32_t ms) {
    if (handle_) exports_.setPos(handle_, ms);
}

int32_t PluginHost::Duration() {
    if (!handle_) return 0;
    // The plug-in is asked again on each call until it gives a nonnegative value, which is then
    // kept.
    if (duration_ < 0) duration_ = exports_.getDuration(handle_);
    return duration_ < 0 ? 0 : duration_;
}

int32_t PluginHost::State() {
    if (!handle_) return HMA_STATE_STOPPED;
    // While the duration is unknown, the state is reported as playing without asking the plug-in.
    if (duration_ < 0) return HMA_STATE_PLAYING;
    return exports_.getState(handle_);
}

bool PluginHost::TextItem(int32_t code, std::string& text) {
    if (!handle_) return false;
    char buffer[HMA_ITEM_TEXT_SIZE] = {};
    // GetData answering zero means the item is not available, and text is then left unchanged.
    if (exports_.getData(handle_, code, buffer, sizeof buffer) == 0) return false;
    text = TextOf(buffer, sizeof buffer);
    return true;
}

bool PluginHost::NumberItem(int32_t code, int32_t& value) {
    if (!handle_) return false;
    int32_t answer = 0;
    if (exports_.getData(handle_, code, &answer, sizeof answer) == 0) return false;
    value = answer;
    return true;
}

int32_t PluginHost::SetNumberItem(int32_t value, int32_t code) {
    if (!handle_) return 0;
    // The value is passed by address together with its size, the same call shape that GetData
    // uses.
    return exports_.setData(handle_, code, &value, sizeof value);
}

void PluginHost::ErrorText(std::string& text) {
    text.clear();
    // This checks library_ rather than handle_. After OpenFile returns an answer other than 1 with
    // the library kept, the plug-in is asked with a null handle.
    if (!library_) return;
    char buffer[HMA_ERROR_TEXT_SIZE] = {};
    exports_.getLastErrorString(handle_, buffer, sizeof buffer);
    text = TextOf(buffer, sizeof buffer);
}

}  // namespace zanto
