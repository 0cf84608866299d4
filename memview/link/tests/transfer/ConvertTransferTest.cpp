// Music that is not MPEG audio on its way to the player: added under its MP3 name with the size it
// will roughly have, converted while it is written, and nothing half-stored when the conversion is
// cancelled, the memory fills or the source cannot be decoded.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "common/MpegHeader.h"
#include "common/Paths.h"
#include "common/testing/MusicFixtures.h"
#include "memview/link/directory/EntryText.h"
#include "memview/link/transfer/Converter.h"
#include "memview/link/transfer/Additions.h"
#include "memview/link/transfer/TransferBatches.h"
#include "memview/link/transfer/TransferEngine.h"
#include "memview/link/tests/transfer/TransferTestKit.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

const MusicFormat& Flac() { return MusicFormats()[0]; }

// Answers every question as told and keeps what the batch showed.
struct RecordingUi : TransferUi {
    bool answer = true;
    std::vector<std::string> files, questions, errors;
    std::function<void()> onProgress;
    void ShowFile(const std::string& name, const std::string& count) override {
        files.push_back(name + " " + count);
    }
    bool Ask(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void PostProgress(int) override {
        if (onProgress) onProgress();
    }
};

class ConvertTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveEncoder("flac")) GTEST_SKIP() << "ffmpeg cannot make FLAC files";
        ASSERT_TRUE(dev().InitializeQuick()) << DeviceErrorName(dev().LastError());
        ASSERT_TRUE(dev().Refresh());
        freeAtStart = dev().Image().FreeCount();
    }
    MemoryDevice& dev() { return *rig.device; }

    std::string Song(const std::string& name, double seconds = 2.0) {
        Music music;
        music.seconds = seconds;
        const std::string path = rig.dir() / name;
        EXPECT_TRUE(MakeMusic(path, Flac(), music));
        return path;
    }
    // Adds the paths as the window and kp50 do; false when a device error stopped it.
    bool AddAll(const std::vector<std::string>& paths, convert::ConvertOptions options = {}) {
        Additions add(dev(), sources, ui);
        add.conversion = options;
        add.onSkipped = [&](const std::string& item, const std::string& why) {
            skipped.push_back(FileNameOf(item) + ": " + why);
        };
        for (const auto& p : paths) add.localPaths.push_back(p);
        return add.Process();
    }
    DeviceError RunBatch() {
        DownloadBatch batch(dev(), engine, sources.Texts(), ui);
        return batch.Run();
    }
    std::vector<std::string> PlayerNames() {
        std::vector<std::string> names;
        for (const Listed& l : ListPlayer(rig, false)) names.push_back(l.name);
        return names;
    }
    void ExpectNothingHalfStored() {
        std::string why;
        auto fresh = rig.NewDevice();
        ASSERT_TRUE(fresh->Refresh()) << "the directory stays readable";
        EXPECT_TRUE(DirectoryIsConsistent(fresh->Image(), &why)) << why;
        for (int i = 0; i < fresh->PlayCount(); ++i)
            EXPECT_EQ(fresh->Entry(i)->state, 0) << fresh->Entry(i)->name;
    }

    DeviceRig rig;
    TransferEngine engine{*rig.device};
    SourceList sources;
    RecordingUi ui;
    std::vector<std::string> skipped;
    uint16_t freeAtStart = 0;
};

TEST_F(ConvertTransferTest, WaitsUnderItsMp3NameWithTheEstimatedSizeAndIsStoredConverted) {
    const std::string flac = Song("First Song.flac", 3.0);
    ASSERT_TRUE(AddAll({flac}));
    ASSERT_EQ(dev().PlayCount(), 1);
    const FileEntry waiting = *dev().Entry(0);
    EXPECT_EQ(waiting.name, "First Song.mp3");
    EXPECT_EQ(waiting.state, 2);
    EXPECT_TRUE(IsToBeConverted(waiting)) << "no frame header until it is converted";
    EXPECT_EQ(waiting.size, convert::EstimatedBytes(3.0, {}));

    EXPECT_EQ(RunBatch(), DeviceError::None);
    EXPECT_EQ(ui.files, std::vector<std::string>{"First Song.mp3 (1/1) converting"});
    const std::vector<Listed> stored = ListPlayer(rig);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "First Song.mp3");
    EXPECT_EQ(stored[0].entry.size, stored[0].data.size());
    EXPECT_TRUE(mpeg::IsValidHeader(stored[0].entry.header));
    EXPECT_EQ(mpeg::Layer(stored[0].entry.header), 3);
    // It starts with the tag, then the frames.
    ASSERT_GT(stored[0].data.size(), 10u);
    EXPECT_EQ(std::string(stored[0].data.begin(), stored[0].data.begin() + 3), "ID3");
    ExpectNothingHalfStored();
}

