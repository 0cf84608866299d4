// The texts of a file-list row and the choice of initialization.
#include <gtest/gtest.h>

#include <cstdlib>

#include "memview/link/directory/EntryText.h"
#include "memview/link/device/InitializeChoice.h"
#include "memview/link/tests/DeviceRig.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// The expected texts fit a length of size × 8 / bit rate, shown as minutes and seconds. For
// example, 4000000 bytes at 128000 bit/s is 250 s, giving "04:10", and 64000 bytes at 64000 bit/s
// is 8 s. A row gets an empty text if its header is missing, has no sync, has a free-format bit
// rate or uses bit-rate index 15, and likewise if it is an address entry (state 6).
TEST(EntryTextTest, PropertyTextFollowsTheRowRule) {
    struct Case {
        uint32_t header, size;
        uint8_t state;
        const char* expected;
    };
    const Case cases[] = {
        {0xFFFB9044, 4000000, 0, "04:10 128Kbps 44.1KHz"},   // MPEG-1 L3 128k 44.1k
        {0xFFFB9044, 2960000, 0, "03:05 128Kbps 44.1KHz"},   // 185 s
        {0xFFF380C4, 64000, 2, "00:08 64Kbps 22.0KHz"},      // MPEG-2 L3 64k 22.05k
        {0xFFFB9444, 160000, 0, "00:10 128Kbps 48KHz"},      // 48 kHz
        {0xFFFB9044, 0, 0, "00:00 128Kbps 44.1KHz"},
        {0xFFFB9044, 4000000, 6, ""},                        // an address entry
        {0, 4000000, 0, ""},                                 // no header
        {0x12345678, 4000000, 0, ""},                        // no sync
        {0xFFFB0044, 4000000, 0, ""},                        // free format: no bit rate
        {0xFFFBF044, 4000000, 0, ""},                        // bit-rate index 15
    };
    for (const auto& c : cases) {
        FileEntry e;
        e.header = c.header;
        e.size = c.size;
        e.state = c.state;
        // The header in hex and the size are streamed so that a failing case names itself.
        EXPECT_EQ(EntryPropertyText(e), c.expected) << std::hex << c.header << std::dec << " "
                                                    << c.size;
    }
}

TEST(EntryTextTest, DateAndSizeTexts) {
    // The date text is built from local time, so the zone is pinned to UTC and tzset makes the
    // library reread TZ; without this the expected hour would depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    FileEntry e;
    e.time = 946729845;  // 2000-01-01 12:30:45 UTC
    e.size = 123456;
    // The year has two digits and AM/PM comes before a 12-hour clock, so 12:30:45 past noon shows
    // as "PM 12:30:45".
    EXPECT_EQ(EntryDateText(e), "00-01-01 PM 12:30:45");
    EXPECT_EQ(EntrySizeText(e), "123456");
    // An address entry (state 6) blanks both the date and the size column.
    e.state = 6;
    EXPECT_EQ(EntryDateText(e), "");
    EXPECT_EQ(EntrySizeText(e), "");
}

// Only states 2 and 3 that carry kToBeConvertedHeader count as to be converted. Such a row shows
// its size as an estimate with "~" and shows "MP3 to be made" in place of audio properties. Any
// other header, or state 0 or 4, gives the plain size.
TEST(EntryTextTest, AFileToBeConvertedShowsItsEstimate) {
    struct Case {
        uint8_t state;
        uint32_t header;
        const char* size;
        bool converted;
    } cases[] = {{2, kToBeConvertedHeader, "~4000", true}, {3, kToBeConvertedHeader, "~4000", true},
                 {2, 0, "4000", false},  // not MPEG audio: dropped as it is written
                 {2, 0xFFFB9064, "4000", false}, {0, 0xFFFB9064, "4000", false},
                 {4, kToBeConvertedHeader, "4000", false}, {6, 0, "", false}};
    for (const Case& c : cases) {
        FileEntry e;
        e.state = c.state;
        e.header = c.header;
        e.size = 4000;
        EXPECT_EQ(EntrySizeText(e), c.size) << int(c.state);
        EXPECT_EQ(IsToBeConverted(e), c.converted) << int(c.state);
        EXPECT_EQ(EntryPropertyText(e) == "MP3 to be made", c.converted) << int(c.state);
    }
}

