// The device operations against the virtual player: refresh, commit, relocation, initialize,
// conversion, format check and file blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "memview/link/transfer/ProgressSink.h"
#include "memview/link/tests/DeviceRig.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// A directory image for a memory of `total` blocks, checksummed.
std::vector<uint8_t> DirectoryBytes(uint16_t total, uint16_t version,
                                    const std::function<void(DirectoryImage&)>& change = {}) {
    DirectoryImage im;
    // The call is made with a fixed 5000 for every directory these tests build; only the block
    // total and the version vary between callers.
    MakeEmptyDirectory(im, total, 5000);
    im.SetVersion(version);
    // The caller's edit is applied before ComputeChecksums, so even nonsensical contents still
    // carry valid checksums; cases that want a checksum failure flip a byte of the returned copy
    // afterwards.
    if (change) change(im);
    im.ComputeChecksums();
    // Exactly one block's worth of bytes is copied out, so the result can go straight to WriteRaw
    // as a block's contents.
    return std::vector<uint8_t>(im.Bytes(), im.Bytes() + kBlockSize);
}

// The iterator pair reads the stream to its end in binary mode; a file that cannot be opened gives
// an empty vector, which then fails the comparison with the expected pattern.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Keeps every percentage a device posts, in order, and can run a hook on each one; tests use the
// hook to cancel or cut power once progress passes a mark, so the interruption lands
// mid-operation.
struct Recorder : ProgressSink {
    std::vector<int> seen;
    std::function<void(int)> then;
    void PostProgress(int percent) override {
        seen.push_back(percent);
        if (then) then(percent);
    }
};

// Each case builds a fresh rig with both memories, prepares the chosen one, then checks
// CheckFormat's return value and the state it reports.
TEST(DeviceOperationsTest, CheckFormatRecognisesEveryState) {
    // 0xE6 chips: 256 blocks each.
    struct Case {
        const char* what;
        MemoryType type;
        std::function<void(DeviceRig&)> prepare;
        bool result;
        FormatState state;
    };
    // A valid, checksummed directory that carries the version these tests treat as older.
    auto older = [](DeviceRig& r) { r.WriteRaw(0, DirectoryBytes(256, 0x00FF)); };
    // A factory, so the same damage can be applied to either version; the bit flip happens after
    // DirectoryBytes has already computed the checksums.
    auto damaged = [](uint16_t version) {
        return [version](DeviceRig& r) {
            auto bytes = DirectoryBytes(256, version);
            bytes[0x5000] ^= 0x21;  // the body checksum no longer adds up
            r.WriteRaw(0, bytes);
        };
    };
    // Places kCardSignature at a byte offset inside a zeroed block. The cases show that offsets 0
    // and 8192 are recognised as other equipment, while offset 8000 gives Unknown and a false
    // result.
    auto signatureAt = [](uint16_t block, size_t offset) {
        return [block, offset](DeviceRig& r) {
            // Block 0 holds neither a directory nor the signature nor erased flash.
            if (block != 0) r.WriteRaw(0, std::vector<uint8_t>(kBlockSize, 0x11));
            std::vector<uint8_t> b(kBlockSize, 0x00);
            std::memcpy(b.data() + offset, kCardSignature, sizeof kCardSignature);
            r.WriteRaw(block, b);
        };
    };
    // Writes 0xFF straight into the player's raw pages of block 0, bypassing the link. On a card
    // this turns the as-sold contents into erased flash, which the cases show is reported as
    // NeedsScan rather than OtherEquipment.
    auto eraseBlockZero = [](DeviceRig& r) {
        for (size_t page = 0; page < kPagesPerBlock; ++page)
            std::memset(r.player().BlockPage(r.type(), 0, page), 0xFF, kPageRawSize);
    };
    // Among the internal-memory cases, only the disconnected player makes CheckFormat return
    // false. On a card, a new one as sold reads as other equipment, and a damaged directory splits
    // by version into NeedsScan and OlderFormatDamaged.
    const Case cases[] = {
        {"initialized", MemoryType::Internal,
         [](DeviceRig& r) { ASSERT_TRUE(r.device->InitializeQuick()); }, true,
         FormatState::Formatted},
        {"erased internal", MemoryType::Internal, [](DeviceRig&) {}, true, FormatState::NeedsScan},
        {"damaged internal", MemoryType::Internal, damaged(0x0100), true, FormatState::NeedsScan},
        {"older version", MemoryType::Internal, older, true, FormatState::OlderFormat},
        {"older version card", MemoryType::Card, older, true, FormatState::OlderFormat},
        {"damaged card of this version", MemoryType::Card, damaged(0x0100), true,
         FormatState::NeedsScan},
        {"damaged older card", MemoryType::Card, damaged(0x00FF), true,
         FormatState::OlderFormatDamaged},
        {"other equipment, block 0", MemoryType::Card, signatureAt(0, 0), true,
         FormatState::OtherEquipment},
        {"other equipment, block 1 at 8192", MemoryType::Card, signatureAt(1, 8192), true,
         FormatState::OtherEquipment},
        {"signature off the quarter offsets", MemoryType::Card, signatureAt(0, 8000), false,
         FormatState::Unknown},
        {"new card as sold", MemoryType::Card, [](DeviceRig&) {}, true,
         FormatState::OtherEquipment},
        {"erased card", MemoryType::Card, eraseBlockZero, true, FormatState::NeedsScan},
        {"player gone", MemoryType::Internal, [](DeviceRig& r) { r.player().DisconnectAfter(0); },
         false, FormatState::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both memories are present in every rig, so card cases and internal cases share one
        // setup; c.type alone decides which memory the device addresses.
        DeviceRig rig({0xE6}, std::vector<uint8_t>{0xE6}, c.type);
        c.prepare(rig);
        // The state is seeded with Formatted, so any case expecting another state can only pass if
        // CheckFormat wrote it, including on a false return.
        FormatState state = FormatState::Formatted;
        EXPECT_EQ(rig.device->CheckFormat(&state), c.result);
        EXPECT_EQ(state, c.state);
    }
}

// Each case writes block 0 raw on a fresh rig and checks the error that Refresh leaves behind.
TEST(DeviceOperationsTest, RefreshReportsWhyADirectoryCannotBeUsed) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block0;
        DeviceError expected;
    };
    // A directory built for 512 blocks on a 256-block memory fails its directory checksum, and so
    // does a relocation to block 256, one past the last block. A relocation to block 9, which
    // still holds erased flash, fails instead with a page checksum error when that block is read.
    const Case cases[] = {
        {"valid", DirectoryBytes(256, 0x0100), DeviceError::None},
        {"older version", DirectoryBytes(256, 0x00FF), DeviceError::UnsupportedVersion},
        {"other total", DirectoryBytes(512, 0x0100), DeviceError::DirectoryChecksum},
        {"relocation outside the memory",
         DirectoryBytes(256, 0x0100, [](DirectoryImage& im) { im.SetRelocation(256); }),
         DeviceError::DirectoryChecksum},
        {"relocation to an erased block",
         DirectoryBytes(256, 0x0100, [](DirectoryImage& im) { im.SetRelocation(9); }),
         DeviceError::PageChecksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceRig rig;
        ASSERT_TRUE(rig.WriteRaw(0, c.block0));
        // The boolean result and LastError must agree: true exactly when no error is expected.
        EXPECT_EQ(rig.device->Refresh(), c.expected == DeviceError::None);
        EXPECT_EQ(rig.device->LastError(), c.expected);
        // Neither a successful nor a failed refresh leaves changes pending in the loaded image.
        EXPECT_FALSE(rig.device->ImageChanged());
    }
}

