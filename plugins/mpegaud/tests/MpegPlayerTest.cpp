// The player object against a scripted engine: what each export sends and how each notification
// changes the fields the exports answer from.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "common/testing/MpegFixtures.h"
#include "plugins/contract/HmaPlugin.h"
#include "plugins/contract/TextAnswers.h"
#include "plugins/mpegaud/Player.h"

using namespace mpegaud;

namespace {

using Sent = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// Records every command in the test's vector and answers an exit command by posting kNotifyExited
// to its own mailbox unless answerExit is false. SendOpenInput accepts only the path "ok". Free
// only sets the test's flag, which lets the test see whether the player released the engine.
struct FakeEngine : Engine {
    std::vector<Sent>* sent;
    Mailbox mailbox;
    bool* freed;
    bool answerExit = true;
    FakeEngine(std::vector<Sent>* s, bool* f) : sent(s), freed(f) {}
    int32_t Send(int32_t c, int32_t a, int32_t b, int32_t d) override {
        sent->emplace_back(c, a, b, d);
        if (c == kCommandExit && answerExit) mailbox.Post({kNotifyExited, {}});
        return 0;
    }
    int32_t SendOpenInput(const std::string& path) override { return path == "ok" ? 0 : 1; }
    Mailbox& Notifications() override { return mailbox; }
    void Free() override { *freed = true; }
};

// Members are initialised in declaration order. So sent and freed exist before the engine keeps
// pointers to them, and the raw engine pointer exists before the player takes ownership of it
// through the unique_ptr. The test then talks to the engine through that raw pointer.
struct MpegPlayerTest : testing::Test {
    std::vector<Sent> sent;
    bool freed = false;
    FakeEngine* engine = new FakeEngine(&sent, &freed);
    Player player{std::unique_ptr<Engine>(engine)};

    // The first word of the posted payload is always zero and the three given words follow it.
    // Posting changes nothing on the player until Drain is called.
    void Notify(uint32_t message, int32_t w1 = 0, int32_t w2 = 0, int32_t w3 = 0) {
        engine->mailbox.Post({message, {0, w1, w2, w3}});
    }
};

// A fresh player reports an unknown duration (-1), position 0, volume 77 and the stopped state.
TEST_F(MpegPlayerTest, NotificationsKeepTheFieldsTheExportsAnswer) {
    EXPECT_EQ(player.Duration(), -1);
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(player.Volume(), 77);
    EXPECT_EQ(player.State(), HMA_STATE_STOPPED);

    Notify(kNotifyDuration, 183);
    EXPECT_EQ(player.Duration(), -1) << "fields change only when the mailbox is drained";
    player.Drain();
    // The duration arrives in seconds and is kept in milliseconds: 183 becomes 183000.
    EXPECT_EQ(player.Duration(), 183000);

    struct Step {
        uint32_t message;
        int32_t w1, w2, w3;
        // Each row gives a message with its three words, then the position, state and volume
        // expected after draining it. Rows run in order, so any field a row does not change keeps
        // the value from the row before.
        int32_t position, state, volume;
    } steps[] = {
        {kNotifyState, kEnginePlaying, 0, 0, 0, HMA_STATE_PLAYING, 77},
        {kNotifyTimecode, 0, 1, 2, 62000, HMA_STATE_PLAYING, 77},
        {kNotifyTimecode, 1, 2, 3, 3723000, HMA_STATE_PLAYING, 77},
        {kNotifyState, kEnginePaused, 0, 0, 3723000, HMA_STATE_PAUSED, 77},
        {kNotifyVolume, 50, 41, 3, 3723000, HMA_STATE_PAUSED, 42},
        {kNotifyVolume, 50, -1, 3, 3723000, HMA_STATE_PAUSED, 0},
        {kNotifyState, kEngineFailed, 0, 0, 3723000, HMA_STATE_ERROR, 0},
        {kNotifyState, 7, 0, 0, 3723000, HMA_STATE_STOPPED, 0},
        {0x9999, 5, 5, 5, 3723000, HMA_STATE_STOPPED, 0},
        {kNotifyState, kEngineEndOfInput, 0, 0, 183000, HMA_STATE_STOPPED, 0},
    };
    // A timecode is hours, minutes and seconds: 0,1,2 gives 62 s = 62000, and 1,2,3 gives 3600 +
    // 120 + 3 = 3723 s. A volume answer's second word is one below the reported volume: 41 gives
    // 42, and -1 gives 0. An unknown state (7) reads as stopped, and an unknown message (0x9999)
    // leaves every field alone. End of input moves the position to the duration.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.message << std::dec << " " << s.w1);
        Notify(s.message, s.w1, s.w2, s.w3);
        player.Drain();
        EXPECT_EQ(player.Position(), s.position);
        EXPECT_EQ(player.State(), s.state);
        EXPECT_EQ(player.Volume(), s.volume);
    }
}

