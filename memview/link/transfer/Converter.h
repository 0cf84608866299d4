#pragma once
// Music that is not MPEG audio, converted to MP3 through the converter module: FFmpeg's libraries
// and LAME bring some hundred libraries along, so they are opened on the first file that needs
// them and a run that converts nothing never maps them. The module is looked for beside this
// library, then beside the program.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/convert/ConvertOptions.h"

struct ZantoConverter;

namespace zanto {

// The module's file name.
inline constexpr const char* kConverterModuleName = "libzanto_converter.so";

// The converter loaded from the first of these folders that holds a usable module, or why none
// does (for the user: "the converter is not installed (...)").
struct ConverterLoad {
    const ZantoConverter* api = nullptr;
    std::string problem;
};
ConverterLoad LoadConverter(const std::vector<std::string>& folders);

// The folders the programs look in, in order, without repeats.
std::vector<std::string> ConverterFolders();

// Loaded on the first call from ConverterFolders() and kept for the whole run; nothing when it is
// not installed. The first failure is said once on stderr.
const ZantoConverter* Converter();
// Why Converter() gave nothing; empty when it is loaded.
const std::string& ConverterProblem();
// Converter() has been called (the module is loaded, or known to be missing): from then on it
// answers at once. Until then a thread that must not wait calls it on another thread first.
bool ConverterLoadTried();

// A conversion in progress: the MP3 is made as it is read.
class ConvertedMp3 {
public:
    ConvertedMp3(const ZantoConverter* api, void* stream) : api_(api), stream_(stream) {}
    ~ConvertedMp3();
    ConvertedMp3(const ConvertedMp3&) = delete;
    ConvertedMp3& operator=(const ConvertedMp3&) = delete;

    // Up to size bytes; fewer only at the end, 0 at the end, -1 when the source turned out to be
    // undecodable or the encoder failed.
    long Read(uint8_t* buffer, size_t size);
    // The first MPEG frame header written (0 until one is).
    uint32_t FirstFrameHeader() const;
    // How far the source has been read, 0..1.
    double Fraction() const;

private:
    const ZantoConverter* api_;
    void* stream_;
};

// The length in seconds of the file's audio (-1 when unknown), nothing when it holds no
// decodable audio or the converter is not installed.
std::optional<double> ProbeMusic(const std::string& path);
// The file as MP3; nothing when it holds no decodable audio or the converter is not installed.
std::unique_ptr<ConvertedMp3> ConvertToMp3(const std::string& path,
                                           const convert::ConvertOptions& options);

}  // namespace zanto
