/*
 * Converts between the fixed-size media command record and MediaCommand. The record holds
 * little-endian words for the command, the memory and a wide flag at offsets 0, 4 and 8, then a
 * 260-byte path at 12, read either as bytes or as UTF-16 turned into UTF-8. EncodeMediaCommand
 * always writes the narrow form.
 */
#include "memview/window/MediaCommand.h"

#include <cstring>

#include "common/ui/CopyData.h"

namespace zanto::memview {

namespace {

// The top byte is widened before shifting so that a value of 0x80 or more does not shift into an
// int's sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

void PutLe32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<MediaCommand> ParseMediaCommand(const void* data, uint32_t kind, uint32_t size) {
    if (data == nullptr || kind != ui::kMediaCopyDataId || size != ui::kMediaCommandSize) return std::nullopt;
    const auto* p = static_cast<const uint8_t*>(data);
    MediaCommand c;
    c.command = Le32(p);
    c.internal = Le32(p + 4) == 1;
    const bool wide = Le32(p + 8) != 0;
    const uint8_t* path = p + 12;
    constexpr size_t kPathBytes = 260;
    if (!wide) {
        c.path.assign(reinterpret_cast<const char*>(path), strnlen(reinterpret_cast<const char*>(path), kPathBytes));
        return c;
    }
    for (size_t i = 0; i + 1 < kPathBytes; i += 2) {
        uint32_t unit = path[i] | (path[i + 1] << 8);
        if (unit == 0) break;
        // A high surrogate followed by a low one makes one code point. For example, D83D then DE00
        // gives 0x10000 + 0x3D*1024 + 0x200 = 0x1F600, written as four UTF-8 bytes. A high
        // surrogate in the field's last pair, or one without a low surrogate after it, becomes
        // '?'.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < kPathBytes) {
            const uint32_t low = path[i + 2] | (path[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                unit = '?';
            }
        } else if (unit >= 0xD800 && unit < 0xE000) {
            unit = '?';  // a lone surrogate cannot be converted
        }
        AppendUtf8(c.path, unit);
    }
    return c;
}

std::string EncodeMediaCommand(uint32_t command, uint32_t memory, const std::string& path) {
    std::string out(ui::kMediaCommandSize, '\0');
    PutLe32(out, 0, command);
    PutLe32(out, 4, memory);
    PutLe32(out, 8, 0);
    // At most 259 path bytes are copied and the rest of the record stays zero, so a longer path is
    // cut short.
    std::memcpy(out.data() + 12, path.data(), std::min<size_t>(path.size(), 259));
    return out;
}

std::string CommandFileName(const std::string& path) {
    // Both '/' and '\\' separate parts of the path, so "C:\Music/a\b.mp3" gives "b.mp3".
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t back = name.rfind('\\');
    return back == std::string::npos ? name : name.substr(back + 1);
}

}  // namespace zanto::memview
