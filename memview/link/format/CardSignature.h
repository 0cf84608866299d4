#pragma once
// The start of the card information structure that standard memory-card formatting writes: a card
// that holds it at the start of a 8-KB unit was formatted by other equipment.
#include <cstdint>

namespace zanto {

inline constexpr uint8_t kCardSignature[10] = {0x01, 0x03, 0xD9, 0x01, 0xFF,
                                               0x18, 0x02, 0xDF, 0x01, 0x20};

}  // namespace zanto
