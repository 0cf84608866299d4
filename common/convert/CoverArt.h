#pragma once
// The cover picture written into a converted file: at most kCoverEdge pixels on its longer side,
// as JPEG. A picture already that small and in JPEG is kept as it is.
#include <cstdint>
#include <vector>

namespace zanto::convert {

inline constexpr int kCoverEdge = 300;

struct Cover {
    std::vector<uint8_t> bytes;  // empty: no cover
    const char* mimeType = "image/jpeg";
    int width = 0;
    int height = 0;
};

// From the encoded bytes of a JPEG or PNG picture; no cover when they cannot be read.
Cover ScaledCover(const std::vector<uint8_t>& encoded);

}  // namespace zanto::convert
