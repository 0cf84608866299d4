/*
 * Formats the time display's text as two blank-padded numbers around a colon, and maps each
 * character to a glyph of the digit strip.
 */
#include "zantodesk/player/TimeText.h"

#include <cstdio>

namespace zanto::player {

namespace {

std::string TwoFields(int32_t a, int32_t b) {
    char text[32];
    std::snprintf(text, sizeof text, "%2d:%2d", static_cast<int>(a), static_cast<int>(b));
    return text;
}

}  // namespace

std::string DigitsText(int32_t positionMs, int32_t durationMs, bool showElapsed) {
    // Whole seconds are split into minutes and seconds: 65000 ms elapsed gives " 1: 5", and the
    // remaining time out of 300000 ms is 235 s, which gives " 3:55".
    const int32_t s = showElapsed ? positionMs / 1000 : (durationMs - positionMs) / 1000;
    return TwoFields(s / 60, s % 60);
}

std::string DurationText(int32_t durationMs) {
    // 275000 ms gives " 4:35", which becomes "04:35" once the blanks are turned into zeros.
    std::string text = TwoFields(durationMs / 60000, (durationMs / 1000) % 60);
    if (text.size() > 0 && text[0] == ' ') text[0] = '0';
    if (text.size() > 3 && text[3] == ' ') text[3] = '0';
    return text;
}

int DigitGlyph(char c) {
    if (c == ' ') return 0;
    if (c >= '0' && c <= '9') return c - '0';
    return 10;
}

std::string DigitsShown(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        if (c == ':') continue;
        const int glyph = DigitGlyph(c);
        c = glyph < 10 ? static_cast<char>('0' + glyph) : '-';
    }
    return shown;
}

}  // namespace zanto::player