TEST(DeviceOperationsTest, CommitLeavesWaitingEntriesOutOfTheWrittenCopy) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    // Starts from an empty, formatted directory, both loaded and on the memory.
    ASSERT_TRUE(d.InitializeQuick());
    // StoreFile runs inside the link so the file's data reaches the flash; it returns the new
    // entry's index, here 0.
    ASSERT_TRUE(rig.InLink(d, [&] { return StoreFile(d, "kept.mp3", Pattern(40000, 1)) == 0; }));
    // The waiting file reserves three blocks in the loaded map; the HTTP entry has size zero and
    // reserves none.
    ASSERT_EQ(d.AddEntry("waiting.mp3", 0, 3 * 32768, EntryState::WaitingFile), 1);
    ASSERT_EQ(d.AddEntry("http.mp3", 0, 0, EntryState::WaitingHttp), 2);
    const uint16_t usedLoaded = d.Image().Used();
    const uint16_t reserved = d.Entry(1)->firstBlock;

    // Commit writes a copy without the two waiting entries, yet the loaded image keeps them, their
    // reserved blocks and its used count, and no longer counts as changed.
    ASSERT_TRUE(d.Commit());
    EXPECT_FALSE(d.ImageChanged());
    EXPECT_EQ(d.PlayCount(), 3);  // the loaded image keeps them
    EXPECT_EQ(d.Image().Used(), usedLoaded);
    EXPECT_EQ(d.Image().Usage(reserved), kBlockUsed);

    // A second commit still matches what was written: no mismatch with our own copy.
    EXPECT_TRUE(d.Commit());

    // A second device reads the memory afresh and so sees only what was written: one entry, with
    // the three reserved blocks freed, unlinked and taken off the used count.
    auto other = rig.NewDevice();
    ASSERT_TRUE(other->Refresh());
    EXPECT_EQ(other->PlayCount(), 1);
    EXPECT_EQ(other->Entry(0)->name, "kept.mp3");
    EXPECT_EQ(other->Image().Usage(reserved), kBlockFree);
    EXPECT_EQ(other->Image().Used(), usedLoaded - 3);
    EXPECT_EQ(other->Image().Link(reserved), 0);

    // Another program changes the directory: the loaded copy no longer matches.
    ASSERT_TRUE(other->RenameEntry(0, "renamed.mp3"));
    // Once the other device commits, the memory no longer matches the copy d loaded, so d's commit
    // is refused with ViewMismatch rather than overwriting it.
    ASSERT_TRUE(other->Commit());
    EXPECT_FALSE(d.Commit());
    EXPECT_EQ(d.LastError(), DeviceError::ViewMismatch);
}

