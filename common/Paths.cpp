/*
 * Builds the per-user and temporary folder paths from environment variables, the password database
 * and the file name of the loaded module. PrivateFolderProblem decides whether the shared
 * temporary folder may be used, and PrivateTempFolder otherwise falls back to one mkdtemp folder
 * that is kept for the rest of the process.
 */
#include "common/Paths.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <system_error>

namespace zanto {

// Cuts at the slash first, then at the backslash: "/m/a\b.mp3" gives "a\b.mp3" and then "b.mp3". A
// path ending in a separator gives an empty name.
std::string FileNameOf(const std::string& path) {
    std::string name = path;
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (auto back = name.rfind('\\'); back != std::string::npos) name = name.substr(back + 1);
    return name;
}

std::string ModuleFolder() {
    Dl_info info{};
    std::string file;
    // dladdr on a function of this code names the module that contains it, which for a shared
    // library is not the executable.
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname && *info.dli_fname)
        file = info.dli_fname;
    std::error_code ec;
    auto resolved = std::filesystem::canonical(file.empty() ? "/proc/self/exe" : file, ec);
    if (ec) resolved = std::filesystem::canonical("/proc/self/exe", ec);
    // When nothing could be resolved, "./x" makes the cut below give "."; a file at the root, such
    // as "/prog", gives "/".
    std::string full = ec ? std::string(".") + "/x" : resolved.string();
    auto slash = full.rfind('/');
    if (slash == 0) return "/";
    return slash == std::string::npos ? std::string(".") : full.substr(0, slash);
}

static std::string Home() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// A relative or empty variable is ignored: with XDG_CONFIG_HOME unset and HOME=/home/u, the result
// is /home/u/.config/zanto.
static std::string XdgFolder(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && *v == '/') return std::string(v) + "/zanto";
    return Home() + fallback + "/zanto";
}

bool MakeFolders(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Creation errors are ignored; the result is only whether a directory is there, so a folder
    // that already exists gives true.
    return std::filesystem::is_directory(path, ec);
}

std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string PrivateFolderProblem(const std::string& path) {
    // Calls mkdir first so that a missing folder is made with 0700; an existing entry of any kind
    // falls through to the checks below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return path + ": cannot be made: " + std::strerror(errno);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return path + " is a link, not a folder of this user";
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != ::geteuid())
        return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    // Any group or other permission bit fails the check, and the message shows the full mode, such
    // as 0755.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return path + " is open to other users (mode " + mode + ")";
    }
    return {};
}

std::string PrivateTempFolder() {
    const char* t = std::getenv("TMPDIR");
    const std::string parent = t && *t == '/' ? t : "/tmp";
    const std::string folder = parent + "/zanto-" + std::to_string(::getuid());
    const std::string problem = PrivateFolderProblem(folder);
    if (problem.empty()) return folder;

    // One fresh folder for the rest of the run, whatever parent later calls name.
    static std::mutex mutex;
    static std::string fresh;
    std::lock_guard lock(mutex);
    // The fallback is made once under the lock and shared by later calls. When mkdtemp fails,
    // fresh stays empty, so an empty path is returned and the next call tries and prints again.
    if (fresh.empty()) {
        std::string pattern = folder + "-XXXXXX";
        if (::mkdtemp(pattern.data())) fresh = pattern;
        std::fprintf(stderr, "zanto: not using %s; using %s for this run\n", problem.c_str(),
                     fresh.empty() ? "no temporary folder" : fresh.c_str());
    }
    return fresh;
}

std::string RuntimeFolder() {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && *v == '/') {
        // This folder is used as given, without the privacy check, and it is returned whether or
        // not it could be made.
        MakeFolders(v);
        return v;
    }
    return PrivateTempFolder();
}

std::string TempFolder() {
    if (const char* t = std::getenv("ZANTO_TEST_TMP"); t && *t == '/') {
        MakeFolders(t);
        return t;
    }
    return PrivateTempFolder();
}

}  // namespace zanto
