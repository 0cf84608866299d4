#pragma once
// The command socket's wire format, shared by the program and the programs that talk to it. All
// numbers are little-endian 32-bit words.
//   request:  kind, size, then size bytes (size at most kMaxRequestBody; more closes the connection)
//   message:  tag, a, b (12 bytes): tag 1 answers the request (a = result), tag 2 is the status of
//             a player-memory command, sent unasked on the connection that sent the command.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zanto::shell {

inline constexpr const char* kSocketName = "Mx0909231010";
inline constexpr uint32_t kMaxRequestBody = 65536;
inline constexpr size_t kRequestHeaderSize = 8;
inline constexpr size_t kMessageSize = 12;
inline constexpr uint32_t kTagAnswer = 1;
inline constexpr uint32_t kTagCommandStatus = 2;

inline void PutWord(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

inline uint32_t GetWord(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

struct WireMessage {
    uint32_t tag = 0;
    uint32_t a = 0;
    uint32_t b = 0;
};

inline std::array<uint8_t, kMessageSize> EncodeMessage(const WireMessage& m) {
    std::array<uint8_t, kMessageSize> out{};
    PutWord(out.data(), m.tag);
    PutWord(out.data() + 4, m.a);
    PutWord(out.data() + 8, m.b);
    return out;
}

inline WireMessage DecodeMessage(const uint8_t* in) { return {GetWord(in), GetWord(in + 4), GetWord(in + 8)}; }

inline std::vector<uint8_t> EncodeRequest(uint32_t kind, const void* body, uint32_t size) {
    std::vector<uint8_t> out(kRequestHeaderSize + size);
    PutWord(out.data(), kind);
    PutWord(out.data() + 4, size);
    if (size != 0) std::memcpy(out.data() + kRequestHeaderSize, body, size);
    return out;
}

}  // namespace zanto::shell
