#pragma once
// The texts of the time display: the digits' text ("%2d:%2d", elapsed or remaining), the duration
// text after the title ("04:35"), and which glyph of the digit strip each character draws.
#include <cstdint>
#include <string>

namespace zanto::player {

inline constexpr const char* kNoTime = "##:##";
inline constexpr int kDigitGlyphs = 11;  // 0 to 9, then the glyph of a digit without a value

// The digits' text for a position within a duration (both in ms, position already clamped).
std::string DigitsText(int32_t positionMs, int32_t durationMs, bool showElapsed);
// The duration as two-digit minutes and seconds with leading zeros.
std::string DurationText(int32_t durationMs);
// The glyph a character of the digits' text draws: a blank and "0" to "9" the digits (a blank
// draws the zero), anything else glyph 10.
int DigitGlyph(char c);
// The digits' text as the display draws it, for a screen reader: a blank reads "0" and a
// character without a digit "-" ("##:##" reads "--:--", " 4: 5" reads "04:05").
std::string DigitsShown(const std::string& text);

}  // namespace zanto::player