TEST(DeviceOperationsTest, DirectoryMovesWhenBlockZeroIsBadAndNothingIsOverwritten) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    // The bad mark is placed only in the loaded map, not on the player, so block 0 can still be
    // written and read back as the pointer copy.
    d.Image().MarkBad(0);
    ASSERT_TRUE(d.InitializeQuick());
    // first is the block the initial directory was moved to.
    const uint16_t first = d.Image().DirectoryBlock();
    EXPECT_NE(first, 0);
    // The loaded image holds the checksums of the copy that is in force: a commit matches.
    ASSERT_TRUE(d.Commit()) << DeviceErrorName(d.LastError());
    // The commit writes to a block other than the one in force, so the live copy is never
    // overwritten mid-write.
    ASSERT_NE(d.Image().DirectoryBlock(), first);
    ASSERT_TRUE(d.Commit());
    ASSERT_EQ(d.Image().DirectoryBlock(), first);  // back and forth between two blocks

    // Block 0 names the moved copy; the moved copy names none.
    DirectoryImage raw0, rawR;
    // Both blocks are read raw and parsed here, bypassing Refresh, to check what each copy records
    // on its own.
    auto b0 = rig.BlockData(0), bR = rig.BlockData(first);
    std::memcpy(raw0.Bytes(), b0.data(), kBlockSize);
    std::memcpy(rawR.Bytes(), bR.data(), kBlockSize);
    EXPECT_EQ(raw0.Relocation(), first);
    EXPECT_TRUE(raw0.ChecksumsValid());
    EXPECT_EQ(rawR.Relocation(), kNoBlock);
    EXPECT_TRUE(rawR.ChecksumsValid());
    // The moved copy keeps block 0's bad mark and counts its own block as used.
    EXPECT_EQ(rawR.Usage(0), kBlockBad);
    EXPECT_EQ(rawR.Usage(first), kBlockUsed);

    // Several files, each committed as a download does; each commit moves the directory to a
    // fresh block and gives the old one back.
    std::vector<std::vector<uint8_t>> files = {Pattern(40000, 1), Pattern(70000, 2),
                                               Pattern(32768, 3), Pattern(5, 4)};
    ASSERT_TRUE(rig.InLink(d, [&] {
        for (size_t i = 0; i < files.size(); ++i) {
            // Each file is appended in turn, so StoreFile must return index i.
            if (StoreFile(d, "f" + std::to_string(i), files[i]) != int(i)) return false;
            // After each store, no block on any stored file's chain may coincide with the
            // directory's current block; chains are walked until link 0.
            const uint16_t dir = d.Image().DirectoryBlock();
            EXPECT_EQ(d.Image().Usage(dir), kBlockUsed);
            for (int e = 0; e <= int(i); ++e) {
                for (uint16_t b = d.Entry(e)->firstBlock; b != 0; b = d.Image().Link(b))
                    EXPECT_NE(b, dir) << "file " << e << " runs through the directory";
            }
        }
        return true;
    }));

    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh()) << DeviceErrorName(fresh->LastError());
    const DirectoryImage& im = fresh->Image();
    EXPECT_EQ(im.DirectoryBlock(), d.Image().DirectoryBlock());
    // Used blocks: the directory and the files' blocks, nothing leaked.
    EXPECT_EQ(im.Used(), 1 + 2 + 3 + 1 + 1);
    EXPECT_EQ(im.BadCount(), 1);
    // Used, free and bad blocks must add up to the total exactly, so no block is counted twice or
    // lost.
    EXPECT_EQ(uint32_t(im.Used()) + im.FreeCount() + im.BadCount(), im.Total());
    // Every file is read back through the fresh device and compared byte for byte.
    ASSERT_TRUE(rig.InLink(*fresh, [&] {
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string out = rig.dir() / ("out" + std::to_string(i));
            if (!fresh->ReadFileToPath(int(i), out)) return false;
            EXPECT_EQ(ReadFile(out), files[i]) << i;
        }
        return true;
    }));
}

