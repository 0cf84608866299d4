/*
 * Finds the converter module beside this code or beside the program, loads it at most once per
 * process, and checks that its entry point gives a function table of the expected version and
 * size. Converter() and ConverterProblem() both go through one function-local static, so the first
 * call of either does the search and every later call reuses the result. ConvertedMp3, ProbeMusic
 * and ConvertToMp3 forward to that table and return nothing when no table was loaded.
 */
#include "memview/link/transfer/Converter.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "common/LibraryLoader.h"
#include "common/convert/ConverterModule.h"

namespace zanto {

namespace {

// The folder of the file holding this code: the link library, or a program that has it inside.
std::string FolderOfThisCode() {
    // The address of a static inside this code lets dladdr name the file that holds it: the shared
    // library, or the program when the code is built into it. Any failure gives an empty folder,
    // which ConverterFolders drops.
    static const char anchor = 0;
    Dl_info info{};
    if (!dladdr(&anchor, &info) || !info.dli_fname || !*info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string() : file.parent_path().string();
}

std::string FolderOfProgram() {
    std::error_code ec;
    // On Linux /proc/self/exe links to the running program, and canonical resolves it to a real
    // path.
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool IsFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Atomic because ConverterLoadTried may be read on one thread while another thread runs the load.
std::atomic<bool> loadTried{false};

ConverterLoad LoadOnce() {
    ConverterLoad load = LoadConverter(ConverterFolders());
    if (!load.api) std::fprintf(stderr, "zanto: %s\n", load.problem.c_str());
    // Set only after the search has ended, whether or not a module was found.
    loadTried = true;
    return load;
}

const ConverterLoad& Loaded() {
    // The language runs this initialiser once even when several threads call at the same time; the
    // other callers wait until it ends.
    static const ConverterLoad load = LoadOnce();
    return load;
}

}  // namespace

std::vector<std::string> ConverterFolders() {
    std::vector<std::string> folders;
    // When both lookups give the same folder, for example the program itself, it appears only
    // once. The folder of this code is searched first.
    for (const std::string& folder : {FolderOfThisCode(), FolderOfProgram()})
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    return folders;
}

ConverterLoad LoadConverter(const std::vector<std::string>& folders) {
    ConverterLoad load;
    std::string tried;
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kConverterModuleName;
        if (!IsFile(path)) {
            // Folders without the file are gathered for the message, for example "/a, /b".
            tried += (tried.empty() ? "" : ", ") + folder;
            continue;
        }
        // Never unloaded: FFmpeg keeps global state for the whole run.
        void* module = OpenLibrary(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        // A file that exists but cannot be opened ends the search with that reason; later folders
        // are not tried.
        if (!module) {
            const char* why = dlerror();
            load.problem = "the converter cannot be loaded (" + std::string(why ? why : path) + ")";
            return load;
        }
        const auto entry =
            reinterpret_cast<ZantoConverterEntry>(dlsym(module, ZANTO_CONVERTER_ENTRY));
        const ZantoConverter* api = entry ? entry() : nullptr;
        // The version must match exactly, and the table must be at least as large as the struct
        // this code reads, so that no field read goes past what the module provides.
        if (!api || api->version != ZANTO_CONVERTER_VERSION || api->size < sizeof(ZantoConverter)) {
            load.problem = "the converter does not belong to this version (" + path + ")";
            return load;
        }
        load.api = api;
        return load;
    }
    load.problem = std::string("the converter is not installed (no ") + kConverterModuleName +
                   " in " + (tried.empty() ? std::string("any folder") : tried) + ")";
    return load;
}

const ZantoConverter* Converter() { return Loaded().api; }

const std::string& ConverterProblem() { return Loaded().problem; }

bool ConverterLoadTried() { return loadTried; }

ConvertedMp3::~ConvertedMp3() { api_->close(stream_); }

long ConvertedMp3::Read(uint8_t* buffer, size_t size) { return api_->read(stream_, buffer, size); }

uint32_t ConvertedMp3::FirstFrameHeader() const { return api_->first_header(stream_); }

double ConvertedMp3::Fraction() const { return api_->fraction(stream_); }

std::optional<double> ProbeMusic(const std::string& path) {
    const ZantoConverter* api = Converter();
    double seconds = -1;
    // Seconds starts at -1, so a successful probe that leaves it untouched reports an unknown
    // length.
    if (!api || !api->probe(path.c_str(), &seconds)) return std::nullopt;
    return seconds;
}

std::unique_ptr<ConvertedMp3> ConvertToMp3(const std::string& path,
                                           const convert::ConvertOptions& options) {
    const ZantoConverter* api = Converter();
    if (!api) return nullptr;
    // The flag crosses the module's C interface as an int, 1 or 0.
    void* stream = api->open(path.c_str(), options.bitrate, options.resample ? 1 : 0);
    if (!stream) return nullptr;
    return std::make_unique<ConvertedMp3>(api, stream);
}

}  // namespace zanto
