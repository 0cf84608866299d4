#pragma once
// How files, web addresses and entries of the other memory become waiting entries of a loaded
// image: the three addition queues, the insertion row, the name check, and the expansion of
// ".m3u" playlists. Rows are the image's entries in list order: play list, then data list. The
// player-memory window and the command-line tool both add through this.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/convert/ConvertOptions.h"
#include "memview/link/device/MemoryDevice.h"
#include "memview/link/transfer/TransferEngine.h"
#include "memview/link/transfer/TransferUi.h"

namespace zanto {

inline constexpr const char* kOverwriteQuestion = "File '%1' already exist.\nOverwrite it?";  // 8

// The source text of every waiting entry, found through the entry's host slot. Slots are never
// reused while the list lives, so removing a text leaves the others' slots valid.
class SourceList {
public:
    uint32_t Append(const std::string& text);
    void Remove(uint32_t slot);
    const std::vector<std::string>& Texts() const { return texts_; }
    void Clear() { texts_.clear(); }

private:
    std::vector<std::string> texts_;
};

// An entry of the other memory offered for copying.
struct OtherMemoryItem {
    MemoryType sourceMemory = MemoryType::Internal;
    uint8_t state = 0;
    uint32_t header = 0;
    uint32_t size = 0;
    std::string name;
};

class Additions {
public:
    Additions(MemoryDevice& device, SourceList& sources, TransferUi& ui)
        : device_(device), sources_(sources), ui_(ui) {}

    std::deque<std::string> localPaths;
    std::deque<std::string> webAddresses;
    std::deque<OtherMemoryItem> otherMemory;

    // Row before which added entries go; -1 = after the last play-list row. Advanced past each
    // row added.
    int insertionRow = -1;
    // Another program drives: no question, overwriting is the answer.
    bool silent = false;
    // Told about every item skipped and why (the window says nothing; the tool prints it).
    std::function<void(const std::string& item, const std::string& why)> onSkipped;
    // How music that is not MPEG audio is added; until set, the settings tell at every addition.
    // With conversion on it waits under its MP3 name with the estimated size; off, it is
    // skipped.
    std::optional<convert::ConvertOptions> conversion;
    // Told about every entry added, with its row.
    std::function<void(int index, int row)> onAdded;
    // Told when an entry of the same name was removed to make way for an addition.
    std::function<void()> onRemoved;
    // Set by a caller that cannot wait for an answer: Process then stops at the overwrite question
    // (PendingQuestion) with the item still queued; Answer gives the answer about the entry asked
    // about, and the next Process goes on with it.
    bool deferQuestions = false;
    const std::optional<std::string>& PendingQuestion() const { return pendingQuestion_; }
    void Answer(bool yes);
    // Set by a caller whose thread must not load the converter module (some hundred libraries):
    // Process then stops before the first file that needs it while it is not loaded, with the
    // item still queued (ConverterWanted); once the caller has had it loaded elsewhere
    // (Converter()), the next Process goes on with that item.
    bool deferConverterLoad = false;
    bool ConverterWanted() const { return converterWanted_; }

    // Takes local ".m3u" lists apart (nested ones too, each file once) and fetches the web lists
    // found there and among the web addresses; what they list joins the queues.
    void ExpandPlaylists(TransferEngine& engine);
    // Works through the queues in order: local paths, web addresses, other-memory entries. False
    // when a device error stopped it (the error stays in the device; unprocessed items stay).
    bool Process();

    // Rows of the loaded image, and the entry index of a row (-1 for none).
    int RowCount() const;
    int EntryOfRow(int row) const;

private:
    // Asking and Waiting (for the converter) stop the run with the item still queued.
    enum class Step { Added, Skipped, Stopped, Asking, Waiting };
    enum class Check { Go, Skip, Ask };
    Step AddLocal(const std::string& path);
    Step AddWeb(const std::string& address);
    Step AddOther(const OtherMemoryItem& item);
    Check NameCheck(const std::string& name);
    // The row of the entry that is the same as wanted, -1 when it is gone.
    int RowOfSame(const FileEntry& wanted) const;
    // Removes that entry wherever it stands now; nothing when it has gone.
    void RemoveSame(const FileEntry& wanted);
    bool InDataRegion() const;
    void PlaceInPlayList(int index);
    void Skip(const std::string& item, const std::string& why);
    void Added(int index, int row);

    MemoryDevice& device_;
    SourceList& sources_;
    TransferUi& ui_;
    std::optional<std::string> pendingQuestion_;
    std::optional<FileEntry> askedAbout_;
    std::string askedName_;  // the name of the item that stopped at the question
    std::optional<bool> answer_;
    bool converterWanted_ = false;
};

}  // namespace zanto
