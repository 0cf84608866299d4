#pragma once
// The converter's module boundary. The converter (FFmpeg's libraries and LAME, a hundred-odd
// libraries with their dependencies) is a module of its own, opened with dlopen by the first
// addition that needs it, so a program that converts nothing never maps it. Plain C types only:
// the module and the program may be built apart.
#include <stddef.h>
#include <stdint.h>

extern "C" {

// Bumped when a member changes its meaning; members are only ever added at the end.
#define ZANTO_CONVERTER_VERSION 1u
// The one symbol the module exports.
#define ZANTO_CONVERTER_ENTRY "zanto_converter"

struct ZantoConverter {
    uint32_t version;  // ZANTO_CONVERTER_VERSION
    uint32_t size;     // sizeof(ZantoConverter) of the module
    // 1 and the length in seconds (-1 when the container does not tell) when the file holds
    // decodable audio, else 0.
    int (*probe)(const char* path, double* seconds);
    // A conversion to MP3 (bitrate and resample as in ConvertOptions), nothing when the file
    // holds no decodable audio.
    void* (*open)(const char* path, int bitrate, int resample);
    // Up to size bytes of the MP3; fewer only at the end, 0 at the end, -1 on failure.
    long (*read)(void* stream, uint8_t* buffer, size_t size);
    // The first MPEG frame header written (0 until one is).
    uint32_t (*first_header)(void* stream);
    // How far the source has been read, 0..1.
    double (*fraction)(void* stream);
    void (*close)(void* stream);
};

typedef const ZantoConverter* (*ZantoConverterEntry)(void);

}  // extern "C"
