/*
 * Tests texts for being web addresses, splits an address into its parts, and encodes bytes as
 * base64. The two tests differ only in whether the case of the scheme matters. ParseWebAddress
 * peels off the scheme, object, credentials and port in that order, and refuses an empty host, a
 * bad port, or a host with characters that could alter a request line.
 */
#include "memview/link/transfer/WebAddress.h"

#include <strings.h>

namespace zanto {

namespace {

constexpr const char kHttp[] = "http://";
constexpr const char kHttps[] = "https://";

// The length check comes first, so neither comparison reads past the text; strncasecmp ignores
// ASCII case only.
bool StartsWith(const std::string& text, const char* prefix, bool ignoreCase) {
    size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    return ignoreCase ? strncasecmp(text.c_str(), prefix, n) == 0 : text.compare(0, n, prefix) == 0;
}

}  // namespace

bool IsWebAddress(const std::string& text) {
    return StartsWith(text, kHttp, false) || StartsWith(text, kHttps, false);
}

bool IsWebAddressNoCase(const std::string& text) {
    return StartsWith(text, kHttp, true) || StartsWith(text, kHttps, true);
}

std::optional<WebAddress> ParseWebAddress(const std::string& text) {
    WebAddress a;
    std::string rest = text;
    // The scheme is matched in any case: a list line found as "HTTP://..." must be fetchable.
    if (StartsWith(rest, kHttps, true)) {
        a.secure = true;
        a.port = 443;
        rest.erase(0, sizeof kHttps - 1);
    } else if (StartsWith(rest, kHttp, true)) {
        rest.erase(0, sizeof kHttp - 1);
    }
    std::string hostPart = rest;
    // The object keeps its slash and anything after it: "h:8080/x?y" gives host part "h:8080" and
    // object "/x?y".
    if (size_t slash = rest.find('/'); slash != std::string::npos) {
        hostPart = rest.substr(0, slash);
        a.object = rest.substr(slash);
    }
    // The last "@" is used, so credentials may hold one: "u@x:p@host" gives credentials "u@x:p"
    // and host "host".
    if (size_t at = hostPart.rfind('@'); at != std::string::npos) {
        a.credentials = hostPart.substr(0, at);
        a.hasCredentials = true;
        hostPart.erase(0, at + 1);
    }
    if (size_t colon = hostPart.find(':'); colon != std::string::npos) {
        std::string digits = hostPart.substr(colon + 1);
        hostPart.erase(colon);
        // At most five digits keeps the value within 99999, so the uint32_t cannot overflow;
        // "08080" is accepted as 8080.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        uint32_t port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            port = port * 10 + uint32_t(c - '0');
        }
        if (port == 0 || port > 65535) return std::nullopt;
        a.port = static_cast<uint16_t>(port);
    }
    if (hostPart.empty()) return std::nullopt;
    // A host with characters that would change the meaning of the request line is refused.
    for (unsigned char c : hostPart)
        if (c <= ' ' || c == 0x7F || c == '?' || c == '#' || c == '\\') return std::nullopt;
    a.host = hostPart;
    return a;
}

std::string Base64Encode(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact output length: 5 bytes give (5+2)/3*4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each 3 bytes form a 24-bit value, read as four 6-bit indexes.
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                     uint8_t(bytes[i + 2]);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // Two bytes left give three characters and one "="; one byte gives two characters and "==".
    if (size_t left = bytes.size() - i; left > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (left == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace zanto