// Seconds the engine took from a lying header stay inside the millisecond range.
TEST_F(MpegPlayerTest, OutOfRangeSecondsAreHeldInsideTheRange) {
    // INT32_MAX seconds times 1000 would overflow int32_t. Both fields are instead held at the
    // largest whole second that fits, 2147483 s = 2147483000 ms. That includes the timecode, whose
    // hours alone are already too large.
    Notify(kNotifyDuration, INT32_MAX);
    Notify(kNotifyTimecode, INT32_MAX, 59, 59);
    player.Drain();
    EXPECT_EQ(player.Duration(), INT32_MAX / 1000 * 1000);
    EXPECT_EQ(player.Position(), INT32_MAX / 1000 * 1000);
}

// End of input sets the position to the duration, and here the duration is still -1, so the
// position becomes -1.
TEST_F(MpegPlayerTest, EndOfInputBeforeTheDurationIsKnownLeavesPositionUnknown) {
    Notify(kNotifyState, kEngineEndOfInput);
    player.Drain();
    EXPECT_EQ(player.Position(), -1);
    EXPECT_EQ(player.State(), HMA_STATE_STOPPED);
}

// After the end the position equals the duration (10 s). Play sets it back to 0 itself, without
// waiting for a notification.
TEST_F(MpegPlayerTest, PlayAfterTheEndReportsTheBeginningAtOnce) {
    Notify(kNotifyDuration, 10);
    Notify(kNotifyState, kEngineEndOfInput);
    player.Drain();
    ASSERT_EQ(player.Position(), 10000);
    player.Play();
    EXPECT_EQ(player.Position(), 0) << "before the engine has answered";
    // A seek after the end is where it plays from instead.
    player.Drain();
    Notify(kNotifyState, kEngineEndOfInput);
    player.Drain();
    // A SetPos made while stopped at the end replaces the reset to 0, so Play keeps 4000.
    player.SetPos(4000);
    player.Play();
    EXPECT_EQ(player.Position(), 4000);
}

// Play sends two commands: play, then the output volume command with 50, the current volume and 3.
// SetPos sends the target together with the known duration in milliseconds. Stop sets EngineState
// to 0 itself, so the second Stop adds nothing and only three commands are expected.
TEST_F(MpegPlayerTest, CommandsSentByTheExports) {
    player.Stop();
    EXPECT_TRUE(sent.empty()) << "Stop with engine state 0 sends nothing";

    player.Play();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Sent(kCommandPlay, 0, 0, 0));
    EXPECT_EQ(sent[1], Sent(kCommandOutputVolume, 50, 77, 3));

    Notify(kNotifyDuration, 10);
    Notify(kNotifyState, kEnginePlaying);
    player.Drain();
    sent.clear();
    player.SetPos(4500);
    EXPECT_EQ(player.Position(), 4500) << "kept at once";
    player.Pause();
    player.Stop();
    EXPECT_EQ(player.EngineState(), 0);
    player.Stop();
    std::vector<Sent> want = {{kCommandSeek, 4500, 10000, 0}, {kCommandPause, 0, 0, 0},
                              {kCommandStop, 0, 0, 0}};
    EXPECT_EQ(sent, want);
}

