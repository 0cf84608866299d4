// The directory's copy in a spare block: where it goes, what a write costs, and how a read
// restores block 0 from the newest sound copy when block 0 no longer holds a directory.
#include <gtest/gtest.h>

#include <functional>

#include "memview/link/directory/DirectoryCopy.h"
#include "memview/link/tests/DeviceRig.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// Writes 0xFF over every raw page of the block, spare bytes included, straight into the player's
// image and not through the link, so the block reads back as erased with nothing programmed after
// it.
void EraseBlock(DeviceRig& rig, uint16_t block) {
    for (size_t page = 0; page < kPagesPerBlock; ++page)
        std::memset(rig.player().BlockPage(rig.type(), block, page), 0xFF, kPageRawSize);
}

// Takes the whole block-sized image, so WriteRaw can put it into any block unchanged.
std::vector<uint8_t> BytesOf(const DirectoryImage& im) {
    return std::vector<uint8_t>(im.Bytes(), im.Bytes() + kBlockSize);
}

// A memory of 256 blocks with two files and its directory committed.
void Prepare(DeviceRig& rig) {
    // a.mp3's 40000 bytes need two blocks (40000 / 32768, rounded up) and b.mp3's 100 bytes need
    // one; the expected indexes 0 and 1 show that entries take play-list slots in the order they
    // are stored.
    MemoryDevice& d = *rig.device;
    ASSERT_TRUE(d.InitializeQuick());
    ASSERT_TRUE(rig.InLink(d, [&] {
        return StoreFile(d, "a.mp3", Pattern(40000, 1)) == 0 &&
               StoreFile(d, "b.mp3", Pattern(100, 2)) == 1;
    }));
}

TEST(DirectoryCopyTest, TheCopyKeepsTheHighestBlockAndEqualsBlockZero) {
    DeviceRig rig;
    Prepare(rig);
    // With 256 blocks the copy sits in block 255, the highest, and once committed it holds the
    // same bytes as block 0.
    EXPECT_EQ(rig.BlockData(255), rig.BlockData(0));
    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh());
    const DirectoryImage& im = fresh->Image();
    EXPECT_EQ(im.Usage(255), kBlockUsed);
    EXPECT_EQ(im.Used(), 1 + 2 + 1 + 1);  // directory, a.mp3, b.mp3, the copy
    // With no loaded image, the copy's present block is still the answer, so repeated commits keep
    // rewriting 255.
    EXPECT_EQ(SpareBlockFor(im, nullptr), 255);
    // A waiting entry's reservation in the loaded image is never taken for a copy.
    DirectoryImage loaded = im;
    DirectoryImage written = im;
    written.MarkFree(255);
    loaded.MarkUsed(254);
    // Here 255 is freed only in the written image and 254 is used only in the loaded one; neither
    // is taken, and the choice goes down to 253.
    EXPECT_EQ(SpareBlockFor(written, &loaded), 253);
}

TEST(DirectoryCopyTest, ABlockZeroLostAfterItsEraseIsRestoredOnceFromTheCopy) {
    DeviceRig rig;
    Prepare(rig);
    const std::vector<uint8_t> before = rig.BlockData(0);
    EraseBlock(rig, 0);

    auto first = rig.NewDevice();
    ASSERT_TRUE(first->Refresh()) << DeviceErrorName(first->LastError());
    // The flag is taken: the first call reports the restore and clears it, so a caller sees it
    // once.
    EXPECT_TRUE(first->TakeDirectoryRestored());
    EXPECT_FALSE(first->TakeDirectoryRestored());  // said once
    EXPECT_EQ(first->PlayCount(), 2);
    EXPECT_EQ(first->Entry(1)->name, "b.mp3");
    // Block 0 gets back exactly the bytes it held before the erase, and the image counts as
    // unchanged, so no commit is pending.
    EXPECT_EQ(rig.BlockData(0), before);
    EXPECT_FALSE(first->ImageChanged());
    // The restored directory is the one a later commit compares with: no mismatch.
    first->RenameEntry(0, "c.mp3");
    EXPECT_TRUE(first->Commit()) << DeviceErrorName(first->LastError());

    // A second device finds a sound block 0 at once and reports no restore.
    auto second = rig.NewDevice();
    ASSERT_TRUE(second->Refresh());
    EXPECT_FALSE(second->TakeDirectoryRestored());
    EXPECT_EQ(second->Entry(0)->name, "c.mp3");
}

