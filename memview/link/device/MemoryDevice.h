#pragma once
// One memory of the player (internal memory or the card) as the program works on it: the
// directory and the device operations, over the memory's flash (FlashAccess) and, for a device on
// a port, the link session that flash runs on.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Clock.h"
#include "memview/link/device/DeviceErrorText.h"
#include "memview/link/device/ManualResetEvent.h"
#include "memview/link/directory/DirectoryImage.h"
#include "memview/link/directory/FormatCheck.h"
#include "memview/link/drivers/ProcessPortDriver.h"
#include "memview/link/format/FlashGeometry.h"
#include "memview/link/protocol/FlashAccess.h"
#include "memview/link/protocol/LinkFlash.h"
#include "memview/link/protocol/LinkSession.h"
#include "memview/link/protocol/ProgressSink.h"

namespace zanto {

// What a caller shows once after a read restored the directory from its copy.
inline constexpr const char* kDirectoryRestoredText = "the directory was restored from its copy";

class MemoryDevice {
public:
    // A device on a port: its own link session and flash over the driver, timed by the clock.
    // Both must outlive it.
    explicit MemoryDevice(PortDriver& driver = ProcessPortDriver(),
                          Clock& clock = Clock::System());
    // A device over a flash the caller keeps (tests: a memory in the test's hands). link, when the
    // flash runs on one, is what Link() returns.
    explicit MemoryDevice(FlashAccess& flash, Clock& clock = Clock::System(),
                          LinkSession* link = nullptr);
    ~MemoryDevice();
    MemoryDevice(const MemoryDevice&) = delete;
    MemoryDevice& operator=(const MemoryDevice&) = delete;

    // The port, the memory type, the registers and the chips: only on a device that has a link.
    LinkSession& Link() { return *link_; }
    // The memory's blocks, under the device operations.
    FlashAccess& Flash() { return flash_; }
    // The clock the device's operations take their time from.
    Clock& GetClock() { return clock_; }

    // Start and end of every device operation. CloseLink is called even when OpenLink failed.
    bool OpenLink() { return flash_.OpenLink(); }
    bool CloseLink() { return flash_.CloseLink(); }
    uint16_t TotalBlocks() const { return flash_.TotalBlocks(); }

    DeviceError LastError() const { return flash_.LastError(); }
    void SetLastError(DeviceError error) {
        flash_.SetLastError(error);
        errorDetail_.clear();
    }
    void ClearError() { SetLastError(DeviceError::None); }
    // What a file error concerns, for the user: "PATH: cause" (empty for other errors).
    const std::string& ErrorDetail() const { return errorDetail_; }
    const char* LastErrorText() const { return DeviceErrorText(LastError()); }

    // The transfer events: cancel (stop request), done (producer finished), ready (chunk waits).
    ManualResetEvent& CancelEvent() { return cancelEvent_; }
    ManualResetEvent& DoneEvent() { return doneEvent_; }
    ManualResetEvent& ReadyEvent() { return readyEvent_; }

    // ==== Device operations (Refresh, Commit, AddFile, ... live in their own .cpp files) ====
    // -- Directory (inside an open link with the chips identified) --
    // Reads block 0 and, when it names one, the relocated directory block into image. When
    // neither holds a sound directory (a write cut short by a power cut), the newest sound copy
    // found in the other blocks is taken and block 0 restored from it (see TakeDirectoryRestored).
    bool ReadDirectory(DirectoryImage& image);
    // Writes image to block 0, or relocates it when block 0 is unusable. Before block 0 is
    // erased the same image goes to a spare block it marks used, so a cut at any point leaves a
    // sound directory on the memory. Every block-map change the write makes (the copy's block,
    // the directory's new block, blocks found bad, the superseded directory block) is applied to
    // mirror too, so the loaded image never hands those blocks out.
    bool WriteDirectory(DirectoryImage& image, DirectoryImage* mirror = nullptr);
    // True once after a read that had to restore the directory from its copy; the caller says so
    // (kDirectoryRestoredText) and the flag clears.
    bool TakeDirectoryRestored() { return std::exchange(directoryRestored_, false); }
    // An empty directory for the identified chips, keeping the image's bad marks.
    void MakeEmptyDirectory(DirectoryImage& image);
    // Reads the memory's directory and tells whether its checksums are those last written.
    bool CompareDirectory();
    // Writes the loaded image without its waiting entries (the transfer engine calls it inside
    // its own link after every file).
    bool CommitImage();
    // The version word of the last directory read (older format: below 0x0100).
    uint16_t VersionRead() const { return versionRead_; }