// Volumes are clamped to 0..100 and each accepted one is sent at once. A size other than 4 is
// refused, returning 0 and sending nothing. Other codes, including TITLE, 0 and 99, return 1 but
// neither change nor send the volume. The kept column carries over from earlier rows, which is why
// the refused 60 still reads 0.
TEST_F(MpegPlayerTest, VolumeIsClampedSentAndKept) {
    struct Case {
        int32_t code, value, size, result, kept;
        bool sends;
    } cases[] = {
        {HMA_DATA_VOLUME, 30, 4, 1, 30, true},  {HMA_DATA_VOLUME, 150, 4, 1, 100, true},
        {HMA_DATA_VOLUME, -5, 4, 1, 0, true},   {HMA_DATA_VOLUME, 60, 2, 0, 0, false},
        {HMA_DATA_TITLE, 20, 4, 1, 0, false},   {0, 20, 4, 1, 0, false},
        {99, 20, 4, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.value);
        sent.clear();
        int32_t v = c.value;
        EXPECT_EQ(player.SetData(c.code, &v, c.size), c.result);
        EXPECT_EQ(player.Volume(), c.kept);
        EXPECT_EQ(sent.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(sent[0], Sent(kCommandOutputVolume, 50, c.kept, 3));
        }
    }
    EXPECT_EQ(player.SetData(HMA_DATA_VOLUME, nullptr, 4), 0);
}

// The engine answers each volume command late, on its own thread. An answer to an earlier command
// drained after the host set a new volume must neither be reported as the volume nor be sent back
// to the engine by the next Play, or the volume the host set would be lost.
TEST_F(MpegPlayerTest, LateVolumeAnswersDoNotUndoTheVolumeSet) {
    // Three volume commands go out in this test: 77 from this Play, 40 from SetData, and 40 again
    // from the second Play. Three answers are drained before the fourth notification. Only that
    // fourth one, 9, is taken as a volume and read as 10.
    player.Play();  // sends the default 77
    int32_t v = 40;
    ASSERT_EQ(player.SetData(HMA_DATA_VOLUME, &v, 4), 1);
    Notify(kNotifyVolume, 50, 76, 3);  // the answer to 77
    player.Drain();
    int32_t read = 0;
    ASSERT_EQ(player.GetData(HMA_DATA_VOLUME, &read, 4), 1);
    EXPECT_EQ(read, 40);
    sent.clear();
    player.Play();
    EXPECT_EQ(sent.back(), Sent(kCommandOutputVolume, 50, 40, 3));
    Notify(kNotifyVolume, 50, 39, 3);
    Notify(kNotifyVolume, 50, 39, 3);
    player.Drain();
    EXPECT_EQ(player.Volume(), 40);
    // Every command answered: a volume the engine reports by itself is taken again.
    Notify(kNotifyVolume, 50, 9, 3);
    player.Drain();
    EXPECT_EQ(player.Volume(), 10);
}

// Shutdown sends Stop and then Exit, and takes the notifications that were queued before it. The
// timecode of 9 s is kept as 9000, but the volume of 10 is not taken.
TEST_F(MpegPlayerTest, ShutdownStopsEndsTheThreadAndIgnoresVolumeOnTheWay) {
    Notify(kNotifyState, kEnginePlaying);
    player.Drain();
    Notify(kNotifyTimecode, 0, 0, 9);
    Notify(kNotifyVolume, 50, 10, 3);
    player.Shutdown();
    std::vector<Sent> want = {{kCommandStop, 0, 0, 0}, {kCommandExit, 0, 0, 0}};
    EXPECT_EQ(sent, want);
    EXPECT_TRUE(freed);
    EXPECT_EQ(player.Position(), 9000);
    EXPECT_EQ(player.Volume(), 77);
    player.Shutdown();
    EXPECT_EQ(sent.size(), 2u) << "a second shutdown sends nothing";
}

// One case per first frame header: the texts expected for sample rate, bitrate and type, and the
// stereo flag.
struct DataCase {
    uint32_t header;
    const char* rate;
    const char* kbps;
    const char* type;
    int32_t stereo;
};

