#include "common/convert/InfoFrame.h"

#include <cstring>

namespace zanto::convert {

namespace {

// CRC-16 with the reflected polynomial 0xA001, as the encoder's tag uses.
uint16_t Crc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

void Be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace

std::vector<uint8_t> MakeInfoFrame(const InfoFrameFacts& facts) {
    // MPEG-1 for 32, 44.1 and 48 kHz, MPEG-2 for half those rates, MPEG-2.5 for a quarter.
    int version = 3, rateIndex = 0, base = facts.sampleRate;
    if (base == 22050 || base == 24000 || base == 16000) {
        version = 2;
        base *= 2;
    } else if (base == 11025 || base == 12000 || base == 8000) {
        version = 0;
        base *= 4;
    }
    rateIndex = base == 44100 ? 0 : base == 48000 ? 1 : 2;
    const bool mpeg1 = version == 3;
    static constexpr int kMpeg1Rates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int kMpeg2Rates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    const int* rates = mpeg1 ? kMpeg1Rates : kMpeg2Rates;
    // The constant rate when there is one; else 128 kbit/s (MPEG-1) or 64 (otherwise), room
    // enough for the tag.
    int bitrateIndex = mpeg1 ? 9 : 8;
    for (int i = 1; i < 15; ++i)
        if (facts.kbps >= 64 && rates[i] == facts.kbps) bitrateIndex = i;
    const int kbps = rates[bitrateIndex];
    const int length = mpeg1 ? 144000 * kbps / facts.sampleRate : 72000 * kbps / facts.sampleRate;
    std::vector<uint8_t> frame(size_t(length), 0);
    frame[0] = 0xFF;
    frame[1] = uint8_t(0xE0 | version << 3 | 1 << 1 | 1);  // layer III, no CRC
    frame[2] = uint8_t(bitrateIndex << 4 | rateIndex << 2);
    frame[3] = uint8_t((facts.mono ? 3 : 1) << 6);  // mono or joint stereo
    const size_t sideInfo = mpeg1 ? (facts.mono ? 17 : 32) : (facts.mono ? 9 : 17);
    uint8_t* p = frame.data() + 4 + sideInfo;
    std::memcpy(p, "Info", 4);
    Be32(p + 4, 0x0001);  // the frame count only
    Be32(p + 8, facts.frames);
    uint8_t* tag = p + 12;
    std::memcpy(tag, "LAME3.100", 9);
    const uint32_t delay = uint32_t(facts.delay) & 0xFFF, padding = uint32_t(facts.padding) & 0xFFF;
    tag[21] = uint8_t(delay >> 4);
    tag[22] = uint8_t((delay & 0xF) << 4 | padding >> 8);
    tag[23] = uint8_t(padding);
    // The tag's own CRC covers the frame up to it.
    const size_t crcAt = size_t(tag - frame.data()) + 34;
    const uint16_t crc = Crc16(frame.data(), crcAt);
    frame[crcAt] = uint8_t(crc >> 8);
    frame[crcAt + 1] = uint8_t(crc);
    return frame;
}

}  // namespace zanto::convert