// A scripted answerer takes its replies from the front, answers No once they run out, and logs
// each question id in the order asked.
struct Answers : InitializeQuestions {
    std::vector<bool> replies;
    std::vector<unsigned> asked;
    bool AskYesNo(unsigned id, const std::string&) override {
        asked.push_back(id);
        const bool r = replies.empty() ? false : replies.front();
        if (!replies.empty()) replies.erase(replies.begin());
        return r;
    }
};

TEST(InitializeChoiceTest, FormatDecidesAndAnswersAreHonoured) {
    // A card formatted by other equipment: the second question decides.
    auto otherEquipment = [](DeviceRig& rig) {
        // Block 0 is zeroed and starts with kCardSignature, which is how a card formatted
        // elsewhere is set up here.
        std::vector<uint8_t> b(kBlockSize, 0);
        std::memcpy(b.data(), kCardSignature, sizeof kCardSignature);
        rig.WriteRaw(0, b);
    };
    {
        DeviceRig rig({0xE6}, std::vector<uint8_t>{0xE6}, MemoryType::Card);
        otherEquipment(rig);
        Answers no;
        // The first question gets Yes and the second gets No.
        no.replies = {true, false};
        EXPECT_EQ(ChooseInitialization(*rig.device, &no), InitializeKind::Declined);
        // Both questions, 5 then 11, are asked before the choice ends in Declined.
        EXPECT_EQ(no.asked, (std::vector<unsigned>{5, 11}));
        // Block 0 is read after the decline: the signature must still be in place, so declining
        // writes nothing.
        const auto before = rig.BlockData(0);
        EXPECT_EQ(0, std::memcmp(before.data(), kCardSignature, sizeof kCardSignature));

        Answers yes;
        yes.replies = {true, true};
        const InitializeKind kind = ChooseInitialization(*rig.device, &yes);
        EXPECT_EQ(kind, InitializeKind::Scan);
        // A null answerer means no progress or questions during the run. A new device object then
        // reads the format back from the medium.
        ASSERT_TRUE(RunInitialization(*rig.device, kind, nullptr));
        FormatState state;
        ASSERT_TRUE(rig.NewDevice()->CheckFormat(&state));
        EXPECT_EQ(state, FormatState::Formatted);
    }
    {
        // Driven by another program: no question is asked, every answer is Yes.
        DeviceRig rig({0xE6}, std::vector<uint8_t>{0xE6}, MemoryType::Card);
        otherEquipment(rig);
        EXPECT_EQ(ChooseInitialization(*rig.device, nullptr), InitializeKind::Scan);
    }
    {
        // The default rig holds an internal memory with no format on it.
        DeviceRig rig;
        Answers no;
        no.replies = {false};
        EXPECT_EQ(ChooseInitialization(*rig.device, &no), InitializeKind::Declined);
        // With no answerer every question counts as Yes, so the same memory that was declined
        // above now gets a scan.
        EXPECT_EQ(ChooseInitialization(*rig.device, nullptr), InitializeKind::Scan);
        ASSERT_TRUE(RunInitialization(*rig.device, InitializeKind::Scan, nullptr));
        // Once the scan has formatted the memory, a quick initialization is enough.
        EXPECT_EQ(ChooseInitialization(*rig.device, nullptr), InitializeKind::Quick);
        // Running Declined does nothing and reports failure.
        EXPECT_FALSE(RunInitialization(*rig.device, InitializeKind::Declined, nullptr));
    }
    {
        // A card as sold carries the card information structure: it is initialized with the scan.
        DeviceRig rig({0xE6}, std::vector<uint8_t>{0xE6}, MemoryType::Card);
        EXPECT_EQ(ChooseInitialization(*rig.device, nullptr), InitializeKind::Scan);
        // Contents recognised as nothing are refused.
        ASSERT_TRUE(rig.WriteRaw(0, std::vector<uint8_t>(kBlockSize, 0x11)));
        EXPECT_EQ(ChooseInitialization(*rig.device, nullptr), InitializeKind::NotRecognised);
    }
}

}  // namespace
