/*
 * Turns bit-rate text to and from the ConvertOptions value, names the converted file, and picks
 * the encoder's sample rate. It also estimates the MP3 size and keeps the three options in the
 * settings file. Values 0..9 mean a variable-rate quality and any other value is a constant rate
 * in kbit/s. Valid and the table kVariableAverageKbps rely on that split.
 */
#include "common/convert/ConvertOptions.h"

#include <algorithm>
#include <cmath>

#include "common/Settings.h"

namespace zanto::convert {

namespace {

bool IsConstantRate(int kbps) {
    return std::find(std::begin(kConstantRates), std::end(kConstantRates), kbps) !=
           std::end(kConstantRates);
}

// Rejects a stored bitrate that is neither a quality nor an offered constant rate.
bool Valid(int bitrate) { return (bitrate >= 0 && bitrate <= 9) || IsConstantRate(bitrate); }

// The average rate of each variable-rate quality on music, for the size estimate.
constexpr int kVariableAverageKbps[10] = {245, 225, 190, 175, 165, 130, 115, 100, 85, 65};

}  // namespace

std::optional<int> ParseBitrate(const std::string& text) {
    if (text.size() == 2 && (text[0] == 'V' || text[0] == 'v') && text[1] >= '0' && text[1] <= '9')
        return text[1] - '0';
    // At most three digits, so stoi cannot overflow; "V10" and "0192" are refused here, and "193"
    // is refused below.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int kbps = std::stoi(text);
    if (!IsConstantRate(kbps)) return std::nullopt;
    return kbps;
}

std::string BitrateText(int bitrate) {
    if (bitrate >= 0 && bitrate <= 9) return "V" + std::to_string(bitrate);
    return std::to_string(bitrate);
}

std::string ConvertedName(const std::string& sourceName) {
    const size_t dot = sourceName.rfind('.');
    // A leading dot starts no extension.
    const std::string base = dot == std::string::npos || dot == 0 ? sourceName
                                                                  : sourceName.substr(0, dot);
    return base + ".mp3";
}

int OutputRate(int sourceRate, const ConvertOptions& options) {
    if (sourceRate == 32000 || sourceRate == 44100 || sourceRate == 48000) return sourceRate;
    // Without resampling the lower rates MP3 knows stay; any other rate has to change anyway.
    constexpr int kLowerMp3Rates[] = {8000, 11025, 12000, 16000, 22050, 24000};
    const bool mp3Rate = std::find(std::begin(kLowerMp3Rates), std::end(kLowerMp3Rates),
                                   sourceRate) != std::end(kLowerMp3Rates);
    // E.g. 22050 Hz stays 22050 with resampling off; 96000 Hz always becomes 44100.
    return options.resample || !mp3Rate ? 44100 : sourceRate;
}

uint64_t EstimatedBytes(double seconds, const ConvertOptions& options) {
    // Written as a negation so NaN and the -1 of an unknown length both give 0.
    if (!(seconds > 0)) return 0;
    const int kbps = options.Variable() ? kVariableAverageKbps[options.bitrate] : options.bitrate;
    // E.g. V2 averages 190 kbit/s, so 60 s gives 60 × 190000 / 8 = 1425000 bytes.
    return uint64_t(std::llround(seconds * kbps * 1000.0 / 8.0));
}

ConvertOptions ReadConvertSettings() {
    ConvertOptions options;
    options.enabled = ReadNumberSetting(kSettingsKey, "convert", 1) != 0;
    const int bitrate = int(ReadNumberSetting(kSettingsKey, "bitrate", 2));
    // A stored value that is no longer valid falls back to quality 2.
    options.bitrate = Valid(bitrate) ? bitrate : 2;
    options.resample = ReadNumberSetting(kSettingsKey, "resample", 1) != 0;
    return options;
}

bool WriteConvertSettings(const ConvertOptions& options) {
    // The && chain stops at the first failed write, leaving the keys before it already written.
    return WriteNumberSetting(kSettingsKey, "convert", options.enabled ? 1 : 0) &&
           WriteNumberSetting(kSettingsKey, "bitrate", uint32_t(options.bitrate)) &&
           WriteNumberSetting(kSettingsKey, "resample", options.resample ? 1 : 0);
}

}  // namespace zanto::convert