// The converter's libraries as this process maps them.
bool ConverterMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(kConverterModuleName) != std::string::npos ||
            line.find("/libavcodec.so") != std::string::npos ||
            line.find("/libavformat.so") != std::string::npos)
            return true;
    return false;
}

TEST_F(ConvertTransferTest, TheConverterIsOpenedByTheFirstFileToConvertOnly) {
    if (ConverterMapped()) GTEST_SKIP() << "an earlier test of this process opened it";
    const std::string mp3 = rig.dir() / "plain.mp3";
    ASSERT_TRUE(WriteFile(mp3, Mp3Bytes(50000, 1)));
    ASSERT_TRUE(AddAll({mp3}));
    EXPECT_EQ(RunBatch(), DeviceError::None);
    EXPECT_EQ(PlayerNames(), std::vector<std::string>{"plain.mp3"});
    EXPECT_FALSE(ConverterMapped()) << "storing MPEG audio needs no converter";

    ASSERT_TRUE(AddAll({Song("a.flac")}));
    EXPECT_TRUE(ConverterMapped());
    EXPECT_EQ(RunBatch(), DeviceError::None);
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"plain.mp3", "a.mp3"}));
}

TEST_F(ConvertTransferTest, ConversionOffSkipsMusicThatIsNotMpegAudio) {
    convert::ConvertOptions off;
    off.enabled = false;
    ASSERT_TRUE(AddAll({Song("a.flac")}, off));
    EXPECT_EQ(dev().PlayCount(), 0);
    EXPECT_EQ(skipped, std::vector<std::string>{"a.flac: not MPEG audio"});

    // The settings file's choice holds when nothing else is said.
    skipped.clear();
    ASSERT_TRUE(convert::WriteConvertSettings(off));
    Additions add(dev(), sources, ui);
    add.onSkipped = [&](const std::string& item, const std::string& why) {
        skipped.push_back(FileNameOf(item) + ": " + why);
    };
    add.localPaths.push_back(Song("b.flac"));
    ASSERT_TRUE(add.Process());
    EXPECT_EQ(dev().PlayCount(), 0);
    EXPECT_EQ(skipped, std::vector<std::string>{"b.flac: not MPEG audio"});
}

TEST_F(ConvertTransferTest, UndecodableSourceIsReportedByNameAndTheBatchGoesOn) {
    const std::string bad = Song("b.flac");
    std::fstream f(bad, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(std::ifstream(bad, std::ios::ate | std::ios::binary).tellg() / 3));
    for (int i = 0; i < 4000; ++i) f.put(char(i * 7));
    f.close();
    ASSERT_TRUE(AddAll({Song("a.flac"), bad, Song("c.flac")}));
    ASSERT_EQ(dev().PlayCount(), 3);

    ui.answer = true;  // "Continue?"
    EXPECT_EQ(RunBatch(), DeviceError::None);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("b.flac(renamed to b.mp3)"), std::string::npos)
        << ui.questions[0];
    EXPECT_EQ(PlayerNames(), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    ExpectNothingHalfStored();
}

TEST_F(ConvertTransferTest, CancelStopsTheEncoderAndLeavesNothingHalfWritten) {
    ASSERT_TRUE(AddAll({Song("long.flac", 30.0)}));
    std::atomic<int> chunks{0};
    ui.onProgress = [&] {
        if (++chunks == 2) engine.Cancel();
    };
    EXPECT_EQ(RunBatch(), DeviceError::Cancelled);
    EXPECT_GE(chunks.load(), 2);
    EXPECT_TRUE(PlayerNames().empty());
    ExpectNothingHalfStored();
    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh());
    EXPECT_EQ(fresh->Image().FreeCount(), freeAtStart);
}

TEST_F(ConvertTransferTest, MemoryFillingDuringAConversionStoresNothingOfIt) {
    // Added with the estimate of the smallest rate, written at the largest: the MP3 outgrows the
    // blocks it was given, and something else has taken all the others.
    convert::ConvertOptions small, large;
    small.bitrate = 9;
    large.bitrate = 320;
    ASSERT_TRUE(AddAll({Song("a.flac", 20.0)}, small));
    ASSERT_EQ(dev().PlayCount(), 1);
    DirectoryImage& image = dev().Image();
    for (uint32_t b = 1; b < image.BoundedTotal(); ++b)
        if (image.Usage(uint16_t(b)) == kBlockFree) image.MarkUsed(uint16_t(b));
    engine.SetConversion(large);
    EXPECT_EQ(RunBatch(), DeviceError::NoSpace);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("Not enough flash memory"), std::string::npos) << ui.errors[0];
    EXPECT_TRUE(PlayerNames().empty());
    ExpectNothingHalfStored();
}

}  // namespace
