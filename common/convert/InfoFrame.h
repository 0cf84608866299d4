#pragma once
// The encoder's Info frame at the head of a converted MP3, made before the first audio frame: the
// stream is written once, front to back, so what a decoder needs from it is known in advance -
// the number of frames and the encoder's delay and padding, which make the length exact (a
// variable rate says nothing of it otherwise). The converter feeds the encoder exactly the number
// of samples the frame announces.
#include <cstdint>
#include <vector>

namespace zanto::convert {

struct InfoFrameFacts {
    int sampleRate = 44100;  // of the MP3
    bool mono = false;
    int kbps = 0;            // a constant rate's, so the stream keeps one rate; 0: any
    uint32_t frames = 0;     // audio frames that follow
    int delay = 0;           // encoder delay, samples
    int padding = 0;         // samples added at the end
};

// The whole frame, a silent one with "Info", the frame count and the encoder's tag.
std::vector<uint8_t> MakeInfoFrame(const InfoFrameFacts& facts);

}  // namespace zanto::convert
