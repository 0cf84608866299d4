/*
 * Rebuild derives the rows from the device again and matches each entry to the rows shown before
 * by a key, so an entry keeps its id. The other lookups scan the rows in order.
 */
#include "memview/window/MemoryRowsModel.h"

#include <map>

namespace zanto::memview {

MemoryRowsModel::Key MemoryRowsModel::KeyOf(const FileEntry& entry) {
    // The leading kind letter keeps keys of different kinds apart, so a waiting entry in slot 5
    // never matches a stored one whose first block is 5.
    if (IsWaitingState(entry.state)) return {'W', entry.hostSlot, std::string(), 0};
    if (entry.firstBlock != 0) return {'B', entry.firstBlock, std::string(), 0};
    return {'N', entry.time, entry.name, entry.size};
}

void MemoryRowsModel::Rebuild(const MemoryDevice& device) {
    // The ids shown so far by key, in row order: equal keys (a damaged directory) pair up in order.
    std::multimap<Key, RowId> known;
    for (const MemoryRow& row : rows_) known.emplace(KeyOf(row.entry), row.id);
    std::vector<MemoryRow> rows;
    const int count = RowCount(device);
    rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        MemoryRow row;
        row.index = EntryOfRow(device, r);
        const auto entry = device.Entry(row.index);
        // An index the device has no entry for is skipped, so there can be fewer rows than
        // RowCount.
        if (!entry) continue;
        row.entry = *entry;
        row.texts = TextsOf(*entry, row.index < kDataListStart);
        const auto it = known.find(KeyOf(*entry));
        if (it != known.end()) {
            row.id = it->second;
            known.erase(it);
        } else {
            // next_ starts at 1, so a fresh id never equals kNoRow.
            row.id = next_++;
        }
        rows.push_back(std::move(row));
    }
    // Ids of earlier rows that found no match are dropped here, so a deleted entry's id resolves
    // to -1 from then on.
    rows_ = std::move(rows);
}

RowId MemoryRowsModel::IdOfRow(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<size_t>(row)].id : kNoRow;
}

int MemoryRowsModel::RowOfId(RowId id) const {
    if (id == kNoRow) return -1;
    for (int r = 0; r < Count(); ++r)
        if (rows_[static_cast<size_t>(r)].id == id) return r;
    return -1;
}

int MemoryRowsModel::IndexOfId(RowId id) const {
    const int row = RowOfId(id);
    return row < 0 ? -1 : rows_[static_cast<size_t>(row)].index;
}

RowId MemoryRowsModel::IdOfIndex(int index) const {
    for (const MemoryRow& row : rows_)
        if (row.index == index) return row.id;
    return kNoRow;
}

}  // namespace zanto::memview
