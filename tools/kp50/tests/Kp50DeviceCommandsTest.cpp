// kp50 info, ls, rm, rename, move and init against a virtual player kept in a test folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/testing/TempDir.h"
#include "common/testing/ToolRun.h"
#include "memview/link/tests/DeviceRig.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// Each test gets a player with one internal chip 0xE6 and no card (nullopt). Its memory is left
// uninitialized, so tests that need a directory run init themselves.
class Kp50DeviceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(VirtualPlayer::Create(player_.Path(), {0xE6}, std::nullopt, &error)) << error;
    }

    // Runs kp50 on the test's player; input goes to its stdin.
    ToolRun Kp50(const std::string& args, const std::string& input = "") {
        // The player path is single-quoted for the shell; input is fed to kp50's stdin.
        return RunKp50(work_.Path(), "--virtual-player '" + player_.Path() + "' " + args, input,
                       "ZANTO_VIRTUAL_CLOCK=1");
    }

    // Puts files on the player through the library, as a download would.
    void Store(const std::vector<std::pair<std::string, size_t>>& files) {
        // Opens the same player folder directly through the library on the fixture's FakeClock,
        // bypassing kp50. Each file gets its own pattern seed (1, 2, ...), and ok stops further
        // stores after the first failure.
        auto player = std::make_shared<VirtualPlayer>(player_.Path(), clock_);
        VirtualPortDriver driver(player);
        MemoryDevice d(driver, clock_);
        // The virtual driver answers at kVirtualPortBase, so the link is pointed there before
        // Refresh.
        d.Link().SetPort(kVirtualPortBase);
        ASSERT_TRUE(d.Refresh()) << DeviceErrorName(d.LastError());
        bool ok = d.OpenLink() && d.Flash().IdentifyChips();
        uint8_t seed = 1;
        for (const auto& [name, size] : files) ok = ok && StoreFile(d, name, Pattern(size, seed++)) >= 0;
        // The link is closed before the assertion, so a failed store still leaves it closed.
        d.CloseLink();
        ASSERT_TRUE(ok) << DeviceErrorName(d.LastError());
    }

    // Pulls each name out of the JSON listing in order. The 8 skipped characters are the length of
    // "name":" and each name ends at the next quote.
    std::vector<std::string> JsonNames() {
        ToolRun r = Kp50("ls --json");
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> names;
        for (size_t at = 0; (at = r.out.find("\"name\":\"", at)) != std::string::npos;) {
            at += 8;
            names.push_back(r.out.substr(at, r.out.find('"', at) - at));
        }
        return names;
    }

    // The clock used by the library in Store and in the direct block writes; the kp50 runs use the
    // virtual clock instead.
    FakeClock clock_;
    TempDir player_;
    TempDir work_;
};

TEST_F(Kp50DeviceCommandsTest, InitAsksAndPicksTheInitializationByFormat) {
    // Answering n cancels (status 3), prints nothing on stdout and leaves the memory unformatted.
    ToolRun no = Kp50("init", "n\n");
    EXPECT_EQ(no.status, 3);
    EXPECT_NE(no.err.find("Initializing will delete all data."), std::string::npos) << no.err;
    EXPECT_EQ(no.out, "");
    EXPECT_NE(Kp50("info").out.find("format state:   1 (unformatted)"), std::string::npos);

    // On unformatted memory, --yes picks the initialization with a bad-block scan.
    ToolRun scan = Kp50("init --yes");
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.out, "initialize with bad-block scan\n");

    // Memory that is already formatted gets a quick initialize once the question is answered y.
    ToolRun quick = Kp50("init", "y\n");
    EXPECT_EQ(quick.status, 0) << quick.err;
    EXPECT_EQ(quick.out, "quick initialize\n");

    ToolRun info = Kp50("info --json");
    EXPECT_EQ(info.status, 0);
    // 230 is the chip code 0xE6; the other three positions are empty. The two used blocks are the
    // directory and its copy.
    EXPECT_EQ(info.out,
              "{\"memory\":\"internal\",\"chips\":[230,0,0,0],\"total_blocks\":256,"
              "\"used_blocks\":2,\"free_blocks\":254,\"bad_blocks\":0,\"files\":0,"
              "\"format_state\":0,\"format\":\"formatted\",\"format_version\":256}\n");
}

