// The device operations over a memory in the test's hands (FakeFlash): what the flash reports at
// block level - a transfer failing a given number of times, a port gone, a page that never holds
// its data - and what the device makes of it.
#include <gtest/gtest.h>

#include <vector>

#include "common/Clock.h"
#include "memview/link/device/MemoryDevice.h"
#include "memview/link/testing/FakeFlash.h"

using namespace zanto;

namespace {

// A device over a fresh fake memory that already holds an empty directory.
struct FakeRig {
    FakeRig() {
        EXPECT_TRUE(device.InitializeQuick());
        flash.identifications = 0;
        flash.writes.clear();
    }
    testkit::FakeFlash flash;
    FakeClock clock;
    MemoryDevice device{flash, clock};
};

}  // namespace

TEST(DeviceOverFlash, AFailedReadIsTriedOnceMoreAfterTheChipsAreIdentifiedAgain) {
    struct Case {
        const char* what;
        DeviceError failure;
        int times;
        bool portLost;
        bool cancelled;
        bool identifyFails;
        bool ok;
        DeviceError error;
        int identifications;  // besides the one that opens the operation
    };
    const Case cases[] = {
        {"time-out once", DeviceError::Timeout, 1, false, false, false, true, DeviceError::None, 1},
        {"page checksum once", DeviceError::PageChecksum, 1, false, false, false, true,
         DeviceError::None, 1},
        {"time-out twice", DeviceError::Timeout, 2, false, false, false, false, DeviceError::Timeout, 1},
        {"bad block: no retry", DeviceError::BadBlock, 1, false, false, false, false,
         DeviceError::BadBlock, 0},
        {"port gone: not connected", DeviceError::Timeout, 1, true, false, false, false,
         DeviceError::NotConnected, 0},
        {"cancelled meanwhile", DeviceError::Timeout, 1, false, true, false, false,
         DeviceError::Cancelled, 0},
        // The chips do not answer the new identification: the read's own error stands.
        {"identification fails", DeviceError::Timeout, 1, false, false, true, false,
         DeviceError::Timeout, 1},
    };
    for (const auto& c : cases) {
        FakeRig rig;
        rig.flash.FailNext(0, c.failure, c.times);
        rig.flash.portLost = c.portLost;
        if (c.cancelled) rig.device.CancelEvent().Set();
        // The operation's own identification passes; only a retry meets identifyFails.
        rig.device.OpenLink();
        ASSERT_TRUE(rig.flash.IdentifyChips()) << c.what;
        rig.flash.identifyFails = c.identifyFails;
        rig.flash.identifications = 0;
        DirectoryImage image;
        EXPECT_EQ(rig.device.ReadDirectory(image), c.ok) << c.what;
        EXPECT_EQ(rig.device.LastError(), c.error) << c.what;
        EXPECT_EQ(rig.flash.identifications, c.identifications) << c.what;
        rig.device.CloseLink();
    }
}

TEST(DeviceOverFlash, OnlyTheDirectoryIsWrittenUnderFullVerification) {
    struct Case {
        size_t page;                // the page of the block that never holds its data
        DeviceError directoryError; // of a directory write to block 0 with that page
        bool fileBlockKept;         // a file's block there is kept (quick verification misses it)
    };
    const Case cases[] = {
        {10, DeviceError::None, true},
        {63, DeviceError::None, false},
        // The memory's very first page is a memory fault: the directory is not moved.
        {0, DeviceError::MemoryFault, true},
    };
    for (const auto& c : cases) {
        // The directory's block 0: found bad whatever the page, and the directory moves.
        {
            testkit::FakeFlash flash;
            FakeClock clock;
            MemoryDevice device(flash, clock);
            flash.DefectivePage(0, c.page);
            const bool moved = c.directoryError == DeviceError::None;
            EXPECT_EQ(device.InitializeQuick(), moved) << c.page;
            EXPECT_EQ(device.LastError(), c.directoryError) << c.page;
            EXPECT_EQ(device.Image().DirectoryBlock() != 0, moved) << c.page;
            // Five attempts at the directory, then five at the pointer to the moved one; a memory
            // fault is no bad block, so its five are tried again after a new identification.
            EXPECT_EQ(flash.writes[0], 2 * 5) << c.page;
        }
        // A file's block: only a defect on the last page is seen.
        FakeRig rig;
        const uint16_t first = rig.device.Image().FirstFree();
        rig.flash.DefectivePage(first, c.page);
        std::vector<uint8_t> data(kBlockSize, 0x5A);
        ASSERT_TRUE(rig.device.OpenLink() && rig.flash.IdentifyChips());
        uint16_t at = first;
        EXPECT_TRUE(rig.device.WriteChainBlock(at, data.data(), nullptr)) << c.page;
        EXPECT_EQ(at == first, c.fileBlockKept) << c.page;
        EXPECT_EQ(rig.device.Image().Usage(first), c.fileBlockKept ? kBlockUsed : kBlockBad) << c.page;
        rig.device.CloseLink();
    }
}
