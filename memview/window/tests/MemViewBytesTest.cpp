// The byte layouts and texts of the memory window that need no window: dragged entries, link
// shortcuts, the command record, and the row texts.
#include <gtest/gtest.h>

#include <cstring>

#include "memview/window/InternetShortcut.h"
#include "memview/window/MediaCommand.h"
#include "memview/window/MediaMemoryBlock.h"
#include "memview/window/MemoryRows.h"

namespace zanto::memview {
namespace {

// Encodes one FileEntry into a 128-byte buffer, the raw form that a stored row carries inside a
// dragged entry.
std::vector<uint8_t> Record(const std::string& name, uint32_t header, uint32_t size, uint8_t state) {
    FileEntry e;
    e.name = name;
    e.header = header;
    e.size = size;
    e.state = state;
    std::vector<uint8_t> r(128);
    e.Encode(r.data());
    return r;
}

TEST(MediaMemoryBlockTest, WritesTheLayoutByteForByte) {
    const std::vector<DraggedEntry> entries = {
        {0, Record("a.mp3", 0xFFFB9044, 4000, 0), {}},
        {2, {}, "/music/b.mp3"},
        {4, {}, "1"},  // copies from the other memory are not dragged on
        {6, {}, "http://h/c.mp3"},
    };
    // Four entries go in, but the state-4 entry is not written, so the block holds three records
    // and the third record has state 6.
    const std::vector<uint8_t> b = EncodeMediaMemoryBlock(MemoryType::Card, entries);
    // 12 + 148 + (12 + 21) + (1 + 21) + (14 + 21): the writers' sizing, state 4 included.
    ASSERT_EQ(b.size(), 12u + 148 + 33 + 22 + 35);
    // The layout as read here: byte 0 is the source memory and byte 4 the record count, and
    // records start at offset 8. Each record has its state at +4, a little-endian 16-bit length at
    // +16 and its data at +18.
    EXPECT_EQ(b[0], 1);  // source: card
    EXPECT_EQ(b[4], 3);  // three records
    EXPECT_EQ(b[8 + 4], 0);
    EXPECT_EQ(b[8 + 16] | (b[8 + 17] << 8), 128);
    EXPECT_EQ(0, std::memcmp(&b[8 + 18], entries[0].record.data(), 128));
    // The second record starts after the first one's 18-byte head and its 128 data bytes: 8 + 18 +
    // 128 = 154.
    const size_t second = 8 + 18 + 128;
    EXPECT_EQ(b[second + 4], 2);
    EXPECT_EQ(b[second + 16], 13);  // text and its zero
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[second + 18]), "/music/b.mp3");
    // The length 13 is the 12 characters of the path plus its zero.
    const size_t third = second + 18 + 13;
    EXPECT_EQ(b[third + 4], 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[third + 18]), "http://h/c.mp3");

    const auto back = DecodeMediaMemoryBlock(b.data(), b.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->source, MemoryType::Card);
    ASSERT_EQ(back->items.size(), 3u);
    EXPECT_EQ(back->items[0].name, "a.mp3");
    EXPECT_EQ(back->items[0].header, 0xFFFB9044u);
    EXPECT_EQ(back->items[0].size, 4000u);
    EXPECT_EQ(back->items[1].name, "/music/b.mp3");
    EXPECT_EQ(back->items[2].state, 6);
}

TEST(MediaMemoryBlockTest, MalformedBlocksReadOnlyWhatLiesInside) {
    // Each path is 10 characters plus its zero, so the first length is 11 and the second record
    // starts at 8 + 18 + 11 = 37.
    std::vector<uint8_t> b = EncodeMediaMemoryBlock(MemoryType::Internal, {{2, {}, "/x/one.mp3"}, {2, {}, "/x/two.mp3"}});
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        size_t items;
    };
    // A huge count still yields only the two records present. A length past the end yields no
    // records at all. Cutting at 47 leaves 10 of the second record's 18 head bytes, so one record
    // remains. Overwriting the first text's zero still yields two records, with the name held to
    // its 11-byte field.
    const Case cases[] = {
        {"count far past the end", [](auto& v) { v[4] = 0xFF; v[5] = 0xFF; v[6] = 0xFF; v[7] = 0xFF; }, 2},
        {"length past the end", [](auto& v) { v[8 + 16] = 0xFF; v[8 + 17] = 0xFF; }, 0},
        {"cut inside the second record", [](auto& v) { v.resize(8 + 18 + 11 + 10); }, 1},
        {"text without its zero", [](auto& v) { v[8 + 18 + 10] = 'z'; }, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> v = b;
        c.damage(v);
        const auto back = DecodeMediaMemoryBlock(v.data(), v.size());
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->items.size(), c.items) << c.what;
        for (const auto& item : back->items) EXPECT_LE(item.name.size(), 11u) << c.what;
    }
    // Fewer than the 8 head bytes, or no data at all, is refused.
    EXPECT_FALSE(DecodeMediaMemoryBlock(b.data(), 7));
    EXPECT_FALSE(DecodeMediaMemoryBlock(nullptr, 0));
}