TEST(DeviceOperationsTest, DirectoryWriteMovesOnWhenTheChosenBlockIsBad) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    d.Image().MarkBad(0);
    // The erase failures on blocks 1 and 2 make the directory write try each of them in turn; both
    // end up marked bad, and the directory lands on block 3.
    rig.player().FailErase(rig.type(), 1);
    rig.player().FailErase(rig.type(), 2);
    ASSERT_TRUE(d.InitializeQuick());
    EXPECT_EQ(d.Image().DirectoryBlock(), 3);
    EXPECT_EQ(d.Image().Usage(1), kBlockBad);
    EXPECT_EQ(d.Image().Usage(2), kBlockBad);
    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh());
    // Three bad blocks reach the memory: block 0 from the loaded map, plus the two failed erases.
    EXPECT_EQ(fresh->Image().BadCount(), 3);

    // Nowhere to move to: every other block holds data.
    for (uint16_t b = 4; b < 256; ++b) d.Image().MarkUsed(b);
    // With 0 to 2 bad, 3 holding the directory and 4 to 255 used, no free block is left.
    // CommitImage fails with NoSpace, and the image stays marked as changed so the edits are kept.
    EXPECT_FALSE(rig.InLink(d, [&] { return d.CommitImage(); }));
    EXPECT_EQ(d.LastError(), DeviceError::NoSpace);
    EXPECT_TRUE(d.ImageChanged());
    // The directory that was there is untouched.
    auto after = rig.NewDevice();
    ASSERT_TRUE(after->Refresh());
    EXPECT_EQ(after->Image().DirectoryBlock(), 3);
}

TEST(DeviceOperationsTest, PowerCutDuringADirectoryWriteNeverPassesForADirectory) {
    // Runs once with the directory in block 0, and once relocated because block 0 is marked bad.
    for (bool relocated : {false, true}) {
        SCOPED_TRACE(relocated ? "relocated" : "block 0");
        // How many register operations one commit takes.
        uint64_t span = 0;
        {
            // A dry run counts the register reads and writes that one commit takes, so the cut
            // points below fall inside a commit.
            DeviceRig rig;
            if (relocated) rig.device->Image().MarkBad(0);
            ASSERT_TRUE(rig.device->InitializeQuick());
            rig.player().ResetCounters();
            ASSERT_TRUE(rig.InLink(*rig.device, [&] { return rig.device->CommitImage(); }));
            span = rig.player().RegisterReads() + rig.player().RegisterWrites();
        }
        // Stepping by span / 23 from 1 gives about 23 cut points, each tried on a fresh rig.
        ASSERT_GT(span, 1000u);
        int oldSeen = 0, newSeen = 0, errors = 0;
        for (uint64_t cut = 1; cut < span; cut += span / 23) {
            DeviceRig rig;
            MemoryDevice& d = *rig.device;
            if (relocated) d.Image().MarkBad(0);
            ASSERT_TRUE(d.InitializeQuick());
            // The committed directory holds only 'a'; 'b' exists only in the loaded image, so a
            // reader sees two entries only if the new commit was fully written.
            ASSERT_TRUE(rig.InLink(d, [&] { return StoreFile(d, "a", Pattern(100, 1)) == 0; }));
            ASSERT_EQ(d.AddEntry("b", 0, 0, EntryState::Stored), 1);
            // The power drops after `cut` further register operations, partway through the commit.
            rig.player().PowerCutAfter(cut);
            // The result is ignored: depending on the cut, the commit may or may not have
            // finished.
            rig.InLink(d, [&] { return d.CommitImage(); });
            // Reconnect brings the player back so a fresh device can read whatever the memory now
            // holds.
            rig.player().Reconnect();

            auto fresh = rig.NewDevice();
            // A directory that loads must be either the old one or the new one, whole and with
            // counts that add up; any other outcome must be a checksum error, never a half-written
            // directory accepted as valid.
            if (fresh->Refresh()) {
                const DirectoryImage& im = fresh->Image();
                EXPECT_TRUE(im.ChecksumsValid());
                EXPECT_EQ(uint32_t(im.Used()) + im.FreeCount() + im.BadCount(), im.Total());
                ASSERT_GE(im.PlayCount(), 1);
                EXPECT_EQ(im.Entry(0)->name, "a");
                if (im.PlayCount() == 2) {
                    EXPECT_EQ(im.Entry(1)->name, "b");
                    ++newSeen;
                } else {
                    EXPECT_EQ(im.PlayCount(), 1);
                    ++oldSeen;
                }
            } else {
                const DeviceError e = fresh->LastError();
                EXPECT_TRUE(e == DeviceError::PageChecksum || e == DeviceError::DirectoryChecksum)
                    << DeviceErrorName(e);
                ++errors;
            }
        }
        // At least 21 of the cut points must have run and been classified as one of the three
        // outcomes.
        EXPECT_GT(oldSeen + newSeen + errors, 20);
        // A moved directory is written to a new block before block 0 points at it, so a cut
        // during that write leaves the old directory readable.
        if (relocated) {
            EXPECT_GT(oldSeen, 5);
        }
    }
}

