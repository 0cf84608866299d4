// The MPEG audio plug-in as a host sees it: its texts, recognition of files through CanBeOpen and
// the answers about a real file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/stream/MediaFileStream.h"
#include "plugins/contract/testing/HmaLibrary.h"
#include "common/testing/Mp3Fixture.h"
#include "common/testing/MusicFixtures.h"
#include "common/testing/MpegFixtures.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/DummyAudio.h"
#include "common/testing/FailingStream.h"
#include "common/testing/TempDir.h"
#include "common/testing/WaitFor.h"
#include "plugins/mpegaud/Texts.h"

using namespace zanto::testkit;

namespace {

// Each test loads the plug-in library afresh. SetUp stops the test with the loader's error text
// when Complete reports false.
struct MpegaudContract : ::testing::Test {
    HmaLibrary lib{MPEGAUD_PLUGIN};
    TempDir dir;
    void SetUp() override { ASSERT_TRUE(lib.Complete()) << dlerror(); }

    // The result of Open is ignored. A missing file therefore reaches canBeOpen as a stream that
    // failed to open.
    int32_t CanBeOpenFile(const std::string& path) {
        CMediaFileStream stream;
        stream.Open(path.c_str());
        return lib.canBeOpen(&stream);
    }
};

// The expected title joins artist and title with an en dash, and uses the title alone when the
// artist is empty.
TEST_F(MpegaudContract, TitleComesFromTheId3TagsOrIsNotAnswered) {
    if (!HaveEncoder("libmp3lame")) GTEST_SKIP() << "no ffmpeg to make tagged files";
    const MusicFormat id3v2{"v2", "mp3", "-c:a libmp3lame -id3v2_version 3", "libmp3lame", false};
    Music music;
    music.seconds = 0.5;
    Music titleOnly = music;
    titleOnly.artist.clear();
    const struct {
        const char* name;
        const MusicFormat& format;
        Music music;
        std::string title;
    } cases[] = {{"v2.mp3", id3v2, music, "Band \u2013 Song"},
                 {"alone.mp3", id3v2, titleOnly, "Song"}};
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& c : cases) {
        ASSERT_TRUE(MakeMusic(dir / c.name, c.format, c.music)) << c.name;
        files.emplace_back(dir / c.name, c.title);
    }
    // An ID3v1 tag alone, at the end of the file (the lame tool writes one on request).
    if (RunShell("command -v lame") == 0) {
        ASSERT_EQ(RunShell("lame --quiet --id3v1-only --tt Song --ta Band " + Quoted(dir / "v2.mp3") +
                           " " + Quoted(dir / "v1.mp3")),
                  0);
        files.emplace_back(dir / "v1.mp3", "Band \u2013 Song");
    }
    // Each file gets its own handle, which is cleared before the next file is opened.
    for (const auto& [path, title] : files) {
        CMediaFileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        HMA_HANDLE h = lib.open(&stream);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(lib.Text(h, HMA_DATA_TITLE), title) << path;
        lib.clear(h);
    }
    // No tags: no answer, and the host shows the file name.
    ASSERT_TRUE(WriteSineMp3(dir / "bare.mp3", {0.5, 44100, 2, 128, true}));
    CMediaFileStream bare;
    ASSERT_TRUE(bare.Open((dir / "bare.mp3").c_str()));
    HMA_HANDLE h = lib.open(&bare);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lib.Text(h, HMA_DATA_TITLE), "<none>");
    lib.clear(h);
}

// What a host reads while probing, and the empty text before any failure (the contract test
// checks the null-handle and buffer rules on every plug-in).
TEST_F(MpegaudContract, TextsWithoutAHandle) {
    // With a null handle, the filter and name texts are still answered at the probe size.
    // getLastErrorString returns 1 and overwrites the buffer with an empty string.
    EXPECT_EQ(lib.Text(nullptr, HMA_DATA_FILTER, HMA_PROBE_TEXT_SIZE), "MPEG (*.mp3,*.mp2)|*.mp3;*.mp2|");
    EXPECT_EQ(lib.Text(nullptr, HMA_DATA_NAME, HMA_PROBE_TEXT_SIZE), "MPEG Audio Player");
    EXPECT_EQ(lib.Text(nullptr, HMA_DATA_TYPE), "<none>");
    char text[8] = "xxxxxxx";
    EXPECT_EQ(lib.getLastErrorString(nullptr, text, sizeof text), 1);
    EXPECT_STREQ(text, "");
}

