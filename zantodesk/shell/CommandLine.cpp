/*
 * Turns command-line text into file paths. SplitTokens cuts the text into tokens,
 * ResolvePlayablePath keeps only existing regular files as canonical paths, and PlayableFiles
 * chains the two. JoinArguments builds a line that SplitTokens cuts back into the same arguments,
 * quoting any argument that contains a blank.
 */
#include "zantodesk/shell/CommandLine.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace zanto::shell {

std::vector<std::string> SplitTokens(const std::string& text) {
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        bool quoted = false;
        size_t end = pos;
        // Only a plain space ends a token, so a tab inside a token stays part of it even though
        // leading white space is skipped. Each quote flips the quoted state: `a "b c" d` gives a,
        // `"b c"` and d.
        while (end < text.size() && (quoted || text[end] != ' ')) {
            if (text[end] == '"') quoted = !quoted;
            ++end;
        }
        std::string token = text.substr(pos, end - pos);
        // Only a pair of quotes around the whole token is removed: `x"y z"` stays as written.
        if (token.size() >= 2 && token.front() == '"' && token.back() == '"') token = token.substr(1, token.size() - 2);
        // `a "" b` yields only a, because `""` becomes empty here and ends the list. Trailing
        // blanks end it the same way.
        if (token.empty()) break;
        tokens.push_back(std::move(token));
        if (end >= text.size()) break;
        pos = end + 1;
    }
    return tokens;
}

std::string ResolvePlayablePath(const std::string& path) {
    if (path.empty()) return {};
    char resolved[PATH_MAX];
    // realpath makes the path absolute and resolves links. A name that does not exist gives an
    // empty result.
    if (::realpath(path.c_str(), resolved) == nullptr) return {};
    struct stat st {};
    // Directories, devices and other non-regular files are turned away here, after links are
    // resolved.
    if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return resolved;
}

std::vector<std::string> PlayableFiles(const std::string& text) {
    std::vector<std::string> files;
    for (const std::string& token : SplitTokens(text)) {
        std::string path = ResolvePlayablePath(token);
        if (!path.empty()) files.push_back(std::move(path));
    }
    return files;
}

std::string JoinArguments(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += ' ';
        // An argument already wrapped in quotes is left as it is, so it is not quoted twice.
        if (arg.find(' ') != std::string::npos && !(arg.size() >= 2 && arg.front() == '"' && arg.back() == '"'))
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

}  // namespace zanto::shell