TEST(DeviceOperationsTest, InitializeWithScanMarksFactoryBadBlocks) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    // These are factory bad marks on the player itself, unlike MarkBad, which changes only the
    // loaded map.
    rig.player().MarkFactoryBad(rig.type(), 0);
    rig.player().MarkFactoryBad(rig.type(), 77);
    d.Image().MarkBad(100);  // an old mark that a scan must not carry over
    Recorder progress;
    ASSERT_TRUE(d.InitializeWithScan(&progress));
    // There is one report per block for the 256 blocks scanned, ending at 100, and the progress
    // value stays at 100 afterwards.
    EXPECT_EQ(progress.seen.size(), 256u);
    EXPECT_EQ(progress.seen.back(), 100);
    EXPECT_EQ(d.Progress(), 100);
    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh());
    const DirectoryImage& im = fresh->Image();
    EXPECT_EQ(im.Usage(0), kBlockBad);
    EXPECT_EQ(im.Usage(77), kBlockBad);
    EXPECT_EQ(im.Usage(100), kBlockFree);
    EXPECT_EQ(im.BadCount(), 2);
    EXPECT_EQ(im.Used(), 1);  // the moved directory
    EXPECT_NE(im.DirectoryBlock(), 0);

    // Cancelled half-way: nothing is written.
    DeviceRig other;
    Recorder stop;
    // The cancel event is set from inside the progress callback, so the scan stops at the first
    // report of 50 or more.
    stop.then = [&](int p) {
        if (p >= 50) other.device->CancelEvent().Set();
    };
    EXPECT_FALSE(other.device->InitializeWithScan(&stop));
    EXPECT_EQ(other.device->LastError(), DeviceError::Cancelled);
    auto check = other.NewDevice();
    // Refresh fails on a new device, so the cancelled scan wrote no directory.
    EXPECT_FALSE(check->Refresh());
}

TEST(DeviceOperationsTest, ConversionOfAnOlderFormatAndItsInterruption) {
    struct Case {
        const char* what;
        bool damaged;
        bool powerCut;  // else cancelled by the user
    };
    for (const Case& c : {Case{"older version", false, false},
                          Case{"older version, damaged", true, false},
                          Case{"older version, power cut", false, true},
                          Case{"older version, damaged, power cut", true, true}}) {
        SCOPED_TRACE(c.what);
        DeviceRig rig;
        // The older directory marks block 40 bad and records one play entry; block 12 is given
        // data so the conversion's clearing can be checked.
        auto dir = DirectoryBytes(256, 0x00FF, [](DirectoryImage& im) {
            im.MarkBad(40);
            im.SetPlayCount(1);
        });
        // Flipping a byte after checksumming turns this into the damaged older directory.
        if (c.damaged) dir[0x6000] ^= 1;
        ASSERT_TRUE(rig.WriteRaw(0, dir));
        ASSERT_TRUE(rig.WriteRaw(12, Pattern(kBlockSize, 9)));

        // Interrupted half-way: still recognised as older format, so it can be run again.
        Recorder stop;
        bool cut = false;
        // The hook acts only once, at the first report of 50 or more; `cut` stops it from acting
        // again.
        stop.then = [&](int p) {
            if (p < 50 || cut) return;
            cut = true;
            if (c.powerCut) {
                rig.player().PowerCutAfter(50000);  // inside the next block's fill
            } else {
                rig.device->CancelEvent().Set();
            }
        };
        // The error tells the two interruptions apart: NotConnected when the player lost power,
        // Cancelled when the event was set.
        EXPECT_FALSE(rig.device->ConvertFormat(&stop));
        EXPECT_EQ(rig.device->LastError(),
                  c.powerCut ? DeviceError::NotConnected : DeviceError::Cancelled);
        // Reconnect is needed before any new device can read the memory after a power cut.
        rig.player().Reconnect();
        FormatState state = FormatState::Unknown;
        ASSERT_TRUE(rig.NewDevice()->CheckFormat(&state));
        EXPECT_EQ(state, FormatState::OlderFormat);

        Recorder progress;
        // The second run starts from the same older directory and must report 100 at the end.
        ASSERT_TRUE(rig.device->ConvertFormat(&progress)) << DeviceErrorName(rig.device->LastError());
        EXPECT_EQ(progress.seen.back(), 100);
        ASSERT_TRUE(rig.NewDevice()->CheckFormat(&state));
        EXPECT_EQ(state, FormatState::Formatted);
        auto fresh = rig.NewDevice();
        ASSERT_TRUE(fresh->Refresh());
        // Conversion leaves an empty play list at kFormatVersion, and block 40 is still bad in the
        // new map.
        EXPECT_EQ(fresh->PlayCount(), 0);
        EXPECT_EQ(fresh->Image().Version(), kFormatVersion);
        EXPECT_EQ(fresh->Image().Usage(40), c.damaged ? kBlockBad : kBlockBad);
        // Old data is cleared; the bad block carries a bad mark the scan will see.
        EXPECT_EQ(rig.BlockData(12), std::vector<uint8_t>(kBlockSize, 0xFF));
        EXPECT_NE(rig.Spare(40, 0)[5], 0xFF);
    }
}

