/*
 * Tests the settings store, found through ZANTO_SETTINGS, which the fixture points at settings.reg
 * in a fresh temporary folder before each test. The settings:: readers and writers are checked for
 * defaults, round trips, and what they give on mistyped, oversized or corrupt stored values. Raw
 * file text is written and read back to show that lines which do not parse survive rewrites. Other
 * tests drive the lower layer directly: two processes writing at once, a SettingsFile on a
 * FakeClock waiting for a lock held through flock, and a SettingsDocument serialised and parsed
 * back.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/Clock.h"
#include "common/Settings.h"
#include "common/SettingsFile.h"
#include "common/testing/TempDir.h"

using namespace zanto;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_ / "settings.reg";
        // Each test works on its own file; the variable is not restored afterwards.
        setenv("ZANTO_SETTINGS", path_.c_str(), 1);
    }
    void WriteRaw(const std::string& text) { std::ofstream(path_) << text; }
    std::string ReadRaw() {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testkit::TempDir dir_;
    std::string path_;
};

TEST_F(SettingsTest, NothingStoredGivesTheDefaults) {
    EXPECT_EQ(settings::ReadPort(), -1);
    EXPECT_FALSE(settings::ReadQuick());
    EXPECT_TRUE(settings::ReadM3u());
    EXPECT_TRUE(settings::ReadWarning());
    EXPECT_EQ(settings::ReadVolume(), 50);
    EXPECT_EQ(settings::ReadProxy(), "");
    EXPECT_EQ(settings::ReadSfmt(), "");
    EXPECT_EQ(settings::ReadLodir(), "");
}

TEST_F(SettingsTest, EveryValueRoundTripsAndKeepsTheOthers) {
    ASSERT_TRUE(settings::WritePort(0x10378));
    ASSERT_TRUE(settings::WriteQuick(true));
    ASSERT_TRUE(settings::WriteM3u(false));
    ASSERT_TRUE(settings::WriteWarning(false));
    ASSERT_TRUE(settings::WriteVolume(77));
    ASSERT_TRUE(settings::WriteProxy("proxy.example:8080"));
    ASSERT_TRUE(settings::WriteSfmt("MPEG audio (*.mp3)|*.mp3|"));
    ASSERT_TRUE(settings::WriteLodir("/home/u/Müsik \"best\"\\new\nline"));
    EXPECT_EQ(settings::ReadPort(), 0x10378);
    EXPECT_TRUE(settings::ReadQuick());
    EXPECT_FALSE(settings::ReadM3u());
    EXPECT_FALSE(settings::ReadWarning());
    EXPECT_EQ(settings::ReadVolume(), 77);
    EXPECT_EQ(settings::ReadProxy(), "proxy.example:8080");
    EXPECT_EQ(settings::ReadSfmt(), "MPEG audio (*.mp3)|*.mp3|");
    EXPECT_EQ(settings::ReadLodir(), "/home/u/Müsik \"best\"\\new\nline");
    // Human-readable, under the program's key.
    EXPECT_NE(ReadRaw().find("[Software\\Corvane\\Zanto\\Kp50]"), std::string::npos);
    // 77 is 0x4d, stored as an eight-digit hex dword.
    EXPECT_NE(ReadRaw().find("\"volume\"=dword:0000004d"), std::string::npos);
}

TEST_F(SettingsTest, EmptyTextIsStoredAndNotTheDefault) {
    ASSERT_TRUE(WriteTextSetting(kSettingsKey, "x", ""));
    EXPECT_EQ(ReadTextSetting(kSettingsKey, "x", 16, "default"), "");
    EXPECT_EQ(ReadTextSetting(kSettingsKey, "missing", 16, "default"), "default");
}

TEST_F(SettingsTest, ValueOfTheOtherTypeReadsAsRawBytes) {
    // Text "50" is the bytes 35 30 00: read as a number, little-endian.
    ASSERT_TRUE(WriteTextSetting(kSettingsKey, "volume", "50"));
    // 35 30 00 read little-endian gives 0x35 + 0x30 x 256 = 0x3035.
    EXPECT_EQ(settings::ReadVolume(), 0x3035);
    // More than four bytes cannot be read into a number: the default.
    ASSERT_TRUE(WriteTextSetting(kSettingsKey, "volume", "12345"));
    // "12345" plus its NUL is six bytes.
    EXPECT_EQ(settings::ReadVolume(), 50);
    // A number read as text gives its bytes up to the first NUL.
    ASSERT_TRUE(WriteNumberSetting(kSettingsKey, "proxy", 0x00434241));
    // 0x00434241 is stored as 41 42 43 00, which reads as "ABC".
    EXPECT_EQ(settings::ReadProxy(), "ABC");
}

TEST_F(SettingsTest, TextLongerThanTheReadBufferReadsAsTheDefault) {
    // 255 characters read back whole, while 256 read as the empty default: a value over the limit
    // is replaced by the default, not cut short.
    std::string fits(255, 'p'), tooLong(256, 'p');
    ASSERT_TRUE(settings::WriteProxy(fits));
    EXPECT_EQ(settings::ReadProxy(), fits);
    ASSERT_TRUE(settings::WriteProxy(tooLong));
    EXPECT_EQ(settings::ReadProxy(), "");
}

TEST_F(SettingsTest, CorruptFileReadsAsDefaultsAndItsLinesSurviveAWrite) {
    const std::string junk = "garbage \x01\xff line\n[Software\\Corvane\\Zanto\\Kp50]\n"
                             "\"volume\"=dword:zz\n\"port\"=dword:00000378\n\"half\"=\"open\n";
    WriteRaw(junk);
    // dword:zz does not parse, so volume falls back to 50, yet the port line after it still reads
    // 0x378: one bad line does not end the section.
    EXPECT_EQ(settings::ReadVolume(), 50);
    EXPECT_EQ(settings::ReadPort(), 0x378);
    ASSERT_TRUE(settings::WriteVolume(10));
    EXPECT_EQ(settings::ReadVolume(), 10);
    // The write keeps the lines it could not parse byte for byte, control and 0xFF bytes included.
    std::string after = ReadRaw();
    EXPECT_NE(after.find("garbage \x01\xff line"), std::string::npos);
    EXPECT_NE(after.find("\"half\"=\"open"), std::string::npos);
}

TEST_F(SettingsTest, LinesThatDoNotParseKeepEveryByteThroughRepeatedWrites) {
    WriteRaw("junk\r\r\n\r\n[Software\\Corvane\\Zanto\\Kp50]\r\n\"half\"=\"open\r\n");
    for (int volume : {10, 20, 30}) ASSERT_TRUE(settings::WriteVolume(volume));
    EXPECT_EQ(settings::ReadVolume(), 30);
    const std::string after = ReadRaw();
    // After three rewrites the first nine bytes are unchanged, bare CR included, so no pass
    // normalises or adds anything.
    EXPECT_EQ(after.substr(0, 9), "junk\r\r\n\r\n");
    EXPECT_NE(after.find("\"half\"=\"open\r\n"), std::string::npos);
}

TEST_F(SettingsTest, ValuesUnderAnEmptyHeaderStayOutOfTheSectionBefore) {
    WriteRaw("[Software\\Corvane\\Zanto\\Kp50]\n\"volume\"=dword:0000000a\n[]\n"
             "\"volume\"=dword:00000014\n[ ]\n\"port\"=dword:00000378\n");
    // Volume comes from the first section (10), not from the 0x14 under "[]", and the port under
    // "[ ]" counts nowhere, giving -1.
    EXPECT_EQ(settings::ReadVolume(), 10);
    EXPECT_EQ(settings::ReadPort(), -1);
    // Storing another value rewrites the file; the lines under the empty headers still count
    // nowhere.
    ASSERT_TRUE(settings::WriteProxy("server:8080"));
    EXPECT_EQ(settings::ReadVolume(), 10);
    EXPECT_EQ(settings::ReadPort(), -1);
    EXPECT_EQ(settings::ReadProxy(), "server:8080");
}

TEST_F(SettingsTest, UnwritableFolderMakesWritesFailAndReadsGiveDefaults) {
    if (geteuid() == 0) {
        // Root writes anywhere; a path below a regular file cannot be created by anyone.
        WriteRaw("x");
        setenv("ZANTO_SETTINGS", (path_ + "/below/settings.reg").c_str(), 1);
    } else {
        chmod(dir_.Path().c_str(), 0500);
    }
    EXPECT_FALSE(settings::WriteVolume(10));
    EXPECT_EQ(settings::ReadVolume(), 50);
    // Gives write permission back so the temporary folder can be cleaned up.
    chmod(dir_.Path().c_str(), 0700);
}

TEST_F(SettingsTest, ConcurrentWritersFromTwoProcessesLoseNothing) {
    // 40 values from each process, 80 in all, each under its own name.
    constexpr int kEach = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < kEach; ++i)
            WriteNumberSetting(kSettingsKey, "child" + std::to_string(i), i);
        // _exit keeps the child from running the rest of the test program and the fixture's
        // destructors.
        _exit(0);
    }
    // The parent writes at the same time. A write that loses the other process's value would show
    // up below as the default 999.
    for (int i = 0; i < kEach; ++i) WriteNumberSetting(kSettingsKey, "parent" + std::to_string(i), i);
    int status = 0;
    waitpid(child, &status, 0);
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(ReadNumberSetting(kSettingsKey, "child" + std::to_string(i), 999), uint32_t(i));
        EXPECT_EQ(ReadNumberSetting(kSettingsKey, "parent" + std::to_string(i), 999), uint32_t(i));
    }
}

// Another program keeps the settings lock: a write waits two seconds at most (on the injected
// clock), goes on without storing and says so once; later writes do not wait again, and once the
// lock is free they store again.
TEST_F(SettingsTest, AHeldLockDelaysWritesTwoSecondsAtMostAndIsSaidOnce) {
    // Takes the exclusive flock on the lock file next to the settings file, as another program
    // would.
    const int holder = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The store waits on this clock; TotalSlept gives the sum of the waits asked of it.
    FakeClock clock;
    SettingsFile file(path_, clock);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Store("K", "a", SettingsValue::Number(1)));
    const auto waited = clock.TotalSlept();
    EXPECT_FALSE(file.Store("K", "b", SettingsValue::Number(2)));
    const std::string said = testing::internal::GetCapturedStderr();
    // The first write must wait at least kLockWait and less than 100 ms beyond it.
    EXPECT_GE(waited, SettingsFile::kLockWait);
    EXPECT_LT(waited, SettingsFile::kLockWait + std::chrono::milliseconds(100));
    // The second failing write adds no wait, and the captured stderr holds exactly one line.
    EXPECT_EQ(clock.TotalSlept(), waited) << "the second write waited again";
    EXPECT_EQ(said, "zanto: settings not stored: " + path_ + ".lock is held by another program\n");

    ::close(holder);
    // Once the lock is released the store works again; "a" was never stored because its write
    // failed.
    EXPECT_TRUE(file.Store("K", "c", SettingsValue::Number(3)));
    EXPECT_FALSE(file.Load().Get("K", "a"));
    EXPECT_TRUE(file.Load().Get("K", "c"));
}

// The round trip covers control bytes in text, a binary value holding a NUL and 255, and a key
// containing a backslash; Get returns an optional, so a name never set comes back empty.
TEST(SettingsDocumentTest, SerializedFormParsesBackToTheSameValues) {
    SettingsDocument doc;
    doc.Set("K", "n", SettingsValue::Number(0xdeadbeef));
    doc.Set("K", "t", SettingsValue::Text("a\tb\x01"));
    SettingsValue bin;
    bin.bytes = {1, 2, 0, 255};
    doc.Set("Other\\Key", "b", bin);
    auto again = SettingsDocument::Parse(doc.Serialize());
    EXPECT_EQ(again.Get("K", "n")->bytes, SettingsValue::Number(0xdeadbeef).bytes);
    EXPECT_EQ(again.Get("K", "t")->bytes, SettingsValue::Text("a\tb\x01").bytes);
    EXPECT_EQ(again.Get("Other\\Key", "b")->bytes, bin.bytes);
    EXPECT_FALSE(again.Get("K", "b").has_value());
}

}  // namespace
