#pragma once
// The rows of a memory view as data: one row per entry of the loaded directory (play list, then
// data list), each bound to its entry by an id that stays the same while the entry lives, whatever
// moves, renames and deletions happen around it. The rows are derived again from the directory
// after every change; a row is never patched by position. The view only renders these rows, keeps
// its selection by id, and a question names its entries by id.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "memview/link/device/MemoryDevice.h"
#include "memview/window/MemoryRows.h"

namespace zanto::memview {

using RowId = uint64_t;
inline constexpr RowId kNoRow = 0;

struct MemoryRow {
    RowId id = kNoRow;
    int index = -1;  // the entry index in the directory; -1 for a row that is no entry (yet)
    FileEntry entry;
    RowTexts texts;
};

class MemoryRowsModel {
public:
    // Derives the rows from the device's loaded directory. An entry that was shown before keeps
    // its id: a waiting entry is known by its source slot, a stored one by its first block (one
    // file per block chain), an empty one by name, time and size.
    void Rebuild(const MemoryDevice& device);
    void Clear() { rows_.clear(); }

    const std::vector<MemoryRow>& Rows() const { return rows_; }
    int Count() const { return static_cast<int>(rows_.size()); }
    RowId IdOfRow(int row) const;
    int RowOfId(RowId id) const;
    // The entry index of the row with this id, -1 when its entry no longer exists.
    int IndexOfId(RowId id) const;
    RowId IdOfIndex(int index) const;

private:
    using Key = std::tuple<char, uint32_t, std::string, uint32_t>;
    static Key KeyOf(const FileEntry& entry);

    std::vector<MemoryRow> rows_;
    RowId next_ = 1;
};

}  // namespace zanto::memview
