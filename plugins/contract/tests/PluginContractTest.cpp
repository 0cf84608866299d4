// The contract every shipped plug-in keeps, whatever it plays: its exports, what it does with null
// and stale handles, how it fills the buffers it is given and how it hands out its error text. Each
// check runs on every plug-in the build ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/stream/MediaFileStream.h"
#include "common/testing/FailingStream.h"
#include "common/testing/HmaLibrary.h"
#include "common/testing/ScopedVariable.h"
#include "common/testing/TempDir.h"

using namespace zanto::testkit;

namespace {

struct ShippedPlugin {
    const char* name;
    const char* path;
    friend void PrintTo(const ShippedPlugin& p, std::ostream* os) { *os << p.name; }
};

// Written by the build from the list of shipped plug-ins.
constexpr ShippedPlugin kShippedPlugins[] = {
#include "ShippedPlugins.inc"
};

// GetData codes a host may ask without a handle; 5 is answered so only by some plug-ins.
constexpr int32_t kCodesWithoutHandle[] = {HMA_DATA_FILTER, HMA_DATA_NAME};
// Codes outside the contract, around it.
constexpr int32_t kFirstCode = -1;
constexpr int32_t kLastCode = 11;

// One GetData call's result and what it left in a 256-byte buffer.
struct Answer {
    int32_t result;
    std::string text;
    bool operator==(const Answer&) const = default;
    friend void PrintTo(const Answer& a, std::ostream* os) { *os << a.result << " \"" << a.text << '"'; }
};

struct PluginContract : ::testing::TestWithParam<ShippedPlugin> {
    HmaLibrary lib{GetParam().path};
    TempDir dir;

    void SetUp() override { ASSERT_TRUE(lib.Complete()) << dlerror(); }

    Answer Ask(HMA_HANDLE handle, int32_t code) {
        char buffer[HMA_PROBE_TEXT_SIZE];
        std::memset(buffer, 0, sizeof buffer);
        std::strcpy(buffer, "untouched");
        const int32_t result = lib.getData(handle, code, buffer, sizeof buffer);
        return {result, std::string(buffer)};
    }

    // A file that no plug-in takes.
    std::string OtherFile() {
        const std::string path = dir / "notes.txt";
        std::ofstream(path) << std::string(4000, 'n');
        return path;
    }

    int32_t CanBeOpenFile(const std::string& path) {
        CMediaFileStream stream;
        if (!stream.Open(path.c_str())) return -1;
        return lib.canBeOpen(&stream);
    }

    // Makes the library record its text for a missing sound output.
    void FailForWantOfOutput() {
        ScopedVariable driver("SDL_AUDIODRIVER", "no-such-driver");
        ASSERT_EQ(CanBeOpenFile(OtherFile()), HMA_OPEN_ERROR);
    }

    // Every export given handle: nothing happens, the answers are those of a null handle.
    void ExpectTreatedAsNull(HMA_HANDLE handle) {
        lib.play(handle);
        lib.pause(handle);
        lib.stop(handle);
        lib.setPos(handle, 1000);
        lib.setSpectrumArea(handle, 1, 2);
        EXPECT_EQ(lib.getDuration(handle), 0);
        EXPECT_EQ(lib.getState(handle), 0);
        EXPECT_EQ(lib.getPos(handle), 0);
        EXPECT_EQ(lib.getStream(handle), nullptr);
        int32_t volume = 50;
        EXPECT_EQ(lib.setData(handle, HMA_DATA_VOLUME, &volume, sizeof volume), 0);
        EXPECT_EQ(lib.setData(handle, HMA_DATA_TITLE, &volume, sizeof volume), 0);
        EXPECT_EQ(volume, 50);
        for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
            SCOPED_TRACE(code);
            EXPECT_EQ(Ask(handle, code), Ask(nullptr, code));
        }
        lib.clear(handle);
    }
};

TEST_P(PluginContract, ExportsTheFifteenFunctionsAndNothingElse) {
    FILE* nm = popen(("nm -D --defined-only '" + std::string(GetParam().path) + "'").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, nm)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        auto space = s.rfind(' ');
        if (space != std::string::npos) names.insert(s.substr(space + 1));
    }
    ASSERT_EQ(pclose(nm), 0);
    std::set<std::string> want(std::begin(hma::kExportNames), std::end(hma::kExportNames));
    EXPECT_EQ(names, want);
}

// Defined before any check that records a text, so that it also holds when every check runs in
// one process (a plug-in that stays mapped keeps its text across loads).
TEST_P(PluginContract, NullHandleDoesNothingAndAnswersZero) {
    EXPECT_EQ(lib.open(nullptr), nullptr);
    lib.clear(nullptr);
    ExpectTreatedAsNull(nullptr);
    // Codes 8 and 9 need no handle; every other code but 5 is refused without one.
    for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
        SCOPED_TRACE(code);
        const Answer answer = Ask(nullptr, code);
        if (std::ranges::count(kCodesWithoutHandle, code)) {
            EXPECT_EQ(answer.result, 1);
            EXPECT_FALSE(answer.text.empty());
            EXPECT_NE(answer.text, "untouched");
        } else if (code != HMA_DATA_TYPE) {
            EXPECT_EQ(answer, (Answer{0, "untouched"}));
        }
    }
    // Nothing recorded yet: no text, either as an empty one with its NUL or as nothing at all.
    char text[8] = "xxxxxxx";
    const int32_t written = lib.getLastErrorString(nullptr, text, sizeof text);
    if (written == 1) {
        EXPECT_STREQ(text, "");
    } else {
        EXPECT_EQ(written, 0);
        EXPECT_STREQ(text, "xxxxxxx");
    }
}