// Recognition accepts leading 0xFF filler and a small ID3 tag, and also MP3 data inside a RIFF
// WAVE of format 0x55. It refuses PCM WAVE data and two frames followed by zeros. It also refuses
// text, a three-byte file, an empty file, a missing file and a stream that fails.
TEST_F(MpegaudContract, RecognisesMpegAudioByItsFrames) {
    auto frames = [](int n) { return MpegFrames(kMp3Header, n); };
    Bytes ffFiller(101, 0xFF);
    Append(ffFiller, frames(8));
    Bytes id3Small = Id3Tag(777);
    Append(id3Small, frames(8));
    Bytes id3Huge = Id3Tag(20000);  // beyond the search limit: the first header decides alone
    AppendBE32(id3Huge, kMp3Header);
    id3Huge.resize(id3Huge.size() + 50, 0);
    Bytes brokenChain = frames(2);
    brokenChain.resize(brokenChain.size() + 2000, 0);
    Bytes text;
    Append(text, std::string(5000, 'a'));

    struct Case {
        const char* name;
        Bytes bytes;
        int32_t want;
    } cases[] = {
        {"frames.mp3", frames(8), HMA_OPEN_YES},
        {"mpeg2.mp3", MpegFrames(kMpeg2Header, 8), HMA_OPEN_YES},
        {"filler.mp3", ffFiller, HMA_OPEN_YES},
        {"id3.mp3", id3Small, HMA_OPEN_YES},
        {"id3huge.mp3", id3Huge, HMA_OPEN_YES},
        {"mp3wave.wav", WaveFile(0x55, 2, 44100, 0, frames(8)), HMA_OPEN_YES},
        {"pcmwave.wav", WaveFile(1, 2, 44100, 16, Bytes(8000, 0)), HMA_OPEN_NO},
        {"free.mp3", MpegFrames(0xFFFB0000, 8), HMA_OPEN_NO},
        {"broken.mp3", brokenChain, HMA_OPEN_NO},
        {"text.mp3", text, HMA_OPEN_NO},
        {"short.mp3", Bytes{0xFF, 0xFB, 0x90}, HMA_OPEN_NO},
        {"empty.mp3", Bytes{}, HMA_OPEN_NO},  // written by ofstream below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty case is written as a zero-length file by constructing a temporary ofstream.
        if (c.bytes.empty())
            std::ofstream(dir / c.name);
        else
            ASSERT_TRUE(WriteFile(dir / c.name, c.bytes));
        EXPECT_EQ(CanBeOpenFile(dir / c.name), c.want);
    }
    EXPECT_EQ(CanBeOpenFile(dir / "missing.mp3"), HMA_OPEN_NO);
    FailingStream failing;
    EXPECT_EQ(lib.canBeOpen(&failing), HMA_OPEN_NO);
    EXPECT_EQ(lib.LastError(), "") << "recognition failures record no text";
}

