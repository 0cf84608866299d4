#pragma once
// Web addresses from dragged links: the "URL" key of an "[InternetShortcut]" section with its
// percent and plus decoding, and the addresses browsers on this system put into their drags.
#include <optional>
#include <string>
#include <vector>

namespace zanto::memview {

// The value of key in section of an ini-style text, found as the shortcut files have always been
// read: the first line equal to the section, then the first word equal to the key.
std::optional<std::string> IniKeyValue(const std::string& text, const std::string& section, const std::string& key);
// "%XX" gives one byte, "+" a blank, everything else stays.
std::string DecodeAddress(const std::string& text);
// The address a ".url" shortcut file's text holds, decoded, with "\" turned into "/".
std::optional<std::string> ShortcutAddress(const std::string& text);
// True for "http://" and "https://" addresses (any case).
bool IsWebLink(const std::string& text);
// The addresses of a "text/x-moz-url" drag, decoded as shortcuts are: UTF-16 lines, address and
// title alternating.
std::vector<std::string> MozUrlAddresses(const std::u16string& text);

}  // namespace zanto::memview