TEST_P(PluginContract, AFileOfAnotherKindOrAFailingStreamIsRefusedWithoutAText) {
    const std::string before = lib.LastError();
    EXPECT_EQ(CanBeOpenFile(OtherFile()), HMA_OPEN_NO);
    FailingStream failing;
    EXPECT_EQ(lib.canBeOpen(&failing), HMA_OPEN_NO);
    EXPECT_EQ(lib.open(&failing), nullptr);
    EXPECT_EQ(lib.LastError(), before) << "recognition failures record no text";
}

TEST_P(PluginContract, AStaleHandleIsTreatedAsNull) {
    // Memory that is not a player object: followed, it would be read or written.
    std::vector<unsigned char> bogus(4096, 0);
    ExpectTreatedAsNull(bogus.data());
    EXPECT_TRUE(std::ranges::all_of(bogus, [](unsigned char b) { return b == 0; }));
    // An address that is not even mapped.
    ExpectTreatedAsNull(reinterpret_cast<HMA_HANDLE>(0x1234));
}

TEST_P(PluginContract, TextAnswersNeedRoomForTheNulAndABuffer) {
    for (int32_t code : {int32_t(HMA_DATA_FILTER), int32_t(HMA_DATA_NAME), int32_t(HMA_DATA_TYPE)}) {
        SCOPED_TRACE(code);
        const Answer full = Ask(nullptr, code);
        if (full.result == 0) continue;  // code 5 without a handle, where not answered
        const auto size = static_cast<int32_t>(full.text.size() + 1);
        std::string buffer(static_cast<size_t>(size) + 8, 'x');
        EXPECT_EQ(lib.getData(nullptr, code, buffer.data(), size - 1), 0) << "one byte short";
        EXPECT_EQ(buffer, std::string(buffer.size(), 'x')) << "nothing written";
        EXPECT_EQ(lib.getData(nullptr, code, buffer.data(), 0), 0);
        EXPECT_EQ(lib.getData(nullptr, code, buffer.data(), -1), 0);
        EXPECT_EQ(buffer, std::string(buffer.size(), 'x'));
        EXPECT_EQ(lib.getData(nullptr, code, nullptr, HMA_PROBE_TEXT_SIZE), 0);
        EXPECT_EQ(lib.getData(nullptr, code, buffer.data(), size), 1) << "just enough";
        EXPECT_STREQ(buffer.c_str(), full.text.c_str());
        EXPECT_EQ(buffer[static_cast<size_t>(size)], 'x');
    }
}

TEST_P(PluginContract, NoSoundOutputIsReportedBeforeTheFileIsLookedAt) {
    {
        ScopedVariable driver("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_EQ(CanBeOpenFile(OtherFile()), HMA_OPEN_ERROR);
        EXPECT_EQ(lib.canBeOpen(nullptr), HMA_OPEN_YES) << "a host still recognises the plug-in";
        EXPECT_EQ(Ask(nullptr, HMA_DATA_FILTER).result, 1);
    }
    const std::string text = lib.LastError();
    EXPECT_NE(text, "<none>");
    EXPECT_FALSE(text.empty());
    // The same text whatever handle the host passes.
    FailForWantOfOutput();
    EXPECT_EQ(lib.LastError(reinterpret_cast<HMA_HANDLE>(0x1234)), text);
    EXPECT_EQ(CanBeOpenFile(OtherFile()), HMA_OPEN_NO) << "with the output back";
}

TEST_P(PluginContract, TheErrorTextIsCopiedWithoutRunningPastTheBuffer) {
    FailForWantOfOutput();
    const std::string text = lib.LastError();
    ASSERT_GT(text.size(), 1u);
    // Cut to the buffer, the NUL always included; every other byte left as it was.
    for (int32_t size : {1, 2, static_cast<int32_t>(text.size())}) {
        SCOPED_TRACE(size);
        FailForWantOfOutput();
        std::string buffer(text.size() + 8, 'x');
        EXPECT_EQ(lib.getLastErrorString(nullptr, buffer.data(), size), size);
        EXPECT_EQ(std::string(buffer.c_str()), text.substr(0, static_cast<size_t>(size) - 1));
        EXPECT_EQ(buffer.substr(static_cast<size_t>(size)), std::string(buffer.size() - size, 'x'));
    }
    FailForWantOfOutput();
    char buffer[4] = "xxx";
    EXPECT_EQ(lib.getLastErrorString(nullptr, nullptr, HMA_ERROR_TEXT_SIZE), 0);
    EXPECT_EQ(lib.getLastErrorString(nullptr, buffer, 0), 0);
    EXPECT_EQ(lib.getLastErrorString(nullptr, buffer, -1), 0);
    EXPECT_STREQ(buffer, "xxx");
}

std::string NameOf(const ::testing::TestParamInfo<ShippedPlugin>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shipped, PluginContract, ::testing::ValuesIn(kShippedPlugins), NameOf);

}  // namespace
