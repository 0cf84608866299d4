// kp50 ports, kp50 virtual create and the global device options, run as a user runs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "common/testing/MpegFixtures.h"
#include "common/testing/TempDir.h"
#include "common/testing/ToolRun.h"
#include "memview/link/drivers/VirtualPortDriver.h"
#include "memview/link/protocol/DeviceError.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// Runs kp50 with its own settings file, so a stored port stays within the test.
ToolRun Kp50(const TempDir& work, const std::string& args) {
    // The environment prefix turns on the virtual clock and points the settings file at
    // settings.reg in the temporary folder; the single quotes keep that path as one shell word.
    return RunKp50(work.Path(), args, "",
                   "ZANTO_VIRTUAL_CLOCK=1 ZANTO_SETTINGS='" + (work / "settings.reg") + "'");
}

// Returns the first 24 bytes of a flash file, or an empty vector when the file is missing or
// shorter than 24 bytes, because a failed or short read leaves the stream false.
std::vector<uint8_t> Header(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> h(24);
    in.read(reinterpret_cast<char*>(h.data()), 24);
    return in ? h : std::vector<uint8_t>{};
}

}  // namespace

// Each case gives the create options, the eight code bytes expected at offsets 16 to 23 of each
// flash file, and a phrase the summary must contain; unused slots read as zero.
TEST(Kp50Virtual, CreatesThePlayerItIsAskedFor) {
    struct Case {
        std::string options;
        std::vector<uint8_t> internalCodes;
        std::vector<uint8_t> cardCodes;  // empty: no card file
        std::string says;
    };
    // The third case shows that codes may omit 0x and be lowercase, and that a 0 code keeps its
    // slot as an empty one in both the header and the summary.
    const Case cases[] = {
        {"", {0x75, 0x73, 0, 0, 0, 0, 0, 0}, {0x75, 0, 0, 0, 0, 0, 0, 0},
         "internal 0x75 0x73 (1536 blocks), card 0x75 (1024 blocks)"},
        {"--internal 0xE6 --card none", {0xE6, 0, 0, 0, 0, 0, 0, 0}, {}, "internal 0xE6 (256 blocks), card none"},
        {"--internal 73,0,e6 --card 0x00,0xE6", {0x73, 0, 0xE6, 0, 0, 0, 0, 0},
         {0, 0xE6, 0, 0, 0, 0, 0, 0}, "internal 0x73 empty 0xE6 (768 blocks), card empty 0xE6 (256 blocks)"},
    };
    for (const auto& c : cases) {
        TempDir work;
        // With no options the command ends in a trailing space, which must still give the default
        // player.
        ToolRun r = Kp50(work, "virtual create " + (work / "p") + " " + c.options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        auto internal = Header(work / "p/internal.flash");
        ASSERT_EQ(internal.size(), 24u);
        EXPECT_EQ(std::vector<uint8_t>(internal.begin() + 16, internal.end()), c.internalCodes);
        auto card = Header(work / "p/card.flash");
        // An empty card list means card.flash must not exist, which Header reports as an empty
        // vector.
        if (c.cardCodes.empty()) {
            EXPECT_TRUE(card.empty());
        } else {
            ASSERT_EQ(card.size(), 24u);
            // Every card file written here has byte 12 set to 1.
            EXPECT_EQ(card[12], 1);
            EXPECT_EQ(std::vector<uint8_t>(card.begin() + 16, card.end()), c.cardCodes);
        }
    }
}

// A freshly created player's memory fails with a checksum error until it is initialized; the test
// checks that each failing command adds a hint naming the right init command, and that the hint
// disappears once the memory is initialized.
TEST(Kp50Virtual, ANewPlayerIsUninitializedAndCommandsOnItPointToInit) {
    TempDir work;
    const std::string player = work / "p";
    ToolRun created = Kp50(work, "virtual create " + player);
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_NE(created.out.find("its memory starts uninitialized: 'kp50 --virtual-player " + player +
                               " init' initializes it ('--card init' the card)"),
              std::string::npos)
        << created.out;
    const std::string mp3 = work / "b.mp3";
    ASSERT_TRUE(WriteFile(mp3, MpegFrames(kMp3Header, 8)));
    struct Case {
        std::string args;
        std::string says;  // the error, then the hint
        std::string hint;
    };
    // The put case checks the whole hint line, while the ls cases check only the command it names,
    // which differs for the card.
    const Case cases[] = {
        {"put " + mp3, "kp50 put: Checksum fail.\n", "kp50 put: the memory may not be initialized (a new one is not); 'kp50 init' initializes it, deleting any files on it\n"},
        {"ls", "kp50 ls: Checksum fail.\n", "'kp50 init' initializes it"},
        {"--card ls", "kp50 ls: Checksum fail.\n", "'kp50 --card init' initializes it"},
    };
    for (const Case& c : cases) {
        ToolRun r = Kp50(work, "--virtual-player " + player + " " + c.args);
        // Device failures exit with 10 plus the DeviceError code.
        EXPECT_EQ(r.status, 10 + int(DeviceError::PageChecksum)) << c.args << ": " << r.err;
        const size_t error = r.err.find(c.says);
        EXPECT_NE(error, std::string::npos) << c.args << ": " << r.err;
        // The search starts at the error's position, so the hint must come after the error, not
        // merely appear somewhere.
        EXPECT_NE(r.err.find(c.hint, error), std::string::npos) << c.args << ": " << r.err;
    }
    // Initialized, the memory takes the file and says nothing more.
    ASSERT_EQ(Kp50(work, "--virtual-player " + player + " init --yes").status, 0);
    ToolRun put = Kp50(work, "--virtual-player " + player + " put " + mp3);
    EXPECT_EQ(put.status, 0) << put.err;
    // Once the memory is initialized, a successful put prints no hint, so the word "initialized"
    // must not appear in its error output.
    EXPECT_EQ(put.err.find("initialized"), std::string::npos) << put.err;
}

TEST(Kp50Virtual, RefusesBadRequestsAndKeepsAnExistingPlayer) {
    TempDir work;
    ASSERT_EQ(Kp50(work, "virtual create " + (work / "p") + " --internal E6 --card none").status, 0);
    {
        // Writing 0x12 at offset 64 marks the file, so later reads can tell whether a refused
        // request rewrote it.
        std::fstream f(work / "p/internal.flash", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(64);
        f.put('\x12');  // stands for music already on it
    }
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Status 1 is the refusal to replace an existing player; status 2 covers every malformed
    // command line.
    const Case cases[] = {
        {"virtual create " + (work / "p"), 1, "already holds a virtual player"},
        {"virtual create " + (work / "q") + " --internal 0x99", 2, "unknown chip code 0x99"},
        {"virtual create " + (work / "q") + " --internal 75,75,75,75,75", 2, "at most 4 chips"},
        {"virtual create " + (work / "q") + " --card 0x1234", 2, "malformed chip codes"},
        {"virtual create " + (work / "q") + " --internal", 2, "incomplete option"},
        {"virtual create", 2, "no folder named"},
        {"virtual make " + (work / "q"), 2, "expected 'create'"},
        {"virtual create " + (work / "q") + " " + (work / "r"), 2, "more than one folder"},
    };
    for (const auto& c : cases) {
        ToolRun r = Kp50(work, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        // A refused request prints nothing to standard output.
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
    // None of the refused requests for q left a flash file behind.
    EXPECT_NE(::access((work / "q/internal.flash").c_str(), F_OK), 0);
    std::ifstream f(work / "p/internal.flash", std::ios::binary);
    f.seekg(64);
    EXPECT_EQ(f.get(), 0x12);
    // --force replaces the player, and the fresh file holds 0xFF at the marked offset.
    EXPECT_EQ(Kp50(work, "virtual create " + (work / "p") + " --force --card none").status, 0);
    std::ifstream g(work / "p/internal.flash", std::ios::binary);
    g.seekg(64);
    EXPECT_EQ(g.get(), 0xFF);
}

TEST(Kp50Ports, TellsWhichPortTheVirtualPlayerAnswersOn) {
    TempDir work;
    ASSERT_EQ(Kp50(work, "virtual create " + (work / "p") + " --internal E6").status, 0);
    const std::string player = "--virtual-player '" + (work / "p") + "' ";
    ToolRun text = Kp50(work, player + "ports");
    EXPECT_EQ(text.status, 0);
    // The port list shows LPT1 answering at 0x378, marks LPT2 as absent, and reports that no port
    // setting has been stored yet.
    EXPECT_NE(text.out.find("LPT1  0x00000378  standard port at 0x378, the player answers"),
              std::string::npos) << text.out;
    EXPECT_NE(text.out.find("LPT2  -           absent: the virtual machine has only LPT1"),
              std::string::npos) << text.out;
    EXPECT_NE(text.out.find("port setting: not chosen yet"), std::string::npos) << text.out;

    ToolRun json = Kp50(work, player + "ports --json");
    EXPECT_EQ(json.status, 0);
    // rfind from 0 checks that the JSON starts with this entry; 888 is 0x378 in decimal.
    EXPECT_EQ(json.out.rfind("[{\"name\":\"LPT1\",\"value\":888,\"base\":888,\"kind\":\"standard\","
                             "\"player\":true,\"problem\":null},", 0), 0u) << json.out;

    // Held by another program (this test): the port is named as busy, and a device command
    // fails with PortBusy: exit 10 + 24.
    VirtualPortDriver holder(work / "p");
    // The holder takes LPT1 of the same player folder, so the separate kp50 process finds that
    // port in use.
    ASSERT_TRUE(holder.Acquire("LPT1"));
    ToolRun busy = Kp50(work, player + "ports");
    EXPECT_NE(busy.out.find("(the port is held by another program)"), std::string::npos) << busy.out;
    ToolRun info = Kp50(work, player + "info");
    // 34 is 10 plus PortBusy (24).
    EXPECT_EQ(info.status, 34) << info.err;
    EXPECT_NE(info.err.find("kp50 info: Parallel port is currently unavailable."), std::string::npos)
        << info.err;
    EXPECT_NE(info.err.find("LPT1: the port is held by another program"), std::string::npos) << info.err;
    EXPECT_TRUE(info.out.empty());
    // Releasing the port here lets the same player folder be used without the port still held.
    holder.Release();
}

TEST(Kp50Options, PortComesFromTheOptionTheSettingOrASearch) {
    TempDir work;
    ASSERT_EQ(Kp50(work, "virtual create " + (work / "p") + " --internal E6 --card none").status, 0);
    const std::string player = "--virtual-player '" + (work / "p") + "' ";
    // No setting yet: the search finds the virtual LPT1, and the setting is left alone, so a
    // real player attached later on another port is still searched for.
    EXPECT_EQ(Kp50(work, player + "info").status, 0);
    // The successful search must not store the port it found in the settings file.
    EXPECT_EQ(Slurp(work / "settings.reg").find("\"port\""), std::string::npos)
        << Slurp(work / "settings.reg");
    EXPECT_NE(Kp50(work, player + "ports").out.find("port setting: not chosen yet"),
              std::string::npos);
    struct Case {
        std::string options;
        int status;
        std::string err;
    };
    // 0x378, 888 and LPT1 name the same port; 16 is 10 plus NotConnected, and 31 is 10 plus
    // NoFlash, since this player has no card.
    const Case cases[] = {
        {"--port 0x378", 0, ""},
        {"--port 888", 0, ""},
        {"--port LPT1", 0, ""},
        {"--port 0x278", 16, "Device is not connected."},  // 10 + NotConnected
        {"--port LPT3", 2, "--port LPT3: not a port value"},
        {"--port nonsense", 2, "not a port value"},
        {"--port", 2, "usage:"},
        {"--card", 31, "No flash memory in the device."},  // 10 + NoFlash: no card inserted
    };
    for (const auto& c : cases) {
        // The options go before the info command.
        ToolRun r = Kp50(work, player + c.options + " info");
        EXPECT_EQ(r.status, c.status) << c.options << ": " << r.err;
        // An empty expected message skips the check on standard error.
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.options << ": " << r.err;
        }
    }
}
