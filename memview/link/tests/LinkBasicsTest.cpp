// Checksums, error texts and block addresses: the pieces the protocol is built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memview/link/device/DeviceErrorText.h"
#include "memview/link/device/StringTable.h"
#include "memview/link/format/FlashGeometry.h"
#include "memview/link/format/WordChecksum.h"

using namespace zanto;

// The checksum is 0 minus the sum of the little-endian 16-bit words, cut to 16 bits. For 512 bytes
// of 0xFF, 256 words of 0xFFFF sum to 0xFFFF00; the low half 0xFF00 negates to 0x0100. Words 1 and
// 2 give 0x10000 − 3 = 0xFFFD, and 0xFFFF + 1 wraps to 0.
TEST(WordChecksum, ComplementsTheWordSum) {
    struct Case {
        std::vector<uint8_t> area;
        uint16_t checksum;
    };
    std::vector<uint8_t> ones(512, 0xFF), zeros(512, 0x00);
    const Case cases[] = {
        {ones, 0x0100},
        {zeros, 0x0000},
        {{0x01, 0x00, 0x02, 0x00}, 0xFFFD},  // words 1 and 2, little-endian
        {{0x00, 0x01}, 0xFF00},              // word 0x0100
        {{0xFF, 0xFF, 0x01, 0x00}, 0x0000},  // sum wraps to 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WordChecksum(c.area.data(), c.area.size()), c.checksum);
        EXPECT_TRUE(ChecksumPasses(c.area.data(), c.area.size(), c.checksum));
        // A checksum that is one off must fail, so ChecksumPasses compares against the exact
        // value.
        EXPECT_FALSE(ChecksumPasses(c.area.data(), c.area.size(),
                                    static_cast<uint16_t>(c.checksum + 1)));
    }
}

TEST(WordChecksum, SumsEveryWholeWordOfAnyAreaWhereverItStarts) {
    // Sizes around the eight-byte steps, odd sizes (the last byte is no word) and areas of all
    // 0xFF long enough to overflow 32-bit partial sums.
    std::vector<uint8_t> bytes(600000);
    // The bytes change with the index and again every 512 bytes, so a word that is skipped or
    // summed twice changes the result.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    std::vector<uint8_t> ones(bytes.size(), 0xFF);
    for (const std::vector<uint8_t>* area : {&bytes, &ones}) {
        // Starts 1 and 3 put the area off word alignment.
        for (size_t start : {0, 1, 3}) {
            for (size_t size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 512, 527, 528, 262144, 262152, 599990}) {
                uint32_t words = 0;
                // The reference sum joins bytes i and i+1 into a little-endian word and stops
                // before a lone last byte. On the long 0xFF area the uint32 total itself wraps
                // (about 300000 words of 0xFFFF), but 2^32 is a multiple of 2^16, so its low 16
                // bits are still correct.
                for (size_t i = 0; i + 1 < size; i += 2)
                    words += (*area)[start + i] | ((*area)[start + i + 1] << 8);
                EXPECT_EQ(WordSum(area->data() + start, size), static_cast<uint16_t>(words))
                    << start << " " << size;
            }
        }
    }
}

