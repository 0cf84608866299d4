/*
 * Pulls web addresses out of dropped link data. A line scanner finds a section and then a key in
 * shortcut text, DecodeAddress undoes percent and plus escapes, and ShortcutAddress chains the
 * two. MozUrlAddresses keeps the address lines of a UTF-16 drag that IsWebLink accepts, decoded
 * the same way.
 */
#include "memview/window/InternetShortcut.h"

#include <strings.h>

namespace zanto::memview {

namespace {

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> IniKeyValue(const std::string& text, const std::string& section, const std::string& key) {
    size_t start = std::string::npos;
    // Using <= lets a trailing empty line be compared too, and Trim lets a section line with
    // blanks around it still match.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (strcasecmp(Trim(text.substr(at, end - at)).c_str(), section.c_str()) == 0) {
            start = at;
            break;
        }
        at = end + 1;
    }
    if (start == std::string::npos) return std::nullopt;
    const char* separators = "= \r\n";
    // The key is searched from the section line itself onwards over the rest of the text, word by
    // word, with '=', blanks and line breaks as separators.
    for (size_t at = start; at < text.size();) {
        const size_t end = text.find_first_of(separators, at);
        const std::string word = text.substr(at, (end == std::string::npos ? text.size() : end) - at);
        if (!word.empty() && strcasecmp(word.c_str(), key.c_str()) == 0) {
            if (end == std::string::npos) return std::string();
            size_t lineEnd = text.find_first_of("\r\n", end + 1);
            if (text[end] == '\r' || text[end] == '\n') lineEnd = end;  // the word ended its line
            if (lineEnd == std::string::npos) lineEnd = text.size();
            return Trim(text.substr(end + 1, lineEnd > end ? lineEnd - end - 1 : 0));
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

std::string DecodeAddress(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a '%' followed by two hex digits is decoded, so "a%20b+c" becomes "a b c" while
        // "100%" stays as it is.
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c == '+' ? ' ' : c;
        }
    }
    return out;
}

std::optional<std::string> ShortcutAddress(const std::string& text) {
    auto value = IniKeyValue(text, "[InternetShortcut]", "URL");
    if (!value) return std::nullopt;
    std::string address = DecodeAddress(*value);
    for (char& c : address)
        if (c == '\\') c = '/';
    return address;
}

bool IsWebLink(const std::string& text) {
    return strncasecmp(text.c_str(), "http://", 7) == 0 || strncasecmp(text.c_str(), "https://", 8) == 0;
}

std::vector<std::string> MozUrlAddresses(const std::u16string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    bool address = true;
    while (at <= text.size()) {
        size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos) end = text.size();
        if (address) {
            std::string line;
            for (size_t i = at; i < end; ++i)
                if (text[i] != u'\r' && text[i] < 0x80) line += static_cast<char>(text[i]);
            if (IsWebLink(line)) out.push_back(DecodeAddress(line));
        }
        address = !address;
        at = end + 1;
    }
    return out;
}

}  // namespace zanto::memview