    // -- Operations that open and close the link themselves --
    bool Refresh();
    // Reads the directory into image, the loaded image and its unsent changes left alone.
    bool ReadInto(DirectoryImage& image);
    bool Commit();
    bool InitializeQuick(ProgressSink* progress = nullptr);
    bool InitializeWithScan(ProgressSink* progress = nullptr);
    bool ConvertFormat(ProgressSink* progress = nullptr);
    // Reads the directory into the loaded image and classifies the memory; true for states 0..4.
    bool CheckFormat(FormatState* state);

    // -- Operations inside a link opened by the caller --
    // Writes one file block at block (moved on when it turns out bad); with next, the block
    // chosen for the following data is returned there and named in this block's link page.
    bool WriteChainBlock(uint16_t& block, const uint8_t* data, uint16_t* next);
    // The copy is written under a temporary name beside path and takes path's name only once
    // complete, so an interrupted copy never leaves a short file under that name.
    bool ReadFileToPath(int index, const std::string& path, ProgressSink* progress = nullptr);

    // -- Operations on the loaded image only --
    // A local file (or an "http://" or "https://" address) as a waiting entry; its index or -1.
    int AddFile(const std::string& pathOrAddress);
    // A local file stored converted: it waits under name with kToBeConvertedHeader (which tells
    // the transfer engine to convert it) and the estimated size of its converted data.
    int AddConvertedFile(const std::string& path, const std::string& name, uint64_t estimate);
    int AddEntry(const std::string& name, uint32_t header, uint32_t size, EntryState state);
    bool RenameEntry(int index, const std::string& name);
    void DeleteEntry(int index);
    bool SwapEntries(int a, int b);
    bool MoveEntry(int from, int to);
    // The file's first MPEG frame header; below 0xFFF00000 when it is not MPEG audio.
    static uint32_t FindFrameHeader(const std::string& path);

    // -- Queries --
    int PlayCount() const;
    int DataCount() const;
    std::optional<FileEntry> Entry(int index) const;
    uint8_t EntryStateOf(int index) const;  // 0xFF for an invalid index
    std::optional<uint32_t> HostSlot(int index) const;
    bool SetHostSlot(int index, uint32_t slot);
    DirectoryImage& Image() { return *image_; }
    const DirectoryImage& Image() const { return *image_; }
    bool ImageChanged() const { return image_->Changed(); }
    // The last percent an operation reported (0 when none runs).
    int Progress() const { return progress_.load(); }
    // Keeps the percent for Progress() and passes it to the sink, if any.
    void PostProgress(ProgressSink* sink, int percent);

private:
    // A local file as a waiting entry: stored as it is, or converted to about convertedSize bytes.
    int AddLocalFile(const std::string& path, const std::string& name,
                     std::optional<uint64_t> convertedSize);
    // The directory as block 0 (and its relocation word) hold it, without looking for a copy.
    bool ReadStoredDirectory(DirectoryImage& image);
    // Finds the newest sound copy of the directory and restores block 0 from it.
    bool RestoreFromCopy(DirectoryImage& image);
    // Writes the directory's copy to its spare block (marked used in image and mirror).
    bool WriteSpareCopy(DirectoryImage& image, DirectoryImage* mirror);
    // The time a new directory carries: now, but always past the last one read or written, so
    // the newest copy is told apart from older ones even within one second.
    uint32_t NextDirectoryTime();
    // Sets the error and keeps its detail.
    void SetError(DeviceError error) { flash_.SetLastError(error); }

    std::unique_ptr<LinkSession> ownLink_;
    std::unique_ptr<LinkFlash> ownFlash_;
    LinkSession* link_;
    FlashAccess& flash_;
    Clock& clock_;
    std::string errorDetail_;
    ManualResetEvent cancelEvent_;
    ManualResetEvent doneEvent_;
    ManualResetEvent readyEvent_;

    // ==== Device operations' state ====
    template <typename Body>
    bool Framed(Body body);

    std::unique_ptr<DirectoryImage> image_ = std::make_unique<DirectoryImage>();
    std::unique_ptr<DirectoryImage> scratch_ = std::make_unique<DirectoryImage>();
    std::unique_ptr<uint8_t[]> staging_ = std::make_unique<uint8_t[]>(kBlockSize);
    std::atomic<int> progress_{0};
    uint16_t versionRead_ = 0;
    uint32_t lastDirectoryTime_ = 0;  // of the newest directory read or written
    bool directoryRestored_ = false;
};

}  // namespace zanto
