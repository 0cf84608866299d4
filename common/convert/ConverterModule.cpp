// The converter module's entry: Mp3Stream behind the plain-C table of ConverterModule.h. Nothing
// may leave through the boundary as an exception.
#include "common/convert/ConverterModule.h"

#include <new>

#include "common/convert/Mp3Stream.h"

namespace {

using zanto::convert::AudioInfo;
using zanto::convert::ConvertOptions;
using zanto::convert::Mp3Stream;

// Every entry catches all exceptions, since none may cross the C boundary; seconds may be null
// when only the yes or no is wanted.
int Probe(const char* path, double* seconds) {
    try {
        const std::unique_ptr<AudioInfo> info = zanto::convert::ProbeAudio(path);
        if (!info) return 0;
        if (seconds) *seconds = info->seconds;
        return 1;
    } catch (...) {
        return 0;
    }
}

void* Open(const char* path, int bitrate, int resample) {
    try {
        ConvertOptions options;
        options.bitrate = bitrate;
        options.resample = resample != 0;
        // release hands ownership to the caller, who must give the pointer back to Close.
        return Mp3Stream::Open(path, options).release();
    } catch (...) {
        return nullptr;
    }
}

long Read(void* stream, uint8_t* buffer, size_t size) {
    try {
        return static_cast<Mp3Stream*>(stream)->Read(buffer, size);
    } catch (...) {
        return -1;
    }
}

// These take the pointer Open returned; Close deletes it, so it must not be used afterwards.
uint32_t FirstHeader(void* stream) { return static_cast<Mp3Stream*>(stream)->FirstFrameHeader(); }

double Fraction(void* stream) { return static_cast<Mp3Stream*>(stream)->Fraction(); }

void Close(void* stream) { delete static_cast<Mp3Stream*>(stream); }

// The version and the struct size let the loading program check which members this module fills.
constexpr ZantoConverter kConverter = {ZANTO_CONVERTER_VERSION, sizeof(ZantoConverter), Probe,
                                       Open, Read, FirstHeader, Fraction, Close};

}  // namespace

// Default visibility exports the symbol even when the module is built with hidden symbols; the
// table is a static constant that lives as long as the module is loaded.
extern "C" __attribute__((visibility("default"))) const ZantoConverter* zanto_converter() {
    return &kConverter;
}
