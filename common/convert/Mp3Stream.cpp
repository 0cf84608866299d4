#include "common/convert/Mp3Stream.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/convert/Id3Tag.h"
#include "common/convert/InfoFrame.h"

namespace zanto::convert {

namespace {

// Silence is fed in pieces of this many samples.
constexpr size_t kSilencePiece = 4096;

// LAME's own bound for the output of n samples.
size_t EncodedBound(int samples) { return size_t(samples) * 5 / 4 + 7200; }

// TagLib's reading, with what the container's reader finds for the fields TagLib left empty.
tags::TagFields SourceFields(const std::string& path, const AudioDecoder& decoder) {
    tags::TagFields fields = tags::ReadTagFields(path);
    const std::pair<std::string*, const char*> keyed[] = {
        {&fields.title, "title"}, {&fields.artist, "artist"}, {&fields.album, "album"},
        {&fields.track, "track"}, {&fields.disc, "disc"},     {&fields.year, "date"},
        {&fields.genre, "genre"}};
    for (const auto& [field, key] : keyed)
        if (field->empty()) *field = decoder.Metadata(key);
    return fields;
}

}  // namespace

struct Mp3Stream::Lame {
    lame_global_flags* flags = lame_init();
    ~Lame() {
        if (flags) lame_close(flags);
    }
};

std::unique_ptr<Mp3Stream> Mp3Stream::Open(const std::string& path,
                                           const ConvertOptions& options) {
    std::unique_ptr<Mp3Stream> stream(new Mp3Stream());
    if (!stream->Setup(path, options)) return nullptr;
    return stream;
}

Mp3Stream::~Mp3Stream() = default;

bool Mp3Stream::Setup(const std::string& path, const ConvertOptions& options) {
    std::unique_ptr<AudioInfo> info = ProbeAudio(path);
    if (!info) return false;
    decoder_ = AudioDecoder::Open(path, OutputRate(info->sampleRate, options));
    if (!decoder_) return false;
    estimate_ = EstimatedBytes(decoder_->Info().seconds, options);

    lame_ = std::make_unique<Lame>();
    lame_global_flags* f = lame_->flags;
    if (!f) return false;
    lame_set_in_samplerate(f, decoder_->OutputRate());
    lame_set_out_samplerate(f, decoder_->OutputRate());
    lame_set_num_channels(f, decoder_->OutputChannels());
    lame_set_mode(f, decoder_->OutputChannels() == 1 ? MONO : JOINT_STEREO);
    // LAME fills its Info frame in at the end, which a stream written front to back cannot do:
    // ours is made in advance (below).
    lame_set_bWriteVbrTag(f, 0);
    if (options.Variable()) {
        lame_set_VBR(f, vbr_mtrh);
        lame_set_VBR_quality(f, float(options.bitrate));
    } else {
        lame_set_VBR(f, vbr_off);
        lame_set_brate(f, options.bitrate);
    }
    // The length in samples the Info frame announces, when the container tells it exactly.
    const double seconds = decoder_->Info().seconds;
    if (decoder_->Info().exactLength) {
        announced_ = uint64_t(std::llround(seconds * decoder_->OutputRate()));
        lame_set_num_samples(f, static_cast<unsigned long>(announced_));
    }
    if (lame_init_params(f) < 0) return false;

    pending_ = RenderId3v2(SourceFields(path, *decoder_), ScaledCover(decoder_->CoverBytes()));
    if (announced_ > 0) {
        InfoFrameFacts facts;
        facts.sampleRate = lame_get_out_samplerate(f);
        facts.mono = decoder_->OutputChannels() == 1;
        facts.kbps = options.Variable() ? 0 : lame_get_brate(f);
        facts.frames = uint32_t(lame_get_totalframes(f));
        facts.delay = lame_get_encoder_delay(f);
        facts.padding = int(int64_t(facts.frames) * lame_get_framesize(f) - int64_t(announced_) -
                            facts.delay);
        if (facts.frames > 0 && facts.padding >= 0 && facts.padding < 4096 && facts.delay < 4096) {
            const std::vector<uint8_t> info = MakeInfoFrame(facts);
            Append(info.data(), info.size());
        } else {
            announced_ = 0;  // a length the tag cannot carry: the frames tell it themselves
        }
    }
    return true;
}

void Mp3Stream::Append(const uint8_t* data, size_t size) {
    if (size == 0) return;
    if (firstHeader_ == 0 && size >= 4 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0)
        firstHeader_ = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 |
                       uint32_t(data[2]) << 8 | uint32_t(data[3]);
    // Read bytes are dropped before new ones come, so the buffer stays at one piece's size.
    if (pendingStart_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + long(pendingStart_));
        pendingStart_ = 0;
    }
    pending_.insert(pending_.end(), data, data + size);
}

bool Mp3Stream::Refill() {
    if (finished_ || failed_) return false;
    int frames = decoderDone_ ? 0 : decoder_->Next();
    if (frames < 0) {
        failed_ = true;
        return false;
    }
    const float* left = decoder_->Channel(0);
    const float* right = decoder_->Channel(decoder_->OutputChannels() - 1);
    if (announced_ > 0) {
        // Exactly the announced samples: what the source has beyond them is dropped, what it
        // lacks is silence (container lengths and resampling may be off by a few samples).
        if (frames == 0) decoderDone_ = true;
        const uint64_t left_over = announced_ - std::min(announced_, fed_);
        if (frames == 0 && left_over > 0) {
            frames = int(std::min<uint64_t>(left_over, kSilencePiece));
            silence_.assign(size_t(frames), 0.0f);
            left = right = silence_.data();
        }
        frames = int(std::min<uint64_t>(uint64_t(frames), left_over));
        if (frames == 0 && !decoderDone_) return true;  // beyond the end: read on, drop it
    }
    int written = 0;
    if (frames > 0) {
        fed_ += uint64_t(frames);
        encoded_.resize(EncodedBound(frames));
        // LAME takes floats scaled to the 16-bit range.
        written = lame_encode_buffer_ieee_float(lame_->flags, left, right, frames,
                                                encoded_.data(), int(encoded_.size()));
    } else {
        encoded_.resize(7200);
        written = lame_encode_flush(lame_->flags, encoded_.data(), int(encoded_.size()));
        finished_ = true;
    }
    if (written < 0) {
        failed_ = true;
        return false;
    }
    Append(encoded_.data(), size_t(written));
    return true;
}

long Mp3Stream::Read(uint8_t* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const size_t available = pending_.size() - pendingStart_;
        if (available > 0) {
            const size_t take = std::min(available, size - got);
            std::memcpy(buffer + got, pending_.data() + pendingStart_, take);
            pendingStart_ += take;
            got += take;
            continue;
        }
        if (!Refill()) break;
    }
    if (failed_) return -1;
    return long(got);
}

}  // namespace zanto::convert
