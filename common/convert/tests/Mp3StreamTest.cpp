/*
 * Converts sources made by the test helpers with ffmpeg and checks what Mp3Stream gives back. The
 * output decodes to the source's length within one frame, keeps its tags and cover, and has bytes
 * that do not depend on the read size. Its first frame header follows the rate, channels and
 * bitrate asked for, while damaged or non-audio input is refused or ends in -1. Tests skip when
 * ffmpeg lacks the encoder they need.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/MpegHeader.h"
#include "common/convert/AudioDecoder.h"
#include "common/convert/CoverArt.h"
#include "common/convert/Mp3Stream.h"
#include "common/tags/TagFields.h"
#include "common/testing/MusicFixtures.h"
#include "common/testing/TempDir.h"

namespace zanto::convert {
namespace {

using testkit::Music;
using testkit::MusicFormat;

// MP3 frames of 1152 samples: the decoded length is the source's within one frame (the Info frame
// tells a decoder the encoder's delay and padding).
constexpr double kFrameSeconds = 1152.0 / 44100.0;

// Reads until Read returns 0 or less and expects the clean end (0) rather than -1. The piece size
// sets how many Reads, and so refills, one buffer spans.
std::vector<uint8_t> ReadAll(Mp3Stream& stream, size_t piece = 32768) {
    std::vector<uint8_t> out, buffer(piece);
    while (true) {
        const long n = stream.Read(buffer.data(), buffer.size());
        if (n <= 0) {
            EXPECT_EQ(n, 0);
            break;
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 long(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Decoded seconds of a file.
double DecodedSeconds(const std::string& path) {
    auto decoder = AudioDecoder::Open(path, 0);
    if (!decoder) return -1;
    int64_t frames = 0;
    // Counts every decoded frame and divides by the output rate, so 132300 frames at 44100 Hz give
    // 3.0 s.
    for (int n; (n = decoder->Next()) > 0;) frames += n;
    return double(frames) / decoder->OutputRate();
}

class EveryFormat : public ::testing::TestWithParam<MusicFormat> {};

TEST_P(EveryFormat, BecomesTaggedMp3OfTheSameLength) {
    const MusicFormat& format = GetParam();
    if (!testkit::HaveEncoder(format.encoder)) GTEST_SKIP() << "ffmpeg lacks " << format.encoder;
    testkit::TempDir dir;
    const std::string source = dir / (std::string("song.") + format.extension);
    Music music;
    music.seconds = 3.0;
    ASSERT_TRUE(testkit::MakeMusic(source, format, music));

    auto stream = Mp3Stream::Open(source, ConvertOptions{});
    ASSERT_TRUE(stream);
    const std::vector<uint8_t> mp3 = ReadAll(*stream);
    // Three seconds at the default variable quality gives well over 10000 bytes, so this catches a
    // stream that stops after the tag.
    ASSERT_GT(mp3.size(), 10000u);
    EXPECT_TRUE(mpeg::IsValidHeader(stream->FirstFrameHeader()));
    const std::string out = dir / "song.mp3";
    WriteFile(out, mp3);

    const double seconds = DecodedSeconds(out);
    // The allowed difference is 1152 / 44100 ≈ 0.026 s, one MP3 frame.
    EXPECT_NEAR(seconds, music.seconds, kFrameSeconds);
    const tags::TagFields fields = tags::ReadTagFields(out);
    EXPECT_EQ(fields.title, "Song");
    EXPECT_EQ(fields.artist, "Band");
    EXPECT_EQ(fields.album, "Record");
    // Only the first character is compared, so a track written with a total, as in 3/12, still
    // passes.
    EXPECT_EQ(fields.track.substr(0, 1), "3");
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(testkit::MusicFormats()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Mp3Stream, EveryTagFieldIsCarried) {
    if (!testkit::HaveEncoder("flac")) GTEST_SKIP();
    testkit::TempDir dir;
    Music music;
    // A non-ASCII title checks that fields pass through TagLib as UTF-8 on both reading and
    // writing.
    music.title = "Caf\u00e9 \u00e0 l'aube";
    music.track = "3/12";
    music.disc = "2";
    music.year = "1999";
    music.genre = "Jazz";
    const std::string source = dir / "t.flac";
    ASSERT_TRUE(testkit::MakeMusic(source, testkit::MusicFormats()[0], music));
    auto stream = Mp3Stream::Open(source, ConvertOptions{});
    ASSERT_TRUE(stream);
    WriteFile(dir / "t.mp3", ReadAll(*stream));
    const tags::TagFields f = tags::ReadTagFields(dir / "t.mp3");
    EXPECT_EQ(f.title, music.title);
    EXPECT_EQ(f.artist, "Band");
    EXPECT_EQ(f.album, "Record");
    EXPECT_EQ(f.track, "3/12");
    EXPECT_EQ(f.disc, "2");
    EXPECT_EQ(f.year, "1999");
    EXPECT_EQ(f.genre, "Jazz");
}

TEST(Mp3Stream, ReadsTheSameBytesWhateverThePieceSize) {
    if (!testkit::HaveEncoder("flac")) GTEST_SKIP();
    testkit::TempDir dir;
    const std::string source = dir / "a.flac";
    ASSERT_TRUE(testkit::MakeMusic(source, testkit::MusicFormats()[0]));
    auto whole = Mp3Stream::Open(source, ConvertOptions{});
    auto small = Mp3Stream::Open(source, ConvertOptions{});
    ASSERT_TRUE(whole && small);
    // A 7-byte piece splits the tag, the Info frame and each encoded piece across many Reads, yet
    // the result must match one 1 MiB read byte for byte.
    EXPECT_EQ(ReadAll(*whole, 1 << 20), ReadAll(*small, 7));
}

TEST(Mp3Stream, HeaderFollowsRateChannelsAndBitrate) {
    if (!testkit::HaveEncoder("flac")) GTEST_SKIP();
    testkit::TempDir dir;
    struct Case {
        int rate, channels, bitrate;
        uint32_t wantRate, wantBitRate;  // wantBitRate 0: any (variable)
        int wantMode;                     // 1 joint stereo, 3 mono
    } cases[] = {{22050, 2, 2, 44100, 0, 1},
                 {48000, 1, 192, 48000, 192000, 3},
                 {96000, 2, 320, 44100, 320000, 1},
                 {32000, 2, 128, 32000, 128000, 1}};
    // With default resampling, 22050 and 96000 both become 44100. Every case therefore ends at an
    // MPEG-1 rate (32, 44.1 or 48 kHz), and the mono source gets mode 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Music music;
        music.rate = c.rate;
        music.channels = c.channels;
        music.seconds = 1;
        const std::string source = dir / ("r" + std::to_string(c.rate) + ".flac");
        ASSERT_TRUE(testkit::MakeMusic(source, testkit::MusicFormats()[0], music));
        ConvertOptions options;
        options.bitrate = c.bitrate;
        auto stream = Mp3Stream::Open(source, options);
        ASSERT_TRUE(stream);
        ReadAll(*stream);
        const uint32_t header = stream->FirstFrameHeader();
        ASSERT_TRUE(mpeg::IsValidHeader(header));
        EXPECT_EQ(mpeg::Version(header), 1);
        EXPECT_EQ(mpeg::Layer(header), 3);
        EXPECT_EQ(mpeg::SampleRate(header), c.wantRate);
        EXPECT_EQ(mpeg::ChannelMode(header), c.wantMode);
        // The variable case is skipped because the first header may be the Info frame's, which
        // MakeInfoFrame gives 128 kbit/s when no constant rate is set.
        if (c.wantBitRate) {
            EXPECT_EQ(mpeg::BitRate(header), c.wantBitRate);
        }
    }
}

TEST(Mp3Stream, CoverIsScaledToThreeHundredPixels) {
    if (!testkit::HaveEncoder("flac") || !testkit::HaveEncoder("png")) GTEST_SKIP();
    testkit::TempDir dir;
    Music music;
    music.cover = dir / "cover.png";
    // A 600 × 400 picture has 600 as its longer side, so scaling to 300 halves both sides, giving
    // 300 × 200.
    ASSERT_TRUE(testkit::MakePicture(music.cover, 600, 400));
    const std::string source = dir / "c.flac";
    ASSERT_TRUE(testkit::MakeMusic(source, testkit::MusicFormats()[0], music));
    auto stream = Mp3Stream::Open(source, ConvertOptions{});
    ASSERT_TRUE(stream);
    const std::vector<uint8_t> mp3 = ReadAll(*stream);
    // The picture frame holds a JPEG of 300 x 200.
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF};
    // This finds the first JPEG start-of-image marker, and the next check ties it to the APIC
    // picture frame in the tag at the head of the file.
    auto at = std::search(mp3.begin(), mp3.end(), std::begin(soi), std::end(soi));
    ASSERT_NE(at, mp3.end());
    EXPECT_NE(std::string(mp3.begin(), mp3.begin() + 200).find("APIC"), std::string::npos);
    const uint8_t end[] = {0xFF, 0xD9};
    // The bytes from the start marker through the end-of-image marker (last + 2 includes FF D9) go
    // back through ScaledCover only to read the picture's size.
    auto last = std::search(at, mp3.end(), std::begin(end), std::end(end));
    ASSERT_NE(last, mp3.end());
    const Cover cover = ScaledCover(std::vector<uint8_t>(at, last + 2));
    EXPECT_EQ(cover.width, 300);
    EXPECT_EQ(cover.height, 200);
}

TEST(Mp3Stream, DamagedFlacIsUndecodable) {
    if (!testkit::HaveEncoder("flac")) GTEST_SKIP();
    testkit::TempDir dir;
    const std::string source = dir / "bad.flac";
    ASSERT_TRUE(testkit::MakeMusic(source, testkit::MusicFormats()[0]));
    std::vector<uint8_t> bytes = ReadFile(source);
    // Scrambles 2000 bytes from a third of the way in, so the header still opens (Open succeeds)
    // but decoding fails partway through.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 2000; ++i) bytes[i] = uint8_t(i * 7);
    WriteFile(source, bytes);
    auto stream = Mp3Stream::Open(source, ConvertOptions{});
    ASSERT_TRUE(stream);
    std::vector<uint8_t> buffer(32768);
    long n = 0;
    while ((n = stream->Read(buffer.data(), buffer.size())) > 0) {
    }
    // The final Read returns -1, not 0, so the failure reaches the caller instead of passing as a
    // short file.
    EXPECT_EQ(n, -1);
}

TEST(Mp3Stream, WhatIsNotAudioIsRefused) {
    testkit::TempDir dir;
    const std::string text = dir / "notes.txt";
    std::ofstream(text) << "not music at all\n";
    EXPECT_FALSE(Mp3Stream::Open(text, ConvertOptions{}));
    EXPECT_FALSE(Mp3Stream::Open(dir / "missing.flac", ConvertOptions{}));
    // ProbeAudio, the first step of opening a stream, already refuses the text file.
    EXPECT_FALSE(ProbeAudio(text));
}

}  // namespace
}  // namespace zanto::convert