TEST(InternetShortcutTest, ReadsTheAddressAsShortcutsWereAlwaysRead) {
    struct Case {
        const char* text;
        std::optional<std::string> address;
    };
    // Section and key names match in any case, and spaces may stand around the section. %XX and
    // '+' are decoded, backslashes turn into slashes, a spaced '=' stays in the value and a bare
    // '%' is kept. Without the section or the URL key there is no address.
    const Case cases[] = {
        {"[InternetShortcut]\r\nURL=http://host/My%20Song.mp3\r\n", "http://host/My Song.mp3"},
        {"[DEFAULT]\nBASEURL=http://other/\n  [internetshortcut]  \nurl=http://h/a+b%2fc.mp3 \n", "http://h/a b/c.mp3"},
        {"[InternetShortcut]\nURL = http://h/x.mp3\n", "= http://h/x.mp3"},
        {"[InternetShortcut]\nURL=http:\\\\host\\dir\\x.mp3\n", "http://host/dir/x.mp3"},
        {"[InternetShortcut]\nIconFile=x\n", std::nullopt},
        {"URL=http://no/section.mp3\n", std::nullopt},
        {"[InternetShortcut]\nURL=http://h/100%\n", "http://h/100%"},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortcutAddress(c.text), c.address) << c.text;
}

TEST(InternetShortcutTest, MozUrlLinesAlternateAddressAndTitle) {
    // Only the address lines are kept, with \n or \r\n line ends. The file: address is dropped,
    // and both '%20' and '+' decode to a space.
    const std::u16string text = u"http://a/1.mp3\nFirst\r\nfile:///etc/passwd\nNope\nhttps://b/2.mp3\nSecond";
    EXPECT_EQ(MozUrlAddresses(text), (std::vector<std::string>{"http://a/1.mp3", "https://b/2.mp3"}));
    EXPECT_EQ(MozUrlAddresses(u"http://a/My%20Song+1.mp3\nMy Song"), std::vector<std::string>{"http://a/My Song 1.mp3"});
}

TEST(MediaCommandTest, ParsesTheRecordAndRefusesOtherKinds) {
    const std::string raw = EncodeMediaCommand(8, 1, "C:\\Music\\Song.MP3");
    // 0x1234 is the accepted kind and 272 the needed size. Another kind, one byte less or no data
    // is refused.
    auto c = ParseMediaCommand(raw.data(), 0x1234, 272);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->command, 8u);
    EXPECT_TRUE(c->internal);
    EXPECT_EQ(CommandFileName(c->path), "Song.MP3");
    EXPECT_FALSE(ParseMediaCommand(raw.data(), 0x1235, 272));
    EXPECT_FALSE(ParseMediaCommand(raw.data(), 0x1234, 271));
    EXPECT_FALSE(ParseMediaCommand(nullptr, 0x1234, 272));

    // A path that fills its field without a zero ends at the field's end.
    std::string full = EncodeMediaCommand(1, 2, "");
    // The path field is bytes 12 to 271. Filled with 'a' and no zero, it is read as all 260
    // characters.
    std::memset(full.data() + 12, 'a', 260);
    c = ParseMediaCommand(full.data(), 0x1234, 272);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->internal);
    EXPECT_EQ(c->path.size(), 260u);

    // UTF-16 text, also unterminated, with a lone surrogate.
    std::string wide = EncodeMediaCommand(8, 1, "");
    // Byte 8 set to 1 marks the path as UTF-16; 130 units of 'b' fill the 260-byte field.
    wide[8] = 1;
    for (int i = 0; i < 130; ++i) {
        wide[12 + 2 * i] = 'b';
        wide[13 + 2 * i] = 0;
    }
    // Unit 5 becomes 0xD800, a high surrogate with no partner, and it is read as '?': 5 + 1 + 124
    // = 130 characters.
    wide[12 + 2 * 5] = 0x00;
    wide[13 + 2 * 5] = char(0xD8);
    c = ParseMediaCommand(wide.data(), 0x1234, 272);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->path, "bbbbb?" + std::string(124, 'b'));
}

TEST(MemoryRowsTest, NumbersAndSizeLines) {
    // The row number is padded to two places: index 0 gives ' 1.', index 50 gives '51.'.
    EXPECT_EQ(NumberedName(0, "a.mp3"), " 1. a.mp3");
    EXPECT_EQ(NumberedName(50, "d"), "51. d");
    // Sizes are the argument times 32KB: 10 gives 320KB, 1536 gives 49152KB.
    EXPECT_EQ(RemainSizeText(10), " Remain Size: 320KB");
    EXPECT_EQ(TotalSizeText(1536), " Total Size: 49152KB");
    EXPECT_EQ(IconOf(0, true), kIconStoredPlay);
    EXPECT_EQ(IconOf(0, false), kIconStoredData);
    EXPECT_EQ(IconOf(1, true), kIconIncomplete);
    EXPECT_EQ(IconOf(6, true), kIconWaiting);
}

}  // namespace
}  // namespace zanto::memview
