#include "memview/link/format/WordChecksum.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "memview/link/format/LittleEndian.h"

namespace zanto {

uint16_t WordSum(const uint8_t* data, size_t size) {
    uint64_t sum = 0;
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes (four words) at a time, every page programmed and read is summed: the even
        // and the odd words add up apart in 32-bit lanes, which hold 32768 steps of two words.
        constexpr uint64_t kLanes = 0x0000FFFF0000FFFFull;
        constexpr size_t kStepsPerFold = 32768;
        while (size - i >= 8) {
            const size_t end = i + std::min((size - i) / 8, kStepsPerFold) * 8;
            uint64_t lanes = 0;
            for (; i < end; i += 8) {
                uint64_t x;
                std::memcpy(&x, data + i, 8);
                lanes += (x & kLanes) + ((x >> 16) & kLanes);
            }
            sum += (lanes & 0xFFFFFFFF) + (lanes >> 32);
        }
    }
    for (; i + 1 < size; i += 2) sum += ReadLe16(data + i);
    return static_cast<uint16_t>(sum);
}

uint16_t WordChecksum(const uint8_t* data, size_t size) {
    return static_cast<uint16_t>(0u - WordSum(data, size));
}

bool ChecksumPasses(const uint8_t* data, size_t size, uint16_t checksum) {
    return static_cast<uint16_t>(WordSum(data, size) + checksum) == 0;
}

}  // namespace zanto
