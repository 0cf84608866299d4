#pragma once
// Where the program keeps its single-instance lock and its command socket: ZANTO_RUNTIME_DIR,
// else XDG_RUNTIME_DIR, else a private folder "zanto-<uid>" in the temporary folder. Shared with
// the programs that connect to the socket, so both sides agree without Qt.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "zantodesk/shell/CommandWire.h"

namespace zanto::shell {

// The folder; with create, a missing one is made (private to the user). The fallback folder is
// made private even when it exists, as it sits in a folder everyone may write to.
inline std::string ShellRuntimeFolder(bool create) {
    for (const char* name : {"ZANTO_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v == '/') {
            std::error_code ec;
            if (create && std::filesystem::create_directories(v, ec)) ::chmod(v, 0700);
            return v;
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
    folder += "/zanto-" + std::to_string(getuid());
    if (create) {
        ::mkdir(folder.c_str(), 0700);
        ::chmod(folder.c_str(), 0700);
    }
    return folder;
}

inline std::string CommandSocketPath(bool create = false) { return ShellRuntimeFolder(create) + "/" + kSocketName; }
inline std::string SingleInstanceLockPath(bool create = false) { return ShellRuntimeFolder(create) + "/zantodesk.lock"; }

}  // namespace zanto::shell