// Each TakeHeader replaces the last one. In these cases only MPEG-1 Layer III reads MP3, Layer II
// reads MP2, and other layers or MPEG-2 read MPEG. Joint stereo and dual channel both report
// stereo as 1.
TEST_F(MpegPlayerTest, AnswersFromTheFirstFrameHeader) {
    const DataCase cases[] = {
        {zanto::testkit::kMp3Header, "44.1", "128", "MP3", 1},  // MPEG-1 Layer III joint stereo
        {zanto::testkit::kMpeg2Header, "22.0", "64", "MPEG", 0},  // MPEG-2 Layer III mono
        {0xFFFDA400, "48", "192", "MP2", 1},             // MPEG-1 Layer II, 48 kHz
        {0xFFFF90C0, "44.1", "288", "MPEG", 0},          // MPEG-1 Layer I mono
        {0xFFFB9880, "32", "128", "MP3", 1},             // MPEG-1 Layer III 32 kHz dual channel
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.header);
        player.TakeHeader(c.header);
        char text[64];
        ASSERT_EQ(player.GetData(HMA_DATA_SAMPLERATE, text, sizeof text), 1);
        EXPECT_STREQ(text, c.rate);
        ASSERT_EQ(player.GetData(HMA_DATA_BITRATE, text, sizeof text), 1);
        EXPECT_STREQ(text, c.kbps);
        ASSERT_EQ(player.GetData(HMA_DATA_TYPE, text, sizeof text), 1);
        EXPECT_STREQ(text, c.type);
        int32_t stereo = -1;
        ASSERT_EQ(player.GetData(HMA_DATA_STEREO, &stereo, 4), 1);
        EXPECT_EQ(stereo, c.stereo);
    }
}

// fits is the text length plus one. One byte less returns 0 and leaves the buffer untouched, and a
// null buffer is refused whatever its size. "MP3" needs only four bytes but is refused at four.
TEST_F(MpegPlayerTest, TextAnswersNeedRoomForTheNul) {
    player.TakeHeader(zanto::testkit::kMp3Header);
    struct Case {
        int32_t code;
        const char* text;
        int32_t fits;  // smallest size that is answered
    } cases[] = {
        {HMA_DATA_SAMPLERATE, "44.1", 5},
        {HMA_DATA_BITRATE, "128", 4},
        {HMA_DATA_TYPE, "MP3", 5},  // the type always needs five bytes
        {HMA_DATA_FILTER, kFilterText, int32_t(std::strlen(kFilterText)) + 1},
        {HMA_DATA_NAME, kNameText, int32_t(std::strlen(kNameText)) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(player.GetData(c.code, buffer, c.fits - 1), 0);
        EXPECT_EQ(buffer[0], 'x') << "nothing written when it does not fit";
        EXPECT_EQ(player.GetData(c.code, buffer, c.fits), 1);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(player.GetData(c.code, nullptr, 64), 0);
    }
    // FORMAT, TITLE and codes outside the known set are not answered, and the buffer is left as it
    // was.
    for (int32_t code : std::initializer_list<int32_t>{0, HMA_DATA_FORMAT, HMA_DATA_TITLE, 10, -1, 1000}) {
        char buffer[64] = "untouched";
        EXPECT_EQ(player.GetData(code, buffer, sizeof buffer), 0) << code;
        EXPECT_STREQ(buffer, "untouched");
    }
    // Volume is answered as a four-byte integer, so three bytes are refused.
    int32_t v = 0;
    EXPECT_EQ(player.GetData(HMA_DATA_VOLUME, &v, 3), 0);
    EXPECT_EQ(player.GetData(HMA_DATA_VOLUME, &v, 4), 1);
    EXPECT_EQ(v, 77);
}

// Multiples of 1000 print as whole kilohertz, and 0 counts as one, giving "0". Every other rate
// prints one decimal: 22050 reads 22.0 rather than 22.1, and 1 reads 0.0.
TEST(MpegSampleRateTextTest, WholeKilohertzOrOneDecimal) {
    struct Case {
        uint32_t hz;
        const char* text;
    } cases[] = {{44100, "44.1"}, {22050, "22.0"}, {48000, "48"}, {11025, "11.0"},
                 {8000, "8"},     {1, "0.0"},      {0, "0"},      {32000, "32"}};
    for (const Case& c : cases) EXPECT_EQ(hma::SampleRateText(c.hz), c.text) << c.hz;
}

}  // namespace
