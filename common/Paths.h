#pragma once
// Small path helpers shared by every deliverable.
#include <string>

namespace zanto {

// The part after the last "/", and of that the part after the last "\\".
std::string FileNameOf(const std::string& path);

// The folder of the file (program or shared library) that holds this code, without a trailing
// separator. Plug-ins and the library find their "Plug-in" and "Help" folders from it.
std::string ModuleFolder();

// Per-user folders (XDG), created on demand; each without a trailing separator.
std::string ConfigFolder();    // $XDG_CONFIG_HOME/zanto or ~/.config/zanto
std::string DataFolder();      // $XDG_DATA_HOME/zanto or ~/.local/share/zanto
std::string RuntimeFolder();   // $XDG_RUNTIME_DIR or PrivateTempFolder()
std::string TempFolder();      // PrivateTempFolder() (the program's folder is read-only)

// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

// Makes a folder private to this user (mode 0700) unless it exists, and checks what is there
// without following a link: a real folder, owned by this user, closed to group and others.
// Empty when it is, else why not, for the user. A folder in a place everyone may write to can
// be made first by someone else; this is what stops it from being used then.
std::string PrivateFolderProblem(const std::string& path);

// "zanto-UID" in $TMPDIR or /tmp when it passes the check above; otherwise a fresh private
// folder made for this run (said once on stderr).
std::string PrivateTempFolder();

}  // namespace zanto
