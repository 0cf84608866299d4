/*
 * Opens a media file with libavformat and turns its best audio stream into planar float samples
 * through a libavcodec decoder and a libswresample resampler. OpenFormat and Describe serve
 * ProbeAudio, which only reports, and AudioDecoder::Setup, which also builds the decoder and
 * resampler in the Av holder. Next loops through three states: it receives a ready frame or reads
 * and sends the next audio packet; at the end of the file it drains the decoder, then flushes the
 * resampler once. Convert writes into output_, which Channel exposes until the next call.
 */
#include "common/convert/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace zanto::convert {

namespace {

// The static local's initializer runs once even with concurrent callers, so FFmpeg's global log
// level is silenced on first use only.
void Quiet() {
    static const bool once = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)once;
}

// avformat_close_input takes the pointer's address; it closes the context and clears only this
// local copy.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

// Any failure after opening returns null, which closes the input; requiring a codec rejects a best
// audio stream that has no decoder.
FormatPtr OpenFormat(const std::string& path, int* audioStream) {
    Quiet();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    FormatPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return nullptr;
    const AVCodec* codec = nullptr;
    *audioStream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (*audioStream < 0 || !codec) return nullptr;
    return format;
}

// A stream duration counts time_base units, e.g. 441000 at 1/44100 is 10 s; otherwise the
// container total in AV_TIME_BASE units is used, and seconds keeps -1 when neither is known.
// hasCover checks every stream, not only the audio one.
void Describe(const AVFormatContext* format, int stream, AudioInfo* info) {
    const AVStream* s = format->streams[stream];
    info->sampleRate = s->codecpar->sample_rate;
    info->channels = s->codecpar->ch_layout.nb_channels;
    info->codec = avcodec_get_name(s->codecpar->codec_id);
    if (s->duration > 0 && s->time_base.den > 0)
        info->seconds = double(s->duration) * av_q2d(s->time_base);
    else if (format->duration > 0)
        info->seconds = double(format->duration) / AV_TIME_BASE;
    info->exactLength =
        info->seconds > 0 && format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) info->hasCover = true;
}

}  // namespace

// Members are destroyed after the destructor body runs, so codec, resampler, packet and frame are
// freed before format closes the input.
struct AudioDecoder::Av {
    FormatPtr format;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    ~Av() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
    }
};

std::unique_ptr<AudioInfo> ProbeAudio(const std::string& path) {
    int stream = -1;
    FormatPtr format = OpenFormat(path, &stream);
    if (!format) return nullptr;
    auto info = std::make_unique<AudioInfo>();
    Describe(format.get(), stream, info.get());
    // A stream without a rate or channel count is not reported as audio.
    if (info->sampleRate <= 0 || info->channels <= 0) return nullptr;
    return info;
}

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const std::string& path, int outputRate) {
    // Plain new, as make_unique cannot reach the private constructor.
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
    if (!decoder->Setup(path, outputRate)) return nullptr;
    return decoder;
}

AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::Setup(const std::string& path, int outputRate) {
    // av_ exists before anything can fail, so every false return still frees what was allocated,
    // through ~Av.
    av_ = std::make_unique<Av>();
    av_->format = OpenFormat(path, &av_->stream);
    if (!av_->format) return false;
    Describe(av_->format.get(), av_->stream, &info_);
    const AVStream* s = av_->format->streams[av_->stream];
    const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!codec) return false;
    av_->codec = avcodec_alloc_context3(codec);
    if (!av_->codec || avcodec_parameters_to_context(av_->codec, s->codecpar) < 0) return false;
    av_->codec->thread_count = 1;
    av_->codec->err_recognition |= AV_EF_CRCCHECK;  // a damaged frame is an error, not noise
    if (avcodec_open2(av_->codec, codec, nullptr) < 0) return false;
    // Only the audio stream's packets are wanted.
    for (unsigned i = 0; i < av_->format->nb_streams; ++i)
        if (int(i) != av_->stream) av_->format->streams[i]->discard = AVDISCARD_ALL;

    // The codec context may carry no rate, so the stream's rate stands in.
    const int inRate = av_->codec->sample_rate > 0 ? av_->codec->sample_rate : info_.sampleRate;
    const int inChannels = av_->codec->ch_layout.nb_channels;
    if (inRate <= 0 || inChannels <= 0) return false;
    outputRate_ = outputRate > 0 ? outputRate : inRate;
    // Mono stays mono; any other count, e.g. 6 channels, is mixed down to 2 by the resampler.
    outputChannels_ = inChannels == 1 ? 1 : 2;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, outputChannels_);
    AVChannelLayout inLayout;
    if (av_channel_layout_copy(&inLayout, &av_->codec->ch_layout) < 0) return false;
    // A layout that gives only a count gets the default layout for that count before it reaches
    // the resampler.
    if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_default(&inLayout, inChannels);
    }
    const int made = swr_alloc_set_opts2(&av_->resampler, &outLayout, AV_SAMPLE_FMT_FLTP,
                                         outputRate_, &inLayout, av_->codec->sample_fmt, inRate,
                                         0, nullptr);
    // Both layouts are released before the result is checked, so every path frees them.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || swr_init(av_->resampler) < 0) return false;
    av_->packet = av_packet_alloc();
    av_->frame = av_frame_alloc();
    return av_->packet && av_->frame;
}