// With an unknown SDL driver, even the text file gets ERROR, so the output device is checked
// before any byte is read. A null stream still gets YES.
TEST_F(MpegaudContract, NoSoundOutputIsReportedBeforeTheFileIsLookedAt) {
    ASSERT_TRUE(WriteFile(dir / "a.mp3", MpegFrames(kMp3Header, 8)));
    ASSERT_TRUE(WriteFile(dir / "b.txt", Bytes(100, 'b')));
    {
        ScopedVariable driver("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_EQ(CanBeOpenFile(dir / "a.mp3"), HMA_OPEN_ERROR);
        EXPECT_EQ(CanBeOpenFile(dir / "b.txt"), HMA_OPEN_ERROR);
        EXPECT_EQ(lib.canBeOpen(nullptr), HMA_OPEN_YES) << "a host still recognises the plug-in";
    }
    // The device error stays readable after the variable is restored. It reads the same through a
    // handle value the plug-in never gave out.
    EXPECT_EQ(lib.LastError(), mpegaud::kTextNoDevice);
    EXPECT_EQ(lib.LastError(reinterpret_cast<HMA_HANDLE>(0x1234)), mpegaud::kTextNoDevice);

    // Once the scope ends, the driver variable returns to its earlier value and the same file is
    // recognised again.
    EXPECT_EQ(CanBeOpenFile(dir / "a.mp3"), HMA_OPEN_YES) << "with the device back";
}

// Unlike a missing driver, an output that cannot be opened is reported only for a file that is
// recognised. The text file gets NO and leaves the error text empty.
TEST_F(MpegaudContract, AnOutputThatCannotBeOpenedIsReportedAfterRecognition) {
    // The file writer starts as a driver but cannot open its output file: a device that is
    // there and cannot be had.
    ASSERT_TRUE(WriteFile(dir / "a.mp3", MpegFrames(kMp3Header, 8)));
    ASSERT_TRUE(WriteFile(dir / "b.txt", Bytes(100, 'b')));
    ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    ScopedVariable file("SDL_DISKAUDIOFILE", (dir / "no-such-folder/out.raw").c_str());
    EXPECT_EQ(CanBeOpenFile(dir / "b.txt"), HMA_OPEN_NO) << "the file is looked at first";
    EXPECT_EQ(lib.LastError(), "");
    EXPECT_EQ(CanBeOpenFile(dir / "a.mp3"), HMA_OPEN_ERROR);
    EXPECT_EQ(lib.LastError(), mpegaud::kTextDeviceBusy);
}

// Open returns null both for bytes the engine cannot decode and for a stream whose file was never
// opened. It records kTextCannotOpenInput in both cases.
TEST_F(MpegaudContract, OpenRefusesWhatTheEngineCannotDecode) {
    ASSERT_TRUE(WriteFile(dir / "text.mp3", Bytes(5000, 'a')));
    for (std::string path : {dir / "text.mp3", dir / "missing.mp3"}) {
        CMediaStream* stream = new CMediaFileStream;
        stream->CMediaStream::Open(path.c_str());
        EXPECT_EQ(lib.open(stream), nullptr) << path;
        EXPECT_EQ(lib.LastError(), mpegaud::kTextCannotOpenInput);
        delete stream;
    }
}

// A Xing header that claims 0xFFFFFFFF frames for a 3-s file: the length comes from the frames
// the file really holds.
TEST_F(MpegaudContract, AFrameCountTheFileCannotHoldIsNotBelieved) {
    // The Xing or Info tag is located and its frame count, bytes 8..11 after the name, is set to
    // 0xFFFFFFFF. When both names occur, the later search wins.
    const std::string path = dir / "lying.mp3";
    ASSERT_TRUE(WriteSineMp3(path, {3.0, 44100, 2, 128, true}));
    std::ifstream in(path, std::ios::binary);
    Bytes mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    size_t tag = 0;
    for (const char* name : {"Xing", "Info"}) {
        const auto at = std::search(mp3.begin(), mp3.end(), name, name + 4);
        if (at != mp3.end()) tag = size_t(at - mp3.begin());
    }
    ASSERT_GT(tag, 0u);
    ASSERT_TRUE(mp3[tag + 7] & 1) << "the tag carries a frame count";
    for (size_t i = 8; i < 12; ++i) mp3[tag + i] = 0xFF;
    ASSERT_TRUE(WriteFile(path, mp3));

    CMediaFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str()));
    // The length is worked out after open returns, so the test waits until getDuration stops
    // reporting -1.
    HMA_HANDLE h = lib.open(&stream);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(WaitFor([&] { return lib.getDuration(h) >= 0; }));
    EXPECT_EQ(lib.getDuration(h), 3000);
    lib.clear(h);
}

