#pragma once
// File names from a command line or an "MxPlayFiles" request: the token rule (blanks separate,
// double quotes group) and the check that keeps only existing regular files, as canonical paths.
#include <string>
#include <vector>

namespace zanto::shell {

// Splits text at blanks outside double quotes; a token that begins and ends with a quote loses
// those two. Leading white space before each token is skipped; an empty token ends the list.
std::vector<std::string> SplitTokens(const std::string& text);

// The canonical absolute path of an existing regular file (symbolic links resolved); empty for
// anything else.
std::string ResolvePlayablePath(const std::string& path);

// SplitTokens then ResolvePlayablePath, keeping the paths that resolve, in order.
std::vector<std::string> PlayableFiles(const std::string& text);

// The program's arguments (after the program name) joined by blanks, as one command line. An
// argument with a blank is put in double quotes so the token rule gives it back whole.
std::string JoinArguments(const std::vector<std::string>& args);

}  // namespace zanto::shell