TEST(DeviceOperationsTest, WriteChainBlockMovesPastBadBlocksAndRelinksThePrevious) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    ASSERT_TRUE(d.InitializeQuick());
    auto one = Pattern(kBlockSize, 1), two = Pattern(kBlockSize, 2);
    // Block 1 takes the first chunk; blocks 2 and 3 fail; the second chunk lands on 4.
    rig.player().FailVerify(rig.type(), 2, 100);
    rig.player().FailProgram(rig.type(), 3);
    ASSERT_TRUE(rig.InLink(d, [&] {
        // block is in-out: WriteChainBlock writes to it, or to the next usable block, and updates
        // it to where the data went; next, when it is asked for, receives the block reserved to
        // follow.
        uint16_t block = 1, next = 0;
        if (!d.WriteChainBlock(block, one.data(), &next)) return false;
        EXPECT_EQ(block, 1);
        // The follower reported after block 1 is block 2, the next free block, before its failure
        // is known.
        EXPECT_EQ(next, 2);
        block = next;
        // Passing nullptr asks for no follower, so this chunk ends the chain.
        if (!d.WriteChainBlock(block, two.data(), nullptr)) return false;
        EXPECT_EQ(block, 4);
        return true;
    }));
    // Block 1 first named block 2 as its follower, but that link was rewritten to 4 once 2 and 3
    // had failed.
    EXPECT_EQ(d.Image().Link(1), 4);
    EXPECT_EQ(d.Image().Link(4), 0);
    EXPECT_EQ(d.Image().Usage(2), kBlockBad);
    EXPECT_EQ(d.Image().Usage(3), kBlockBad);
    EXPECT_EQ(rig.BlockData(4), two);
    EXPECT_EQ(rig.BlockData(1), one);
    // Block 1's link page now names block 4 as its next block.
    const uint8_t* spare = rig.Spare(1, 63);
    const uint8_t nextAddress[6] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00};  // page 256 = 64 x 4
    // The spare area of page 63, the last of block 1's 64 pages, holds the next block's address as
    // six bytes.
    EXPECT_EQ(0, std::memcmp(spare, nextAddress, 6));

    // Ten bad blocks in a row give up.
    DeviceRig worse;
    ASSERT_TRUE(worse.device->InitializeQuick());
    // All ten blocks, 1 to 10, fail programming; the write gives up with BadBlock after marking
    // each of them bad.
    for (uint16_t b = 1; b <= 10; ++b) worse.player().FailProgram(worse.type(), b);
    ASSERT_FALSE(worse.InLink(*worse.device, [&] {
        uint16_t block = 1;
        return worse.device->WriteChainBlock(block, one.data(), nullptr);
    }));
    EXPECT_EQ(worse.device->LastError(), DeviceError::BadBlock);
    EXPECT_EQ(worse.device->Image().BadCount(), 10);
}