// For the mono file, 1.6 s reads 1000 because durations are truncated to whole seconds. The same
// truncation makes 2.4 s read 2000.
TEST_F(MpegaudContract, AnswersAboutARealFile) {
    struct Case {
        const char* name;
        ToneMp3 tone;
        int32_t duration;
        const char* rate;
        const char* kbps;
        const char* type;
        int32_t stereo;
        bool inWave;  // the MP3 data inside a RIFF WAVE file of format 0x55
    } cases[] = {
        {"info.mp3", {3.0, 44100, 2, 128, true}, 3000, "44.1", "128", "MP3", 1, false},
        {"scan.mp3", {2.4, 44100, 2, 128, false}, 2000, "44.1", "128", "MP3", 1, false},
        {"mono.mp3", {1.6, 22050, 1, 32, false}, 1000, "22.0", "32", "MPEG", 0, false},  // 1.6 s
        {"mp3.wav", {2.0, 44100, 2, 128, false}, 2000, "44.1", "128", "MP3", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSineMp3(dir / c.name, c.tone));
        // The encoded file is read back whole and rewritten inside a RIFF WAVE wrapper.
        if (c.inWave) {
            std::ifstream in(dir / c.name, std::ios::binary);
            Bytes mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_TRUE(WriteFile(dir / c.name, WaveFile(0x55, 2, 44100, 0, mp3)));
        }
        CMediaFileStream stream;
        ASSERT_TRUE(stream.Open((dir / c.name).c_str()));
        ASSERT_EQ(lib.canBeOpen(&stream), HMA_OPEN_YES);
        HMA_HANDLE h = lib.open(&stream);
        ASSERT_NE(h, nullptr);
        // Right after open, the duration may still be unknown (-1) or already final. The test then
        // waits until it is known.
        int32_t first = lib.getDuration(h);
        EXPECT_TRUE(first == -1 || first == c.duration) << first;
        EXPECT_TRUE(WaitFor([&] { return lib.getDuration(h) >= 0; }));
        EXPECT_EQ(lib.getDuration(h), c.duration);
        EXPECT_EQ(lib.getState(h), HMA_STATE_STOPPED);
        EXPECT_EQ(lib.getPos(h), 0);
        char text[HMA_ITEM_TEXT_SIZE];
        EXPECT_EQ(lib.getData(h, HMA_DATA_SAMPLERATE, text, sizeof text), 1);
        EXPECT_STREQ(text, c.rate);
        EXPECT_EQ(lib.getData(h, HMA_DATA_BITRATE, text, sizeof text), 1);
        EXPECT_STREQ(text, c.kbps);
        EXPECT_EQ(lib.getData(h, HMA_DATA_TYPE, text, sizeof text), 1);
        EXPECT_STREQ(text, c.type);
        EXPECT_EQ(lib.getData(h, HMA_DATA_TITLE, text, sizeof text), 0);
        EXPECT_EQ(lib.getData(h, HMA_DATA_FORMAT, text, sizeof text), 0);
        int32_t value = -1;
        EXPECT_EQ(lib.getData(h, HMA_DATA_STEREO, &value, 4), 1);
        EXPECT_EQ(value, c.stereo);
        EXPECT_EQ(lib.getData(h, HMA_DATA_VOLUME, &value, 4), 1);
        EXPECT_EQ(value, 77);
        value = 33;
        EXPECT_EQ(lib.setData(h, HMA_DATA_VOLUME, &value, 4), 1);
        // Setting the title is accepted (returns 1) but changes nothing that is read back here,
        // and the volume stays 33.
        EXPECT_EQ(lib.setData(h, HMA_DATA_TITLE, &value, 4), 1);
        value = -1;
        EXPECT_EQ(lib.getData(h, HMA_DATA_VOLUME, &value, 4), 1);
        EXPECT_EQ(value, 33);
        EXPECT_EQ(lib.getStream(h), nullptr);
        lib.setSpectrumArea(h, 10, 20);
        lib.stop(h);
        lib.clear(h);
        // The cleared handle is queried once more and must read 0.
        EXPECT_EQ(lib.getDuration(h), 0) << "a cleared handle is no longer followed";
    }
}

// The duration is whole seconds, truncated: a 4 min 35.9 s item reads 4 min 35 s, never 4:36.
// Headers alone (no Info frame) make the engine count the frames: 1152 samples each at 44.1 kHz.
TEST_F(MpegaudContract, DurationIsTheWholeSecondsTruncated) {
    // Each row is a frame count and the truncated duration expected from it. For example, 10562 ×
    // 1152 / 44100 ≈ 275.91 s, which reads 275000.
    const struct {
        int frames;
        int32_t duration;
    } cases[] = {
        {10532, 275000},  // 275.12 s
        {10562, 275000},  // 275.91 s
        {10566, 276000},  // 276.01 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        const std::string path = dir / (std::to_string(c.frames) + ".mp3");
        // The file holds only identical frame headers repeated back to back, so the engine has to
        // count them.
        ASSERT_TRUE(WriteFile(path, MpegFrames(kMp3Header, c.frames)));
        CMediaFileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        ASSERT_EQ(lib.canBeOpen(&stream), HMA_OPEN_YES);
        HMA_HANDLE h = lib.open(&stream);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(WaitFor([&] { return lib.getDuration(h) >= 0; }));
        EXPECT_EQ(lib.getDuration(h), c.duration);
        lib.clear(h);
    }
}

}  // namespace