TEST_F(Kp50DeviceCommandsTest, ListRenameMoveAndRemove) {
    ASSERT_EQ(Kp50("init --yes").status, 0);
    // Three sizes: 40000, 70000 and 10 bytes, stored as entries 1 to 3.
    Store({{"a.mp3", 40000}, {"b.mp3", 70000}, {"c.mp3", 10}});

    ToolRun ls = Kp50("ls");
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_NE(ls.out.find(" 1. stored"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("40000"), std::string::npos);
    // 40000 bytes at 128 kbit/s is 40000 × 8 / 128000 = 2.5 s, consistent with the 00:02 shown.
    EXPECT_NE(ls.out.find("00:02 128Kbps 44.1KHz"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("c.mp3\n"), std::string::npos);

    ToolRun json = Kp50("ls --json");
    // number is the 1-based position and index the 0-based one, so b.mp3 is number 2 and index 1.
    EXPECT_NE(json.out.find("{\"number\":2,\"index\":1,\"state\":0,\"size\":70000,\"blocks\":3,"),
              std::string::npos)
        << json.out;
    // The header is printed as an unsigned 32-bit decimal.
    EXPECT_NE(json.out.find("\"header\":4294676548,\"name\":\"b.mp3\"}"), std::string::npos);

    // Renaming keeps the entry in its place; the name with a space is quoted for the shell.
    EXPECT_EQ(Kp50("rename 2 'new name.mp3'").status, 0);
    EXPECT_EQ(JsonNames(), (std::vector<std::string>{"a.mp3", "new name.mp3", "c.mp3"}));
    // Moving entry 3 to position 1 shifts the others down; move 1 3 then restores the first order.
    EXPECT_EQ(Kp50("move 3 1").status, 0);
    EXPECT_EQ(JsonNames(), (std::vector<std::string>{"c.mp3", "a.mp3", "new name.mp3"}));
    EXPECT_EQ(Kp50("move 1 3").status, 0);
    EXPECT_EQ(JsonNames(), (std::vector<std::string>{"a.mp3", "new name.mp3", "c.mp3"}));
    // Into the data list: it becomes entry 51.
    EXPECT_EQ(Kp50("move 2 51").status, 0);
    ToolRun moved = Kp50("ls --json");
    EXPECT_NE(moved.out.find("{\"number\":51,\"index\":50,"), std::string::npos) << moved.out;

    // rm takes several numbers in one run, here one in the first list and one in the data list.
    EXPECT_EQ(Kp50("rm 1 51").status, 0);
    EXPECT_EQ(JsonNames(), (std::vector<std::string>{"c.mp3"}));
    // Used: the directory, its copy and c.mp3's block.
    EXPECT_NE(Kp50("info --json").out.find("\"used_blocks\":3,\"free_blocks\":253"),
              std::string::npos);
}

// Names from the player can hold anything: on a terminal their control characters show as
// escapes; the JSON output keeps them exact.
TEST_F(Kp50DeviceCommandsTest, ControlCharactersInNamesAreEscapedForTheTerminal) {
    ASSERT_EQ(Kp50("init --yes").status, 0);
    // The name holds a newline, ESC, DEL, the C1 control U+009B (bytes C2 9B), 0x01 and ü. The
    // literal is split after \x9b because otherwise the hex escape would swallow the "1".
    const std::string name = "a\nb\x1b[2Jc\x7f\xc2\x9b" "1m\x01\xc3\xbc.mp3";
    Store({{name, 1000}});

    ToolRun ls = Kp50("ls");
    EXPECT_EQ(ls.status, 0) << ls.err;
    // Controls appear as \n, \e and \xNN, and the C1 control as \x9b, while ü stays as its UTF-8
    // bytes.
    EXPECT_NE(ls.out.find("a\\nb\\e[2Jc\\x7f\\x9b1m\\x01\xc3\xbc.mp3\n"), std::string::npos) << ls.out;
    // Every byte but the final newline must be at least 0x20 and not DEL; the bytes of ü are above
    // 0x7f, so they pass.
    for (char c : ls.out.substr(0, ls.out.size() - 1))
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << int(c);
    EXPECT_EQ(ls.out.find("\xc2\x9b"), std::string::npos);

    ToolRun json = Kp50("ls --json");
    EXPECT_NE(json.out.find("\"name\":\"a\\u000ab\\u001b[2Jc\\u007f\xc2\x9b" "1m\\u0001\xc3\xbc.mp3\""),
              std::string::npos)
        << json.out;

    ToolRun get = Kp50("get 1 --to " + work_.Path());
    EXPECT_EQ(get.status, 0) << get.err;
    // get's report of the target path is escaped the same way as the listing.
    EXPECT_NE(get.out.find(" 1. -> " + work_.Path() + "/a\\nb\\e[2Jc"), std::string::npos) << get.out;
    EXPECT_EQ(get.out.find('\x1b'), std::string::npos);
    // Only one file is stored, so get 7 names a missing entry; whatever it writes to stderr must
    // hold no raw ESC either.
    ToolRun missing = Kp50("get 7 --to " + work_.Path());
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);
}

TEST_F(Kp50DeviceCommandsTest, ErrorsGoToStderrWithTheirExitStatus) {
    // No directory yet: reading block 0 fails its page checks (10 + PageChecksum).
    ToolRun ls = Kp50("ls --json");
    // Device errors exit with 10 plus the error's code, and print nothing on stdout.
    EXPECT_EQ(ls.status, 10 + int(DeviceError::PageChecksum));
    EXPECT_EQ(ls.out, "");
    EXPECT_NE(ls.err.find("kp50 ls: Checksum fail."), std::string::npos) << ls.err;

    // No card in this player: no flash answers on the card's chip selects.
    ToolRun card = Kp50("--card ls");
    // This fixture's player has no card.
    EXPECT_EQ(card.status, 10 + int(DeviceError::NoFlash)) << card.err;
    EXPECT_EQ(card.out, "");

    ASSERT_EQ(Kp50("init --yes").status, 0);
    Store({{"a.mp3", 100}});
    struct Case {
        const char* args;
        int status;
    };
    // Each case must exit with 2, print nothing on stdout and write something to stderr. With one
    // stored file, rm 2 and rename 5 name absent entries, rm 0 is below the first number, and
    // rename 1 '' gives an empty name.
    const Case usage[] = {
        {"rm", 2},          {"rm 2", 2},          {"rm 0", 2},      {"rm x", 2},
        {"rename 1", 2},    {"rename 1 ''", 2},   {"rename 5 b", 2}, {"move 1", 2},
        {"move 1 2", 2},    {"move 61 1", 2},     {"ls extra", 2},  {"info --bogus", 2},
        {"init --force", 2},
    };
    for (const auto& c : usage) {
        ToolRun r = Kp50(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err, "") << c.args;
    }
    // None of the refused commands changed the player.
    EXPECT_EQ(JsonNames(), (std::vector<std::string>{"a.mp3"}));
}

TEST_F(Kp50DeviceCommandsTest, AnOlderFormatIsNamedAndConvertedByInit) {
    {
        auto player = std::make_shared<VirtualPlayer>(player_.Path(), clock_);
        VirtualPortDriver driver(player);
        MemoryDevice d(driver, clock_);
        d.Link().SetPort(kVirtualPortBase);
        // Builds a directory whose version is 0x00FF and writes it over block 0 directly,
        // bypassing kp50.
        DirectoryImage older;
        MakeEmptyDirectory(older, 256, 1000);
        older.SetVersion(0x00FF);
        // The checksums are recomputed after the version is changed, so only the version is out of
        // line.
        older.ComputeChecksums();
        ASSERT_TRUE(d.OpenLink() && d.Flash().IdentifyChips());
        ASSERT_TRUE(d.Flash().WriteBlock(0, older.Bytes(), 0xFFFF, 0xFFFF));
        d.CloseLink();
    }
    ToolRun ls = Kp50("ls");
    // ls refuses the older format with UnsupportedVersion and names its version, while info
    // reports it as format state 3.
    EXPECT_EQ(ls.status, 10 + int(DeviceError::UnsupportedVersion));
    EXPECT_NE(ls.err.find("older format (version 0x00FF)"), std::string::npos) << ls.err;
    EXPECT_NE(Kp50("info").out.find("format state:   3 (older-format)"), std::string::npos);
    ToolRun init = Kp50("init --yes");
    EXPECT_EQ(init.status, 0) << init.err;
    // init converts the older format rather than formatting the memory again.
    EXPECT_EQ(init.out, "older format converted\n");
    EXPECT_EQ(Kp50("ls").status, 0);
}

TEST_F(Kp50DeviceCommandsTest, ANewCardInitializesAndAnErasedOneTakesTheScan) {
    TempDir fresh;
    // A separate player created with chip 0xE6 both internally and on a card, through kp50's own
    // virtual create.
    ASSERT_EQ(RunKp50(work_.Path(), "virtual create '" + fresh.Path() + "/p' --internal E6 --card E6")
                  .status,
              0);
    auto onFresh = [&](const std::string& args, const std::string& input = "") {
        return RunKp50(work_.Path(), "--virtual-player '" + fresh.Path() + "/p' " + args, input,
                       "ZANTO_VIRTUAL_CLOCK=1");
    };
    // A card as sold: formatted for other equipment, so initializing asks the card question.
    ToolRun no = onFresh("--card init", "y\nn\n");
    EXPECT_EQ(no.status, 3) << no.err;
    EXPECT_NE(no.err.find("can only be used with Zanto"), std::string::npos) << no.err;
    // --yes answers both questions.
    ToolRun init = onFresh("--card init --yes");
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.out, "initialize with bad-block scan\n");
    ToolRun ls = onFresh("--card ls --json");
    EXPECT_EQ(ls.status, 0) << ls.err;

    // The whole card erased, block 0 then holding `first` in every byte.
    auto eraseCard = [&](uint8_t first) {
        auto player = std::make_shared<VirtualPlayer>(fresh.Path() + "/p", clock_);
        for (uint16_t block = 0; block < 256; ++block)
            for (size_t page = 0; page < 64; ++page)
                std::memset(player->BlockPage(MemoryType::Card, block, page),
                            block == 0 && page < 63 ? first : 0xFF, kPageRawSize);
    };
    // A card erased to the last byte is initialized with the scan, not refused.
    eraseCard(0xFF);
    EXPECT_NE(onFresh("--card info").out.find("format state:   1"), std::string::npos);
    ToolRun erased = onFresh("--card init --yes");
    EXPECT_EQ(erased.status, 0) << erased.err;
    EXPECT_EQ(erased.out, "initialize with bad-block scan\n");

    // Contents recognised as nothing: refused with a status of the tool's own rule.
    eraseCard(0x5A);
    ToolRun unknown = onFresh("--card init --yes");
    EXPECT_EQ(unknown.status, 10 + int(DeviceError::DirectoryChecksum)) << unknown.err;
    EXPECT_NE(unknown.err.find("not recognised"), std::string::npos) << unknown.err;
}

