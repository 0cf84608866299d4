// ppdev's answers as the served port gives them: claims, exclusive use, modes and registers.
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "common/testing/TempDir.h"
#include "memview/link/virtual/VirtualPlayer.h"
#include "tools/portserve/PpdevPortModel.h"

using namespace zanto;

namespace {

// Zero can mark a close because none of the request codes these scripts use is 0. Do closes that
// opener's handle and opens a new one in its place, so later steps under the same letter act as a
// program that has just opened the device.
constexpr unsigned kClose = 0;  // stands for closing the device file in a script

// One line of a script: which handle acts, the ppdev request it sends with a zero argument, and
// the answer Request must give.
struct Step {
    char opener;  // 'a' or 'b': two programs with the device file open
    unsigned request;
    int expect;   // 0 or the errno
};

struct PortFixture : ::testing::Test {
    testkit::TempDir dir;
    std::unique_ptr<VirtualPlayer> player;
    std::unique_ptr<PpdevPortModel> port;
    std::map<char, uint64_t> openers;

    // Each test starts with two handles on the same port, 'a' and 'b', so claims and exclusive use
    // can be played against each other.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(VirtualPlayer::Create(dir.Path(), {0xE6}, std::nullopt, &error)) << error;
        player = std::make_unique<VirtualPlayer>(dir.Path());
        port = std::make_unique<PpdevPortModel>(*player);
        openers = {{'a', port->Open()}, {'b', port->Open()}};
    }
    // The input is filled from the argument's bytes, and both buffers are sized by the request's
    // encoded size. PPCLAIM therefore carries 0 bytes, PPWDATA carries one and PPSETMODE carries
    // an int, and the 8-byte buffers cover all of these.
    int Do(char who, unsigned request, int argument = 0) {
        if (request == kClose) {
            port->Close(openers[who]);
            openers[who] = port->Open();
            return 0;
        }
        unsigned char out[8] = {};
        unsigned char in[8] = {};
        std::memcpy(in, &argument, sizeof argument);
        return port->Request(openers[who], request, in, _IOC_SIZE(request), out, _IOC_SIZE(request));
    }
    // Reads a one-byte register as handle 'a' with no input. A refused request is reported through
    // EXPECT and the read then yields 0.
    uint8_t Read(unsigned request) {
        uint8_t value = 0;
        EXPECT_EQ(port->Request(openers['a'], request, nullptr, 0, &value, 1), 0);
        return value;
    }
};

using PpdevPortModelTest = PortFixture;

TEST_F(PpdevPortModelTest, ClaimsFollowPpdevsRules) {
    struct Script {
        const char* what;
        std::vector<Step> steps;
    };
    const Script scripts[] = {
        {"registers only between claim and release",
         {{'a', PPWDATA, EINVAL}, {'a', PPRSTATUS, EINVAL}, {'a', PPWCONTROL, EINVAL},
          {'a', PPRELEASE, EINVAL}, {'a', PPCLAIM, 0}, {'a', PPWDATA, 0}, {'a', PPRSTATUS, 0},
          {'a', PPRELEASE, 0}, {'a', PPRSTATUS, EINVAL}, {'a', PPRELEASE, EINVAL}}},
        {"a second claim by the holder", {{'a', PPCLAIM, 0}, {'a', PPCLAIM, EINVAL}}},
        {"exclusive use is asked for before the first claim",
         {{'a', PPCLAIM, 0}, {'a', PPEXCL, EINVAL}, {'b', PPEXCL, 0}, {'b', PPEXCL, 0}}},
        {"an exclusive holder keeps others out until it closes",
         {{'a', PPEXCL, 0}, {'a', PPCLAIM, 0}, {'b', PPCLAIM, EBUSY}, {'a', PPEXCL, 0},
          {'a', PPRELEASE, 0}, {'b', PPCLAIM, EBUSY}, {'a', kClose, 0}, {'b', PPCLAIM, 0}}},
        {"exclusive use is refused while another program is registered",
         {{'b', PPCLAIM, 0}, {'b', PPRELEASE, 0}, {'a', PPEXCL, 0}, {'a', PPCLAIM, EBUSY},
          {'b', kClose, 0}, {'a', PPCLAIM, 0}}},
        {"shared claims take turns",
         {{'a', PPCLAIM, 0}, {'b', PPCLAIM, EBUSY}, {'a', PPRELEASE, 0}, {'b', PPCLAIM, 0}}},
        {"closing gives the claim back", {{'a', PPCLAIM, 0}, {'a', kClose, 0}, {'b', PPCLAIM, 0}}},
        {"requests it does not serve",
         {{'a', PPCLAIM, 0}, {'a', PPNEGOT, ENOTTY}, {'a', PPGETTIME, ENOTTY},
          {'a', _IO('x', 1), ENOTTY}, {'b', PPSETFLAGS, ENOTTY}}},
    };
    for (const Script& s : scripts) {
        // Calling SetUp again rebuilds the player, the port model and both handles, so nothing one
        // script claims or holds leaks into the next.
        SetUp();
        for (size_t i = 0; i < s.steps.size(); ++i) {
            const Step& step = s.steps[i];
            // Steps are numbered from 1 in the failure message, so "step 3" is the third entry of
            // the script.
            EXPECT_EQ(Do(step.opener, step.request), step.expect) << s.what << ", step " << i + 1;
        }
    }
}

