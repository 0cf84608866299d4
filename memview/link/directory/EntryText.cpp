/*
 * Builds the three display texts of a file-list row from a decoded FileEntry: play time and rates
 * from the MPEG frame header, local date, and byte size. Entries in the WaitingHttp state are
 * treated as address entries and get an empty text from every formatter, and entries waiting for
 * MP3 conversion are marked instead of decoded.
 */
#include "memview/link/directory/EntryText.h"

#include <cstdio>
#include <ctime>

#include "common/MpegHeader.h"

namespace zanto {

namespace {

bool IsAddress(const FileEntry& e) { return e.state == static_cast<uint8_t>(EntryState::WaitingHttp); }

}  // namespace

bool IsToBeConverted(const FileEntry& entry) {
    return (entry.state == static_cast<uint8_t>(EntryState::WaitingFile) ||
            entry.state == static_cast<uint8_t>(EntryState::WaitingFileAlt)) &&
           entry.header == kToBeConvertedHeader;
}

std::string EntryPropertyText(const FileEntry& entry) {
    if (IsToBeConverted(entry)) return "MP3 to be made";
    if (IsAddress(entry) || !mpeg::IsValidHeader(entry.header)) return {};
    const uint32_t bitRate = mpeg::BitRate(entry.header);
    const uint32_t sampleRate = mpeg::SampleRate(entry.header);
    // Free-format and reserved bit rates give no play time to divide by.
    if (bitRate < 1000 || mpeg::Layer(entry.header) == 0) return {};
    // Bytes times eight over kilobits per second gives milliseconds, e.g. 4,000,000 bytes at
    // 128000 bps: 32,000,000 / 128 = 250,000 ms, shown as 4:10.
    const uint32_t ms = static_cast<uint32_t>(uint64_t(entry.size) * 8 / (bitRate / 1000));
    const unsigned minutes = ms / 60000;
    const unsigned seconds = (ms / 1000) % 60;
    char text[64];
    if (sampleRate % 1000 == 0) {
        std::snprintf(text, sizeof text, "%2u:%2u %uKbps %uKHz", minutes, seconds, bitRate / 1000,
                      sampleRate / 1000);
    } else {
        // One decimal of kilohertz, e.g. 44100 gives 44 and (100) / 100 = 1, so "44.1KHz".
        std::snprintf(text, sizeof text, "%2u:%2u %uKbps %u.%uKHz", minutes, seconds,
                      bitRate / 1000, sampleRate / 1000, (sampleRate % 1000) / 100);
    }
    // %2u pads minutes and seconds with spaces; turning the spaces of the first five characters
    // into zeros gives "04:10".
    for (int i = 0; i < 5 && text[i]; ++i)
        if (text[i] == ' ') text[i] = '0';
    return text;
}

std::string EntryDateText(const FileEntry& entry) {
    if (IsAddress(entry)) return {};
    const std::time_t t = static_cast<std::time_t>(entry.time);
    std::tm local{};
    // A time that cannot be converted to local time yields an empty text.
    if (!localtime_r(&t, &local)) return {};
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%y-%m-%d %p %I:%M:%S", &local);
    // strftime returns 0 when the text does not fit, which gives an empty string.
    return std::string(text, n);
}

std::string EntrySizeText(const FileEntry& entry) {
    if (IsAddress(entry)) return {};
    return (IsToBeConverted(entry) ? "~" : "") + std::to_string(entry.size);
}

}  // namespace zanto