int AudioDecoder::Convert(const uint8_t** input, int frames) {
    // The bound covers these input frames plus what the resampler still holds; buffers get at
    // least 1 so data() always points at storage.
    const int room = swr_get_out_samples(av_->resampler, frames);
    if (room < 0) return -1;
    for (int c = 0; c < outputChannels_; ++c) output_[c].resize(size_t(std::max(room, 1)));
    // For mono both pointers name channel 0's buffer, the only plane written.
    uint8_t* out[2] = {reinterpret_cast<uint8_t*>(output_[0].data()),
                       reinterpret_cast<uint8_t*>(output_[outputChannels_ - 1].data())};
    return swr_convert(av_->resampler, out, room, input, frames);
}

int AudioDecoder::Next() {
    while (true) {
        // After the decoder's last frame the resampler is flushed with no input, once only;
        // flushed_ makes every later call return 0.
        if (drained_) {
            if (flushed_) return 0;
            flushed_ = true;
            const int n = Convert(nullptr, 0);
            if (n != 0) return n;
            return 0;
        }
        const int received = avcodec_receive_frame(av_->codec, av_->frame);
        if (received == 0) {
            const AVStream* s = av_->format->streams[av_->stream];
            // E.g. a frame stamped at 5 s of a 10 s source gives 0.5; the clamp keeps stamps past
            // the stated length at 1.
            if (av_->frame->pts != AV_NOPTS_VALUE && info_.seconds > 0)
                fraction_ = std::clamp(double(av_->frame->pts) * av_q2d(s->time_base) /
                                           info_.seconds, 0.0, 1.0);
            const int n = Convert(const_cast<const uint8_t**>(av_->frame->extended_data),
                                  av_->frame->nb_samples);
            av_frame_unref(av_->frame);
            if (n < 0) return -1;
            if (n > 0) return n;
            // No output means the resampler kept the samples, e.g. as delay during a rate change,
            // so the next frame is fetched.
            continue;
        }
        if (received == AVERROR_EOF) {
            drained_ = true;
            continue;
        }
        // EAGAIN means the decoder needs another packet; any other result ends with -1.
        if (received != AVERROR(EAGAIN)) return -1;

        const int read = av_read_frame(av_->format.get(), av_->packet);
        if (read == AVERROR_EOF) {
            // A null packet starts the decoder's draining; its remaining frames come out of
            // receive until it answers EOF.
            avcodec_send_packet(av_->codec, nullptr);
            continue;
        }
        if (read < 0) return -1;
        if (av_->packet->stream_index != av_->stream) {
            av_packet_unref(av_->packet);
            continue;
        }
        const int sent = avcodec_send_packet(av_->codec, av_->packet);
        av_packet_unref(av_->packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) return -1;
    }
}

// Container tags are searched before the audio stream's; with flags 0 the key matches without
// regard to letter case.
std::string AudioDecoder::Metadata(const char* key) const {
    const AVDictionaryEntry* entry = av_dict_get(av_->format->metadata, key, nullptr, 0);
    if (!entry) entry = av_dict_get(av_->format->streams[av_->stream]->metadata, key, nullptr, 0);
    return entry && entry->value ? entry->value : std::string();
}

// The first attached picture that has data is copied, so the bytes outlive the decoder.
std::vector<uint8_t> AudioDecoder::CoverBytes() const {
    for (unsigned i = 0; i < av_->format->nb_streams; ++i) {
        const AVStream* s = av_->format->streams[i];
        if (!(s->disposition & AV_DISPOSITION_ATTACHED_PIC) || s->attached_pic.size <= 0) continue;
        return std::vector<uint8_t>(s->attached_pic.data,
                                    s->attached_pic.data + s->attached_pic.size);
    }
    return {};
}

}  // namespace zanto::convert
