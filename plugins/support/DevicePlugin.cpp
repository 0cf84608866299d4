/*
 * Gives each handle of a device plug-in its object and answers, and checks a file's first bytes
 * for recognition. DeviceItem wraps one DevicePlayer: OpenFile opens the player and turns the
 * sample rate and byte rate it read into text once, State reports output and open failures as the
 * error state before asking the player, and GetData and SetData map the host's data codes onto
 * those texts or onto player queries.
 */
#include "plugins/support/DevicePlugin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/RegularFile.h"
#include "plugins/support/DeviceError.h"
#include "plugins/contract/TextAnswers.h"

namespace zanto::playback {

using hma::SampleRateText;
using hma::WriteText;

// Reads at most four bytes; a missing, unreadable or non-regular file, or one shorter than four
// bytes, gives false.
bool FileBeginsWith(const std::string& path, const char magic[4]) {
    // Only a regular file: the C library would wait in fopen for a FIFO's writer.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;
    char head[4];
    ssize_t got;
    // Retrying on EINTR keeps a signal from making a long enough file look short.
    do {
        got = ::read(fd, head, 4);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got == 4 && std::memcmp(head, magic, 4) == 0;
}

DeviceItem::DeviceItem(DevicePlayerSetup setup, DeviceItemTexts texts)
    : player_(std::move(setup)), texts_(texts) {}

void DeviceItem::OpenFile(const std::string& path) {
    player_.OpenFile(path);
    sampleRateText_ = SampleRateText(player_.SampleRate());
    // The 8ull makes the product 64-bit before the division; e.g. 176400 bytes per second gives
    // 1411200 / 1000 = 1411.
    bitRateText_ = std::to_string(player_.AvgBytesPerSec() * 8ull / 1000);
}

int32_t DeviceItem::State() {
    // Without a sound output nothing plays: say so instead of looking stopped half-way.
    if (player_.OutputFailed()) return HMA_STATE_ERROR;
    // A file the device could not open (not of its form, unreadable, too large) cannot play.
    if (const int32_t error = player_.OpenError(); error != kDeviceOk) {
        // Recording the device's text lets the host's error query say why the item cannot play.
        hma::LastErrorText() = DeviceErrorText(error);
        return HMA_STATE_ERROR;
    }
    return player_.State();
}

int32_t DeviceItem::GetData(int32_t code, void* buffer, int32_t size) {
    if (!buffer) return 0;
    switch (code) {
        case HMA_DATA_TITLE:
            return title_.empty() ? 0 : WriteText(buffer, size, title_);
        case HMA_DATA_SAMPLERATE:
            return texts_.answersWaveFacts ? WriteText(buffer, size, sampleRateText_) : 0;
        case HMA_DATA_BITRATE:
            return texts_.answersWaveFacts ? WriteText(buffer, size, bitRateText_) : 0;
        case HMA_DATA_TYPE:
            return size >= 5 ? WriteText(buffer, size, texts_.typeText) : 0;
        case HMA_DATA_VOLUME: {
            int32_t volume = 0;
            // The volume goes out as a raw int32 in host byte order; 1 tells the host it was
            // written.
            if (size < 4 || !player_.GetVolume(&volume)) return 0;
            std::memcpy(buffer, &volume, sizeof volume);
            return 1;
        }
        case HMA_DATA_STEREO: {
            if (!texts_.answersWaveFacts || size < 4) return 0;
            // Channels is 0 when the facts were not read, so that case answers 0 like mono.
            int32_t stereo = player_.Channels() > 1 ? 1 : 0;
            std::memcpy(buffer, &stereo, sizeof stereo);
            return 1;
        }
        default: return 0;
    }
}

int32_t DeviceItem::SetData(int32_t code, void* buffer, int32_t size) {
    // Codes other than volume are reported as taken although nothing is done with them.
    if (code != HMA_DATA_VOLUME) return 1;
    if (!buffer || size < 4) return 0;
    int32_t volume;
    std::memcpy(&volume, buffer, sizeof volume);
    // Passes on the player's answer: 1 when the level was taken, 0 without a volume control.
    return player_.SetVolume(volume);
}

}  // namespace zanto::playback
