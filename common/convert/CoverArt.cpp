/*
 * Makes a cover picture no larger than kCoverEdge on either side from encoded JPEG or PNG bytes.
 * The format is recognised from the leading bytes, and libavcodec decodes a single frame. A JPEG
 * that already fits is kept byte for byte. Anything else is scaled by area averaging with
 * libswscale into YUVJ420P and encoded again as JPEG. The deleter types tie each libav object to a
 * unique_ptr, so every early return frees it, and an empty Cover means failure.
 */
#include "common/convert/CoverArt.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace zanto::convert {

namespace {

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// A JPEG starts with the start-of-image marker FF D8.
bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8; }
// Compares the fixed 8-byte PNG signature.
bool IsPng(const std::vector<uint8_t>& b) {
    return b.size() > 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The whole file goes in as one packet, and a null packet flushes the decoder so its only frame
// can be received.
FramePtr Decode(const std::vector<uint8_t>& encoded, AVCodecID id) {
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec) return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context) return nullptr;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame || av_new_packet(packet.get(), int(encoded.size())) < 0) return nullptr;
    std::memcpy(packet->data, encoded.data(), encoded.size());
    if (avcodec_send_packet(context.get(), packet.get()) < 0) return nullptr;
    avcodec_send_packet(context.get(), nullptr);
    if (avcodec_receive_frame(context.get(), frame.get()) < 0) return nullptr;
    if (frame->width <= 0 || frame->height <= 0) return nullptr;
    return frame;
}

std::vector<uint8_t> EncodeJpeg(const AVFrame* picture) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return {};
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context) return {};
    context->width = picture->width;
    context->height = picture->height;
    context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context->time_base = AVRational{1, 25};
    context->flags |= AV_CODEC_FLAG_QSCALE;
    // Fixed quality 3 as a lambda value, used because QSCALE is set; the time_base is required
    // before a video encoder opens.
    context->global_quality = FF_QP2LAMBDA * 3;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return {};
    if (avcodec_send_frame(context.get(), picture) < 0) return {};
    // The flush makes the encoder give up its single packet.
    avcodec_send_frame(context.get(), nullptr);
    PacketPtr packet(av_packet_alloc());
    if (!packet || avcodec_receive_packet(context.get(), packet.get()) < 0) return {};
    return std::vector<uint8_t>(packet->data, packet->data + packet->size);
}

}  // namespace

Cover ScaledCover(const std::vector<uint8_t>& encoded) {
    Cover cover;
    const bool jpeg = IsJpeg(encoded);
    if (!jpeg && !IsPng(encoded)) return cover;
    FramePtr source = Decode(encoded, jpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_PNG);
    if (!source) return cover;
    const int w = source->width, h = source->height;
    // Only a JPEG is passed through unchanged; a small PNG still gets a scale of 1 and is encoded
    // as JPEG.
    if (jpeg && w <= kCoverEdge && h <= kCoverEdge) {
        cover.bytes = encoded;
        cover.width = w;
        cover.height = h;
        return cover;
    }
    // E.g. a 2000×1000 picture scales by kCoverEdge / 2000, so its width becomes kCoverEdge and
    // its height half of that, rounded.
    const double scale = std::min(1.0, double(kCoverEdge) / double(std::max(w, h)));
    // The floor of 1 keeps a very thin picture, e.g. 5000×1, from shrinking to zero height.
    const int tw = std::max(1, int(w * scale + 0.5)), th = std::max(1, int(h * scale + 0.5));
    FramePtr target(av_frame_alloc());
    if (!target) return cover;
    target->width = tw;
    target->height = th;
    target->format = AV_PIX_FMT_YUVJ420P;
    if (av_frame_get_buffer(target.get(), 0) < 0) return cover;
    SwsContext* sws = sws_getContext(w, h, AVPixelFormat(source->format), tw, th,
                                     AV_PIX_FMT_YUVJ420P, SWS_AREA, nullptr, nullptr, nullptr);
    if (!sws) return cover;
    sws_scale(sws, source->data, source->linesize, 0, h, target->data, target->linesize);
    sws_freeContext(sws);
    cover.bytes = EncodeJpeg(target.get());
    // Width and height are set only when encoding produced bytes.
    if (!cover.bytes.empty()) {
        cover.width = tw;
        cover.height = th;
    }
    return cover;
}

}  // namespace zanto::convert
