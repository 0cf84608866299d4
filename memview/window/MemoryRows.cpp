/*
 * Maps list rows to directory entry indices and back, and builds each row's icon and column texts
 * and the two size lines. Play-list entries take rows 0 to PlayCount-1 under their own indices.
 * Data entries follow, with indices counted from kDataListStart.
 */
#include "memview/window/MemoryRows.h"

#include <cstdio>

#include "memview/link/directory/EntryText.h"

namespace zanto::memview {

int RowCount(const MemoryDevice& device) { return device.PlayCount() + device.DataCount(); }

int EntryOfRow(const MemoryDevice& device, int row) {
    const int play = device.PlayCount();
    if (row < 0 || row >= RowCount(device)) return -1;
    // With PlayCount 3, row 1 gives index 1 and row 4 gives kDataListStart + 1.
    return row < play ? row : kDataListStart + (row - play);
}

int RowOfEntry(const MemoryDevice& device, int index) {
    if (index >= 0 && index < device.PlayCount()) return index;
    // An index between PlayCount and kDataListStart, or past the data list, matches no row and
    // gives -1.
    if (index >= kDataListStart && index < kDataListStart + device.DataCount())
        return device.PlayCount() + (index - kDataListStart);
    return -1;
}

// State 0 is a stored entry, 1 an incomplete one, and every other value a waiting one.
int IconOf(uint8_t state, bool playList) {
    if (state == 0) return playList ? kIconStoredPlay : kIconStoredData;
    if (state == 1) return kIconIncomplete;
    return kIconWaiting;
}

RowTexts TextsOf(const FileEntry& entry, bool playList) {
    RowTexts t;
    t.name = entry.name;
    t.size = EntrySizeText(entry);
    t.date = EntryDateText(entry);
    t.property = EntryPropertyText(entry);
    t.icon = IconOf(entry.state, playList);
    return t;
}

std::string NumberedName(int index, const std::string& name) {
    char number[16];
    // The width of 2 pads small numbers: index 0 gives " 1. " and index 11 gives "12. ".
    std::snprintf(number, sizeof number, "%2d. ", index + 1);
    return number + name;
}

std::string RemainSizeText(uint32_t freeBlocks) {
    // Each block counts as 32 KB, so 10 free blocks read " Remain Size: 320KB".
    return " Remain Size: " + std::to_string(static_cast<unsigned long>(freeBlocks) * 32) + "KB";
}

std::string TotalSizeText(uint32_t totalBlocks) {
    return " Total Size: " + std::to_string(static_cast<unsigned long>(totalBlocks) * 32) + "KB";
}

}  // namespace zanto::memview
