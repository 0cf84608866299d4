#pragma once
// How music that is not MPEG audio becomes MP3 on its way to the player: whether it is converted
// at all, the bit rate (a constant rate or a variable-rate quality), and the resampling of rates
// the player does not play.
#include <cstdint>
#include <optional>
#include <string>

namespace zanto::convert {

struct ConvertOptions {
    bool enabled = true;
    // 0..9: variable bit rate of that quality (0 best); otherwise a constant rate in kbit/s.
    int bitrate = 2;
    // Sources whose rate is not 32, 44.1 or 48 kHz are resampled to 44.1 kHz.
    bool resample = true;

    bool Variable() const { return bitrate >= 0 && bitrate <= 9; }
    bool operator==(const ConvertOptions&) const = default;
};

// The constant rates offered.
inline constexpr int kConstantRates[] = {128, 160, 192, 256, 320};

// "V2" (or "v2") for a quality, "192" for a rate; nothing for anything else.
std::optional<int> ParseBitrate(const std::string& text);
std::string BitrateText(int bitrate);

// The name a converted file is stored under: the source's name with ".mp3" in place of its
// extension.
std::string ConvertedName(const std::string& sourceName);

// The rate the encoder is given for a source of this rate: 44.1 kHz for a rate MP3 does not have,
// and with resampling on for every rate but 32, 44.1 and 48 kHz.
int OutputRate(int sourceRate, const ConvertOptions& options);

// About how many bytes the MP3 of this many seconds takes.
uint64_t EstimatedBytes(double seconds, const ConvertOptions& options);

// The settings file's keys "convert", "bitrate" and "resample" (read at every call).
ConvertOptions ReadConvertSettings();
bool WriteConvertSettings(const ConvertOptions& options);

}  // namespace zanto::convert