TEST(DirectoryCopyTest, TheNewestSoundCopyWinsAndLookalikesAreIgnored) {
    DeviceRig rig;
    Prepare(rig);
    auto d = rig.NewDevice();
    ASSERT_TRUE(d->Refresh());
    const DirectoryImage current = d->Image();

    // Copies that must not be taken: older (and marking its block used), a file block holding a
    // directory image without marking its own block, one with a broken body, one of another
    // memory size.
    struct Decoy {
        uint16_t block;
        std::function<void(DirectoryImage&)> change;
    };
    // Each decoy is a copy of the current image with one fault; the time shifts make every decoy
    // except 100 newer than the real copy in 255.
    const Decoy decoys[] = {
        {100,
         [](DirectoryImage& im) {
             im.SetTime(im.Time() - 5);
             im.MarkUsed(100);
         }},
        {101,
         [](DirectoryImage& im) {
             im.SetTime(im.Time() + 5);
             im.MarkFree(101);
         }},
        {102,
         [](DirectoryImage& im) {
             im.SetTime(im.Time() + 5);
             im.MarkUsed(102);
             // Linking block 1 to 102 puts 102 inside a file's chain in the decoy's own map.
             im.SetLink(1, 102);
         }},
        {103,
         [](DirectoryImage& im) {
             im.SetTime(im.Time() + 5);
             im.MarkUsed(103);
             // A total of 512 does not match this 256-block memory.
             im.SetTotal(512);
         }},
    };
    for (const Decoy& decoy : decoys) {
        DirectoryImage im = current;
        decoy.change(im);
        // The checksums are recomputed after the change, so each decoy passes the sum checks and
        // only its own fault can reject it.
        im.ComputeChecksums();
        ASSERT_TRUE(rig.WriteRaw(decoy.block, BytesOf(im)));
    }
    {
        DirectoryImage broken = current;
        broken.SetTime(broken.Time() + 9);
        broken.MarkUsed(104);
        broken.ComputeChecksums();
        // The bit is flipped after the checksums, so this newest candidate (time +9) fails its
        // body sum.
        broken.Bytes()[0x3000] ^= 1;
        ASSERT_TRUE(rig.WriteRaw(104, BytesOf(broken)));
    }
    EraseBlock(rig, 0);
    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh());
    EXPECT_TRUE(fresh->TakeDirectoryRestored());
    // Time and body checksum equal the current image's, so the restore came from the real copy in
    // 255 and from none of the five lookalikes.
    EXPECT_EQ(fresh->Image().Time(), current.Time());
    EXPECT_EQ(fresh->Image().BodyChecksum(), current.BodyChecksum());
}

TEST(DirectoryCopyTest, NoCopyLeavesTheReadErrorAndALinkFailureIsNoLostDirectory) {
    DeviceRig rig;
    Prepare(rig);
    EraseBlock(rig, 0);
    EraseBlock(rig, 255);
    auto none = rig.NewDevice();
    EXPECT_FALSE(none->Refresh());
    // With block 0 and the copy both erased, Refresh fails with the page checksum error of its
    // read and reports no restore.
    EXPECT_EQ(none->LastError(), DeviceError::PageChecksum);
    EXPECT_FALSE(none->TakeDirectoryRestored());

    DeviceRig other;
    Prepare(other);
    // The player drops the link at once; such a failure must not be taken for a lost directory, so
    // no copy search restores anything.
    other.player().DisconnectAfter(0);
    auto gone = other.NewDevice();
    EXPECT_FALSE(gone->Refresh());
    EXPECT_NE(gone->LastError(), DeviceError::DirectoryChecksum);
    EXPECT_FALSE(gone->TakeDirectoryRestored());
}

TEST(DirectoryCopyTest, ASoundBlockZeroIsReadWithoutLookingFurther) {
    DeviceRig rig;
    Prepare(rig);
    uint64_t oneBlock = 0;
    {
        auto d = rig.NewDevice();
        std::vector<uint8_t> buffer(kBlockSize);
        rig.player().ResetCounters();
        // The register accesses of one plain block read set the yardstick.
        ASSERT_TRUE(rig.InLink(*d, [&] { return d->ReadBlock(1, buffer.data(), true); }));
        oneBlock = rig.player().RegisterReads() + rig.player().RegisterWrites();
    }
    auto d = rig.NewDevice();
    rig.player().ResetCounters();
    ASSERT_TRUE(d->Refresh());
    // Refresh must stay under 110% of one block read: at 1000 accesses per block the limit is
    // below 1100 (1000 * 11 / 10), which leaves no room to read a second block such as the copy.
    EXPECT_LT(rig.player().RegisterReads() + rig.player().RegisterWrites(), oneBlock * 11 / 10);
}

TEST(DirectoryCopyTest, ARelocatedDirectoryWhosePointerIsLostIsFoundAgain) {
    DeviceRig rig;
    MemoryDevice& d = *rig.device;
    // Marking block 0 bad before initializing makes the directory move elsewhere, and block 0
    // keeps only the pointer to it.
    d.Image().MarkBad(0);
    ASSERT_TRUE(d.InitializeQuick());
    ASSERT_TRUE(rig.InLink(d, [&] { return StoreFile(d, "a.mp3", Pattern(40000, 1)) == 0; }));
    const uint16_t at = d.Image().DirectoryBlock();
    ASSERT_NE(at, 0);
    EraseBlock(rig, 0);  // the pointer write was cut short
    auto fresh = rig.NewDevice();
    ASSERT_TRUE(fresh->Refresh()) << DeviceErrorName(fresh->LastError());
    EXPECT_TRUE(fresh->TakeDirectoryRestored());
    // The restore finds the moved directory at its old block rather than building a new one, and
    // its entries come back.
    EXPECT_EQ(fresh->Image().DirectoryBlock(), at);
    EXPECT_EQ(fresh->Entry(0)->name, "a.mp3");
    auto again = rig.NewDevice();
    ASSERT_TRUE(again->Refresh());
    // A later device no longer needs a restore and still finds the directory at the same block.
    EXPECT_FALSE(again->TakeDirectoryRestored());
    EXPECT_EQ(again->Image().DirectoryBlock(), at);
}

}  // namespace
