#pragma once
// Where the program keeps its single-instance lock and its command socket: ZANTO_RUNTIME_DIR,
// else XDG_RUNTIME_DIR, else a private folder "zanto-<uid>" in the temporary folder. Shared with
// the programs that connect to the socket, so both sides agree without Qt.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/Paths.h"
#include "zantodesk/shell/CommandWire.h"

namespace zanto::shell {

// The fallback folder in the shared temporary folder: "zanto-<uid>".
inline std::string SharedTempRuntimeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
    return folder + "/zanto-" + std::to_string(getuid());
}

// The folder; with create, a missing one is made (private to the user).
inline std::string ShellRuntimeFolder(bool create) {
    for (const char* name : {"ZANTO_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v == '/') {
            std::error_code ec;
            if (create && std::filesystem::create_directories(v, ec)) ::chmod(v, 0700);
            return v;
        }
    }
    const std::string folder = SharedTempRuntimeFolder();
    if (create) ::mkdir(folder.c_str(), 0700);
    return folder;
}

// Empty when the program may keep its lock and socket in the folder; else why not. The fallback
// folder sits where everyone may write: another user who made it first must not get the
// program's lock, socket or requests, so only a folder private to this user is used.
inline std::string RuntimeFolderProblem() {
    for (const char* name : {"ZANTO_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v == '/') return {};
    }
    const std::string problem = PrivateFolderProblem(SharedTempRuntimeFolder());
    if (problem.empty()) return {};
    return problem + "; remove it, or set XDG_RUNTIME_DIR to a folder of your own";
}

inline std::string CommandSocketPath(bool create = false) { return ShellRuntimeFolder(create) + "/" + kSocketName; }
inline std::string SingleInstanceLockPath(bool create = false) { return ShellRuntimeFolder(create) + "/zantodesk.lock"; }

}  // namespace zanto::shell
