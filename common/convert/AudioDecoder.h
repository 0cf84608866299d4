#pragma once
// Decodes the first audio stream of any file FFmpeg's libraries read, piece by piece, into planar
// float samples (one or two channels) at the rate the encoder wants. Holds one packet and one
// decoded frame at a time, whatever the source's length.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zanto::convert {

struct AudioInfo {
    int sampleRate = 0;
    int channels = 0;         // of the source
    double seconds = -1;      // -1 when the container does not tell
    bool exactLength = false; // the length comes from the stream, not from its bit rate
    std::string codec;        // FFmpeg's short codec name, e.g. "flac"
    bool hasCover = false;    // an attached picture
};

// What the file holds, or nothing when it holds no decodable audio.
std::unique_ptr<AudioInfo> ProbeAudio(const std::string& path);

class AudioDecoder {
public:
    // Nothing when the file cannot be opened or holds no decodable audio.
    static std::unique_ptr<AudioDecoder> Open(const std::string& path, int outputRate);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    const AudioInfo& Info() const { return info_; }
    int OutputChannels() const { return outputChannels_; }
    int OutputRate() const { return outputRate_; }

    // The next decoded samples: frames (per channel) available through Channel(0/1); 0 at the
    // end; -1 when the data cannot be decoded. A damaged piece anywhere makes the whole source
    // undecodable: a file is not stored with a gap in it.
    int Next();
    const float* Channel(int c) const { return output_[size_t(c)].data(); }

    // How far the source has been read, 0..1 (0 while unknown).
    double Fraction() const { return fraction_; }

    // A tag field as the container's reader sees it ("title", "artist", "track" ...), empty when
    // the source has none. Reads what TagLib does not, such as AIFF's text chunks.
    std::string Metadata(const char* key) const;

    // The attached picture's encoded bytes (JPEG or PNG as stored), empty when there is none.
    std::vector<uint8_t> CoverBytes() const;

private:
    AudioDecoder() = default;
    bool Setup(const std::string& path, int outputRate);
    int Convert(const uint8_t** input, int frames);

    struct Av;
    std::unique_ptr<Av> av_;
    AudioInfo info_;
    int outputChannels_ = 0;
    int outputRate_ = 0;
    std::vector<float> output_[2];
    double fraction_ = 0;
    bool drained_ = false;   // the decoder has given its last frame
    bool flushed_ = false;   // the resampler has given its last samples
};

}  // namespace zanto::convert