TEST(DeviceErrorText, IsTheStringAtThousandAndOnePlusCode) {
    struct Case {
        DeviceError error;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {DeviceError::None, " ", "None"},
        {DeviceError::NoPort, "No communication port.", "NoPort"},
        {DeviceError::Timeout, "Device communication time Out.", "Timeout"},
        {DeviceError::CardRemoved, "Flash memory removed.\nRetry after initializing.", "CardRemoved"},
        {DeviceError::Cancelled, " ", "Cancelled"},
        {DeviceError::Unstable,
         "Device memory is unstable.\nSelect Refresh and try again.\nIf you get the same error, "
         "select Initialize.",
         "Unstable"},
        {DeviceError::HandshakeFailed, "Authentication fail.", "HandshakeFailed"},
        {DeviceError::PortBusy, "Parallel port is currently unavailable.", "PortBusy"},
        {DeviceError::PageChecksum, "Checksum fail.", "PageChecksum"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(DeviceErrorText(c.error), c.text);
        // The text is string number 1001 plus the code. None and Cancelled both map to a single
        // space, so they are blank without being empty.
        EXPECT_STREQ(MemviewString(1001 + static_cast<unsigned>(c.error)), c.text);
        EXPECT_STREQ(DeviceErrorName(c.error), c.name);
    }
    // Every code has a text; nothing beyond the table does.
    for (uint16_t code = 0; code < kDeviceErrorCount; ++code)
        EXPECT_GT(std::string(DeviceErrorText(static_cast<DeviceError>(code))).size(), 0u) << code;
    // The first code past the table gives an empty text, and a name lookup far outside the table
    // gives "Unknown".
    EXPECT_STREQ(DeviceErrorText(static_cast<DeviceError>(kDeviceErrorCount)), "");
    EXPECT_STREQ(DeviceErrorName(static_cast<DeviceError>(999)), "Unknown");
}

// The cases lay the ten bytes out as follows. Bytes 1-2 hold the page address, low byte first.
// Byte 3 is 1 for a card. Bytes 4 and 5 both hold the chip position. Bytes 6-7 depend on the chip
// code. Bytes 8-9 hold the block within the chip, high byte first. Worked example: a 0x73 chip
// holds 512 blocks, so block 600 is 600 − 512 = 88 on position 1; its page is 88 × 64 = 5632 =
// 0x1600, and its in-chip bytes are 00 58.
TEST(BlockAddress, WalksTheFilledPositionsInOrder) {
    struct Case {
        std::array<uint8_t, 8> codes;
        MemoryType type;
        uint16_t block;
        std::array<uint8_t, 10> bytes;
    };
    const Case cases[] = {
        // Block 0 on a 0x75 chip.
        {{0x75}, MemoryType::Internal, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x20, 0x00, 0x00}},
        {{0x75}, MemoryType::Card, 0, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x20, 0x00, 0x00}},
        // 0x73 then 0xE6: block 600 is block 88 of position 1, page address 5632.
        {{0x73, 0xE6}, MemoryType::Internal, 600,
         {0x00, 0x00, 0x16, 0x00, 0x01, 0x01, 0x04, 0x10, 0x00, 0x58}},
        // Last block of the first chip, then first of the second.
        {{0x73, 0xE6}, MemoryType::Internal, 511,
         {0x00, 0xC0, 0x7F, 0x00, 0x00, 0x00, 0x02, 0x20, 0x01, 0xFF}},
        {{0x73, 0xE6}, MemoryType::Internal, 512,
         {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x04, 0x10, 0x00, 0x00}},
        // Empty positions are skipped.
        {{0x00, 0xE6}, MemoryType::Internal, 1, {0x00, 0x40, 0x00, 0x00, 0x01, 0x01, 0x04, 0x10, 0x00, 0x01}},
        // The last block of a full 0x75 chip: page address 65472.
        {{0x75}, MemoryType::Internal, 1023, {0x00, 0xC0, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x20, 0x03, 0xFF}},
        // Beyond the memory: position 0xFF, no geometry.
        {{0x73, 0xE6}, MemoryType::Internal, 768, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {{}, MemoryType::Card, 0, {0x00, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh table; codes past those listed in the case are zero, meaning an
        // empty position.
        ChipTable chips;
        chips.codes = c.codes;
        BlockAddress a = BuildBlockAddress(chips, c.type, c.block);
        EXPECT_EQ(a.bytes, c.bytes) << "block " << c.block;
    }
}

// Numbers with no text, such as 2, 1000 and 1027, give an empty string. Placeholders such as %1
// and %lu come back unexpanded.
TEST(StringTable, HoldsTheLibrarysTextsByNumber) {
    struct Case {
        unsigned id;
        const char* text;
    };
    const Case cases[] = {
        {5, "Initializing will delete all data. \nContinue?"},
        {7, "Cannot open or read file,\n %1(renamed to %2).\n\nContinue?"},
        {14, " Total Size: %luKB"},
        {101, "Cannot load device driver ZANTOPNP.VXD"},
        {131, "The Flash Memory format is an older version.\nPlease select Initialize to reformat "
              "the memory.\n"},
        {2, ""},
        {1000, ""},
        {1027, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(MemviewString(c.id), c.text) << c.id;
}
