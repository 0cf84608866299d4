#pragma once
// A music file read as MP3: the source is decoded and encoded with LAME as the bytes are asked
// for, an ID3v2 tag with the source's fields and cover first. Holds a few decoded frames and the
// encoder's output of them, never the whole file, so its memory does not grow with the source.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/convert/AudioDecoder.h"
#include "common/convert/ConvertOptions.h"

namespace zanto::convert {

class Mp3Stream {
public:
    // Nothing when the file holds no decodable audio.
    static std::unique_ptr<Mp3Stream> Open(const std::string& path, const ConvertOptions& options);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Fills buffer with up to size bytes; fewer only at the end. 0 at the end, -1 when the source
    // turned out to be undecodable or the encoder failed.
    long Read(uint8_t* buffer, size_t size);

    // The first MPEG frame header written (0 until one is), big-endian as in the file.
    uint32_t FirstFrameHeader() const { return firstHeader_; }
    // How far the source has been read, 0..1.
    double Fraction() const { return decoder_->Fraction(); }
    const AudioInfo& Source() const { return decoder_->Info(); }
    uint64_t EstimatedSize() const { return estimate_; }

private:
    Mp3Stream() = default;
    bool Setup(const std::string& path, const ConvertOptions& options);
    // Encodes the next decoded piece into pending_; false at the end or on failure (failed_).
    bool Refill();
    void Append(const uint8_t* data, size_t size);

    std::unique_ptr<AudioDecoder> decoder_;
    struct Lame;
    std::unique_ptr<Lame> lame_;
    std::vector<uint8_t> pending_;
    size_t pendingStart_ = 0;
    std::vector<uint8_t> encoded_;
    uint32_t firstHeader_ = 0;
    uint64_t estimate_ = 0;
    uint64_t announced_ = 0;  // samples the Info frame announces; 0: no Info frame
    uint64_t fed_ = 0;        // samples given to the encoder
    bool decoderDone_ = false;
    std::vector<float> silence_;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace zanto::convert