TEST_F(Kp50DeviceCommandsTest, AWriteCutShortIsRestoredFromTheCopyAndSaidOnce) {
    ASSERT_EQ(Kp50("init --yes").status, 0);
    Store({{"a.mp3", 40000}});
    // Block 0 erased, as a power cut right after its erase leaves it.
    {
        auto player = std::make_shared<VirtualPlayer>(player_.Path(), clock_);
        for (size_t page = 0; page < 64; ++page)
            std::memset(player->BlockPage(MemoryType::Internal, 0, page), 0xFF, kPageRawSize);
    }
    // ls succeeds from the copy and reports the restore on stderr.
    ToolRun first = Kp50("ls --json");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("kp50 ls: the directory was restored from its copy"), std::string::npos)
        << first.err;
    EXPECT_EQ(JsonNames(), (std::vector<std::string>{"a.mp3"}));
    // The next ls prints nothing on stderr, so the restore is not reported a second time.
    EXPECT_EQ(Kp50("ls").err, "");

    // The same through info, which reads the directory by checking the format.
    {
        auto player = std::make_shared<VirtualPlayer>(player_.Path(), clock_);
        for (size_t page = 0; page < 64; ++page)
            std::memset(player->BlockPage(MemoryType::Internal, 0, page), 0xFF, kPageRawSize);
    }
    ToolRun info = Kp50("info");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.err.find("kp50 info: the directory was restored from its copy"),
              std::string::npos)
        << info.err;
    EXPECT_NE(info.out.find("format state:   0"), std::string::npos) << info.out;
}

}  // namespace