TEST(DeviceOperationsTest, ReadFileToPathFollowsTheChainSafely) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    ASSERT_TRUE(d.InitializeQuick());
    // The 65536-byte file fills exactly two blocks, while 70000 bytes needs a third, partly filled
    // block.
    const auto exact = Pattern(65536, 3), odd = Pattern(70000, 4);
    ASSERT_TRUE(rig.InLink(d, [&] {
        return StoreFile(d, "exact", exact) == 0 && StoreFile(d, "odd", odd) == 1;
    }));
    const std::string out = rig.dir() / "out.bin";
    Recorder progress;
    ASSERT_TRUE(rig.InLink(d, [&] { return d.ReadFileToPath(0, out, &progress); }));
    EXPECT_EQ(ReadFile(out), exact);
    // One report per block read: two blocks give 50, then 100.
    EXPECT_EQ(progress.seen, (std::vector<int>{50, 100}));
    // On success the done event is set and the progress value returns to 0, unlike after
    // InitializeWithScan, which leaves it at 100.
    EXPECT_TRUE(d.DoneEvent().IsSet());
    EXPECT_EQ(d.Progress(), 0);
    ASSERT_TRUE(rig.InLink(d, [&] { return d.ReadFileToPath(1, out); }));
    EXPECT_EQ(ReadFile(out), odd);

    // Corrupt chains from the player: a loop and a link past the memory end with an error and
    // leave no partial file.
    std::remove(out.c_str());
    struct Case {
        const char* what;
        uint16_t link;
    };
    // The replaced link points back to the first block, past the 256-block memory, or far past
    // both.
    for (const Case& c : {Case{"loop", 0}, Case{"past the memory", 300}, Case{"past the table", 9000}}) {
        SCOPED_TRACE(c.what);
        DirectoryImage& im = d.Image();
        FileEntry e = *im.Entry(1);
        // The second block's link is replaced, and the size raised to ten blocks, so the reader
        // keeps following the chain into the bad link rather than stopping at the file's end.
        const uint16_t second = im.Link(e.firstBlock);
        const uint16_t saved = im.Link(second);
        im.SetLink(second, c.link == 0 ? e.firstBlock : c.link);
        e.size = 10 * 32768;
        im.StoreEntry(1, e);
        // Each case must fail with some error and leave no output file behind.
        EXPECT_FALSE(rig.InLink(d, [&] { return d.ReadFileToPath(1, out); }));
        EXPECT_NE(d.LastError(), DeviceError::None);
        EXPECT_FALSE(std::ifstream(out).good());
        d.ClearError();
        // The link and size are restored so the next case starts from a valid chain.
        im.SetLink(second, saved);
        e.size = 70000;
        im.StoreEntry(1, e);
    }

    // Called outside InLink, an unopenable destination still ends with CannotOpenFile.
    EXPECT_FALSE(d.ReadFileToPath(1, rig.dir() / "no/such/folder/x"));
    EXPECT_EQ(d.LastError(), DeviceError::CannotOpenFile);
}

// Directories that pass their checksums but whose contents are garbage: every operation on them
// ends, stays inside its tables and leaves counts that add up.
TEST(DeviceOperationsTest, CorruptButChecksummedDirectoriesAreHandledSafely) {
    // A fixed seed makes the garbage the same on every run; next returns the new state with its
    // low eight bits dropped.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        DeviceRig rig;
        // Random bytes from offset 0x200 on, plus random links, counts and totals, are all
        // checksummed afterwards, so Refresh accepts the directory. Rounds 0 to 2 keep links below
        // 256; rounds 3 to 5 allow any 16-bit value.
        auto bytes = DirectoryBytes(256, 0x0100, [&](DirectoryImage& im) {
            for (size_t i = 0x200; i < kBlockSize; ++i) im.Bytes()[i] = uint8_t(next());
            // Links mostly inside the memory so that chains are long and loop.
            for (uint32_t b = 0; b < 8192; ++b) im.SetLink(b, uint16_t(next() % (round < 3 ? 256 : 65536)));
            im.SetPlayCount(int(next() % 256));
            im.SetDataCount(int(next() % 256));
            im.SetUsed(uint16_t(next()));
            im.SetFreeCount(uint16_t(next()));
        });
        ASSERT_TRUE(rig.WriteRaw(0, bytes));
        MemoryDevice& d = *rig.device;
        ASSERT_TRUE(d.Refresh()) << DeviceErrorName(d.LastError());
        // Whatever counts were stored, the loaded directory must report at most 50 play entries
        // and 10 data entries.
        EXPECT_LE(d.PlayCount(), 50);
        EXPECT_LE(d.DataCount(), 10);
        ASSERT_TRUE(rig.InLink(d, [&] {
            // Only indexes that the image calls valid are read; each read may fail, and its error
            // is cleared so the next read starts clean.
            for (int i : {0, 1, 50}) {
                if (!d.Image().IsValidIndex(i)) continue;
                d.ReadFileToPath(i, rig.dir() / "out");
                d.ClearError();
            }
            return true;
        }));
        // When AddEntry manages to reserve space in the random map, its chain must be exactly
        // three blocks long and end at link 0; the walk is capped at 10 so a looping chain still
        // ends.
        const int added = d.AddEntry("new", 0, 3 * 32768, EntryState::WaitingFile);
        if (added >= 0) {
            // Reserved inside the memory, never on block 0.
            int blocks = 0;
            for (uint16_t b = d.Entry(added)->firstBlock; b != 0 && blocks < 10; b = d.Image().Link(b)) {
                EXPECT_LT(b, 256);
                ++blocks;
            }
            EXPECT_EQ(blocks, 3);
        }
        d.ClearError();
        // Moves, swaps and deletes on the garbage must all return, whatever their results;
        // deleting index 0 and index 50 until the counts reach zero shows that every delete
        // shrinks a count.
        d.MoveEntry(0, 55);
        d.SwapEntries(1, 50);
        while (d.PlayCount() > 0) d.DeleteEntry(0);
        while (d.DataCount() > 0) d.DeleteEntry(50);
        EXPECT_EQ(d.PlayCount() + d.DataCount(), 0);
        // A map with no free block leaves nowhere to move the directory: a clear error, and the
        // directory on the memory stays readable either way.
        if (!d.Commit()) {
            EXPECT_EQ(d.LastError(), DeviceError::NoSpace);
        }
        // Whether the commit succeeded or not, a new device must still load the directory from the
        // memory.
        EXPECT_TRUE(rig.NewDevice()->Refresh());
    }
}

