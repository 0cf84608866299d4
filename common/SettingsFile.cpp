/*
 * Keeps settings as text in bracketed sections, each holding lines of a quoted name, "=" and a
 * value written as dword:, hex: or a quoted text. Parse splits the text into sections of lines and
 * keeps each line's raw bytes, so Serialize writes lines it could not parse back unchanged; Get
 * and Set work only on that in-memory document. Load reads without locking, while Store holds an
 * exclusive flock on a separate .lock file while it reads, changes one value and renames a fully
 * written temporary file over the settings file.
 */
#include "common/SettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Paths.h"

namespace zanto {

namespace {

// A settings file is small; anything larger than this is not ours and reads as empty.
constexpr off_t kMaxFileSize = 4 << 20;

// Escapes backslash, quote, newline, carriage return and tab by letter, and other control bytes
// and 0x7f as \xNN, so a quoted text never spans lines. Bytes from 0x80 up pass through unchanged.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Returns -1 for a non-hex character, and every caller then rejects the whole value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a quoted text starting at s[pos] == '"'; on success pos is after the closing quote.
std::optional<std::string> Unquote(const std::string& s, size_t& pos) {
    // Reverses Quote and accepts only the escapes Quote writes, with \x needing two hex digits.
    // Any other escape, a trailing backslash or a missing closing quote gives nullopt and leaves
    // pos unchanged.
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    std::string out;
    for (size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                if (i + 2 >= s.size()) return std::nullopt;
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Accepts three forms: dword: with one to eight hex digits, so the value fits 32 bits; hex: with
// two-digit bytes separated by commas, where hex: alone is an empty binary value; or a quoted text
// that must end the string. Example: dword:12c gives Number(300).
std::optional<SettingsValue> ParseValue(const std::string& text) {
    if (text.rfind("dword:", 0) == 0) {
        std::string digits = text.substr(6);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return SettingsValue::Number(v);
    }
    if (text.rfind("hex:", 0) == 0) {
        SettingsValue v;
        v.type = SettingsValue::Type::Binary;
        std::string rest = text.substr(4);
        size_t i = 0;
        while (i < rest.size()) {
            if (i + 1 >= rest.size()) return std::nullopt;
            int hi = HexDigit(rest[i]), lo = HexDigit(rest[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            v.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
            i += 2;
            if (i < rest.size()) {
                if (rest[i] != ',') return std::nullopt;
                ++i;
            }
        }
        return v;
    }
    size_t pos = 0;
    auto s = Unquote(text, pos);
    if (!s || pos != text.size()) return std::nullopt;
    return SettingsValue::Text(*s);
}

// Picks the form that ParseValue reads back to the same bytes: dword only for a Number of exactly
// four bytes, a quoted text only for Text ending in its single NUL, and hex for all else.
// Text("ab") holds 61 62 00 and is written as "ab".
std::string FormatValue(const SettingsValue& v) {
    if (v.type == SettingsValue::Type::Number && v.bytes.size() == 4) {
        uint32_t n = v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24;
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        return buf;
    }
    if (v.type == SettingsValue::Type::Text && !v.bytes.empty() && v.bytes.back() == 0) {
        std::string s(v.bytes.begin(), v.bytes.end() - 1);
        if (s.find('\0') == std::string::npos) return Quote(s);
    }
    std::string out = "hex:";
    char buf[4];
    for (size_t i = 0; i < v.bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.bytes[i]);
        out += buf;
    }
    return out;
}

std::string Trim(const std::string& s) {
    // Strips carriage returns as well, so lines ending in CRLF and indented lines still parse.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool ReadAll(int fd, std::string& out) {
    struct stat st {};
    // Checks the type and the size limit before reading, and the size again while reading in case
    // the file grows. EINTR retries, and only a read of 0 ends with success.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) return false;
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > static_cast<size_t>(kMaxFileSize)) return false;
    }
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 counts as failure, so the loop cannot spin.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives "." for "settings.reg", "/" for "/x" and "/a/b" for "/a/b/c".
std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SettingsValue SettingsValue::Number(uint32_t v) {
    SettingsValue s;
    s.type = Type::Number;
    // Stores the number as little-endian bytes: 300 gives 2c 01 00 00.
    s.bytes = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return s;
}

SettingsValue SettingsValue::Text(const std::string& text) {
    SettingsValue s;
    s.type = Type::Text;
    // Stored like a C string: the text up to any NUL, then the terminating NUL.
    std::string cut(text.c_str());
    s.bytes.assign(cut.begin(), cut.end());
    s.bytes.push_back(0);
    return s;
}

SettingsDocument SettingsDocument::Parse(const std::string& text) {
    SettingsDocument doc;
    // The unnamed first section holds any lines before the first header; lines there are never
    // parsed as values.
    doc.sections_.push_back({});
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // A line that does not parse is written back byte for byte, carriage returns included,
        // so that rewriting the file again and again never wears it down.
        std::string raw = text.substr(start, end - start);
        // A final newline adds no empty line, so text that Serialize wrote, with a newline after
        // every line, parses back to the same lines.
        start = end + 1;
        std::string line = Trim(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            doc.sections_.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        Line entry{"", std::nullopt, raw};
        size_t pos = 0;
        if (!line.empty() && line[0] == '"' && doc.sections_.back().key.size()) {
            auto name = Unquote(line, pos);
            // The "=" must follow the closing quote directly, and the value must follow it
            // directly, since the line is trimmed only at its ends; "name" = dword:1 stays raw
            // text.
            if (name && pos < line.size() && line[pos] == '=') {
                if (auto value = ParseValue(line.substr(pos + 1))) {
                    entry.name = *name;
                    entry.value = *value;
                }
            }
        }
        doc.sections_.back().lines.push_back(std::move(entry));
    }
    return doc;
}

std::string SettingsDocument::Serialize() const {
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& section = sections_[i];
        // Every header read is written back, "[]" too: without it the lines under it would join
        // the section before and their values count where they did not.
        if (i > 0 || !section.key.empty()) out += "[" + section.key + "]\n";
        // Parsed lines are written fresh from their name and value, in the form FormatValue picks;
        // all other lines keep their raw text.
        for (const auto& line : section.lines) {
            if (line.value)
                out += Quote(line.name) + "=" + FormatValue(*line.value) + "\n";
            else
                out += line.raw + "\n";
        }
    }
    return out;
}

std::optional<SettingsValue> SettingsDocument::Get(const std::string& key,
                                                   const std::string& name) const {
    // Later lines win, as they would when a hand-edited file repeats a value.
    std::optional<SettingsValue> found;
    // Searches every section with this key, since the same header may appear more than once.
    for (const auto& section : sections_) {
        if (section.key != key) continue;
        for (const auto& line : section.lines)
            if (line.value && line.name == name) found = line.value;
    }
    return found;
}

void SettingsDocument::Set(const std::string& key, const std::string& name,
                           const SettingsValue& value) {
    // Updates the last matching line, the one Get returns, so the new value wins even when earlier
    // duplicates remain. With no match, the value goes into the last section of that key, or into
    // a new section appended at the end.
    Line* last = nullptr;
    Section* lastSection = nullptr;
    for (auto& section : sections_) {
        if (section.key != key) continue;
        lastSection = &section;
        for (auto& line : section.lines)
            if (line.value && line.name == name) last = &line;
    }
    if (last) {
        last->value = value;
        return;
    }
    if (!lastSection) {
        sections_.push_back({key, {}});
        lastSection = &sections_.back();
    }
    // Keep blank lines that end a section after the new value.
    auto& lines = lastSection->lines;
    // A trailing line counts as blank only when it holds no value and trims to nothing. Example:
    // lines value, blank, blank get the new value after the old value and before both blanks.
    auto at = lines.end();
    while (at != lines.begin() && !std::prev(at)->value && Trim(std::prev(at)->raw).empty()) --at;
    lines.insert(at, Line{name, value, ""});
}

SettingsDocument SettingsFile::Load() const {
    std::string text;
    // No lock is taken here: Store only ever replaces the file by rename, so a reader sees either
    // the old file or the new one whole.
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (!ReadAll(fd, text)) text.clear();
        close(fd);
    }
    return SettingsDocument::Parse(text);
}

namespace {

// Set once a write gave up on a held lock: later writes do not wait again.
std::atomic<bool> lockGivenUp{false};

}  // namespace

bool SettingsFile::Lock(int fd) {
    const Clock::Duration start = clock_.Now();
    // Polls a non-blocking flock every 20 ms on clock_ until kLockWait has passed. After one write
    // has given up, later writes try once and stop at once, until a lock succeeds again and clears
    // the flag. The message is printed once for each such run.
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockGivenUp = false;
            return true;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        if (lockGivenUp || clock_.Now() - start >= kLockWait) break;
        clock_.Sleep(std::chrono::milliseconds(20));
    }
    // Another program keeps the lock: the program goes on without storing rather than hang.
    if (!lockGivenUp.exchange(true))
        std::fprintf(stderr, "zanto: settings not stored: %s.lock is held by another program\n",
                     path_.c_str());
    return false;
}

bool SettingsFile::Store(const std::string& key, const std::string& name,
                         const SettingsValue& value) {
    if (!MakeFolders(FolderOf(path_))) return false;
    // The lock lives on a separate file because the settings file is replaced by rename, and a
    // lock held on the replaced file would not be seen by the next writer.
    std::string lockPath = path_ + ".lock";
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return false;
    if (!Lock(lock)) {
        close(lock);
        return false;
    }
    bool ok = false;
    std::string text;
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as empty; any other open or read failure stores nothing.
    bool readable = fd < 0 ? errno == ENOENT : ReadAll(fd, text);
    if (fd >= 0) close(fd);
    // A file we cannot read is left alone rather than overwritten with one value.
    if (readable) {
        SettingsDocument doc = SettingsDocument::Parse(text);
        doc.Set(key, name, value);
        std::string out = doc.Serialize();
        // The temporary file sits next to the settings file and carries the process id, so the
        // rename stays in one folder. fsync runs before the rename so the new contents are on disk
        // before they take the name.
        std::string tmp = path_ + ".tmp." + std::to_string(getpid());
        int w = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (w >= 0) {
            bool written = WriteAll(w, out) && fsync(w) == 0;
            written = close(w) == 0 && written;
            ok = written && rename(tmp.c_str(), path_.c_str()) == 0;
            if (!ok) unlink(tmp.c_str());
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok;
}

std::string SettingsFilePath() {
    // A non-empty ZANTO_SETTINGS replaces the whole path; otherwise the file is settings.reg in
    // ConfigFolder.
    if (const char* p = std::getenv("ZANTO_SETTINGS"); p && *p) return p;
    return ConfigFolder() + "/settings.reg";
}

}  // namespace zanto