TEST_F(PpdevPortModelTest, RegisterRequestsReachThePlayerOneForOne) {
    // The claim comes first: without it every register request below would be answered with
    // EINVAL.
    ASSERT_EQ(Do('a', PPCLAIM), 0);
    // The link status request: data 0xA8 with a command strobe, then one byte in two nibbles.
    for (int control : {0x04, 0x0C, 0x04}) {
        // Across the loop the port sees control 0x04, then data 0xA8 with control 0x0C, then
        // control 0x04 again.
        if (control == 0x0C) {
            ASSERT_EQ(Do('a', PPWDATA, 0xA8), 0);
        }
        ASSERT_EQ(Do('a', PPWCONTROL, control), 0);
    }
    // Inverts the top status bit and returns status bits 7 to 4 in reverse order. For example,
    // status 0x30 gives x = 0xB0; its bits 7, 5 and 4 land on 1, 4 and 8, so the nibble is 13.
    auto nibble = [](uint8_t status) {
        const unsigned x = status ^ 0x80u;
        return ((x >> 7) & 1) | (((x >> 6) & 1) << 1) | (((x >> 5) & 1) << 2) | (((x >> 4) & 1) << 3);
    };
    ASSERT_EQ(Do('a', PPWCONTROL, 0x00), 0);
    // After each control change the first status read is thrown away and only the second one is
    // decoded.
    Read(PPRSTATUS);
    const unsigned high = nibble(Read(PPRSTATUS));
    // PPFCONTROL changes only the masked lines: the data strobe rises again.
    const ppdev_frob_struct frob{0x04, 0x04};
    ASSERT_EQ(port->Request(openers['a'], PPFCONTROL, &frob, sizeof frob, nullptr, 0), 0);
    Read(PPRSTATUS);
    const uint8_t status = Read(PPRSTATUS);
    // The high nibble must be 0 and the low nibble 0xC.
    EXPECT_EQ((high << 4) | nibble(status), 0x0Cu) << "a player that was not greeted";
    EXPECT_TRUE(status & 0x08) << "ready";
    EXPECT_EQ(Read(PPRCONTROL) & 0x0F, 0x04);
    EXPECT_EQ(Read(PPRDATA), 0xA8);
    // There are twelve requests: four writes in the loop, control 0x00, four status reads,
    // PPFCONTROL, PPRCONTROL and PPRDATA. PPCLAIM is counted on neither side, and PPFCONTROL
    // counts as a single request.
    EXPECT_EQ(player->RegisterReads() + player->RegisterWrites(), 12u);
    EXPECT_EQ(port->RegisterRequests(), 12u);
}

TEST_F(PpdevPortModelTest, ThePortKeepsItsModeFromOneHolderToTheNext) {
    auto mode = [&](char who) {
        int m = -1;
        EXPECT_EQ(port->Request(openers[who], PPGETMODE, nullptr, 0, &m, sizeof m), 0);
        return m;
    };
    unsigned modes = 0;
    // PPGETMODES answers a bit mask of the modes the port offers, not one mode.
    ASSERT_EQ(port->Request(openers['a'], PPGETMODES, nullptr, 0, &modes, sizeof modes), 0);
    EXPECT_EQ(modes, unsigned{PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_COMPAT |
                              PARPORT_MODE_ECP});
    // A port nobody has set yet reports compatibility mode.
    EXPECT_EQ(mode('a'), IEEE1284_MODE_COMPAT);
    ASSERT_EQ(Do('a', PPCLAIM), 0);
    ASSERT_EQ(Do('a', PPSETMODE, IEEE1284_MODE_ECP), 0);
    ASSERT_EQ(Do('a', PPWDATA, 1), 0);
    ASSERT_EQ(Do('a', kClose), 0);
    // Exactly one register request, the PPWDATA, was made while the port was in ECP mode.
    EXPECT_EQ(port->RegisterRequestsOutsideCompat(), 1u);
    // The next program finds the mode as it was left; a mode it sets unclaimed waits for its claim.
    EXPECT_EQ(mode('b'), IEEE1284_MODE_ECP);
    ASSERT_EQ(Do('b', PPSETMODE, IEEE1284_MODE_COMPAT), 0);
    EXPECT_EQ(mode('b'), IEEE1284_MODE_COMPAT);
    // The port itself stays in ECP until 'b' claims, even though 'b' already reads back
    // compatibility mode.
    EXPECT_EQ(port->Mode(), IEEE1284_MODE_ECP);
    ASSERT_EQ(Do('b', PPCLAIM), 0);
    EXPECT_EQ(port->Mode(), IEEE1284_MODE_COMPAT);
    EXPECT_EQ(port->ModeChanges(), 1u);
}

}  // namespace