TEST(DeviceOperationsTest, AddFileMakesWaitingEntries) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    ASSERT_TRUE(d.InitializeQuick());
    const std::string song = rig.dir() / "song.bin";
    {
        // A local file of 100001 bytes, which needs four blocks.
        std::ofstream(song, std::ios::binary).write(std::string(100001, 'x').data(), 100001);
    }
    std::ofstream(rig.dir() / ".hidden") << "x";
    const uint16_t freeBefore = d.Image().FreeCount();

    // A web address becomes a waiting entry with state 6, named after its last path segment and
    // with no blocks reserved.
    int http = d.AddFile("http://example.invalid/dir/song.mp3");
    ASSERT_EQ(http, 0);
    EXPECT_EQ(d.Entry(0)->name, "song.mp3");
    EXPECT_EQ(d.EntryStateOf(0), 6);
    EXPECT_EQ(d.Entry(0)->blocks, 0);

    // A local file gets state 2 and its four blocks reserved at once, taken off the free count.
    int local = d.AddFile(song);
    ASSERT_EQ(local, 1);
    EXPECT_EQ(d.EntryStateOf(1), 2);
    EXPECT_EQ(d.Entry(1)->blocks, 4);
    EXPECT_EQ(d.Entry(1)->header < 0xFFF00000u, true);  // not MPEG audio
    EXPECT_EQ(d.Image().FreeCount(), freeBefore - 4);
    EXPECT_EQ(d.Entry(1)->firstBlock, 1);  // the lowest free blocks, chained upwards
    EXPECT_EQ(d.Image().Link(1), 2);
    EXPECT_EQ(d.Image().Link(4), 0);

    ASSERT_EQ(d.AddFile("https://example.invalid/a/b%20c.mp3"), 2);
    EXPECT_EQ(d.EntryStateOf(2), 6);
    // The name is kept as written, escapes included.
    EXPECT_EQ(d.Entry(2)->name, "b%20c.mp3");
    EXPECT_TRUE(d.ImageChanged());

    for (const std::string& bad : {rig.dir() / "missing", rig.dir().Path(), rig.dir() / ".hidden",
                                   std::string("/dev/null"), std::string("HTTP://upper/case")}) {
        // Each rejected source fails with CannotOpenFile: a missing file, a directory, a name
        // starting with a dot, a device node, and an upper-case scheme that is not taken as a web
        // address.
        d.ClearError();
        EXPECT_EQ(d.AddFile(bad), -1) << bad;
        EXPECT_EQ(d.LastError(), DeviceError::CannotOpenFile) << bad;
    }
    // None of the rejected sources added an entry.
    EXPECT_EQ(d.PlayCount(), 3);
}

TEST(DeviceOperationsTest, AddFileToAFullPlayListSaysTooManyFilesWhateverTheSize) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    ASSERT_TRUE(d.InitializeQuick());
    // Fifty stored entries fill the play list.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(d.AddEntry("f" + std::to_string(i), 0, 0, EntryState::Stored), i);
    const std::string large = rig.dir() / "large.bin";
    {
        std::ofstream out(large, std::ios::binary);
        // Seeking past the end and writing one byte makes a file just over 64 MiB without writing
        // its contents.
        out.seekp(64 * 1024 * 1024);  // more than the whole memory
        out.put('x');
    }
    // The full list is reported as TooManyFiles, not as a lack of space, even though the file
    // could never fit.
    EXPECT_EQ(d.AddFile(large), -1);
    EXPECT_EQ(d.LastError(), DeviceError::TooManyFiles);
    // A missing file is still reported as such first.
    d.ClearError();
    // With the list still full, a missing file is reported as CannotOpenFile, so the open check
    // runs before the count check.
    EXPECT_EQ(d.AddFile(rig.dir() / "missing"), -1);
    EXPECT_EQ(d.LastError(), DeviceError::CannotOpenFile);
}

}  // namespace
