#pragma once
// How the loaded directory maps onto the rows of a memory view: the play list first, then the data
// list; each row's icon and column texts. Free of widgets so the view and its tests share it.
#include <string>

#include "memview/link/device/MemoryDevice.h"
#include "resources/ResourceIds.h"

namespace zanto::memview {

// Small-icon images of a row: positions in kRowIcons.
inline constexpr int kIconStoredPlay = 0;
inline constexpr int kIconStoredData = 1;
inline constexpr int kIconIncomplete = 2;
inline constexpr int kIconWaiting = 3;
inline constexpr resources::Icon kRowIcons[5] = {resources::Icon::StoredSong, resources::Icon::StoredData,
                                                 resources::Icon::Incomplete, resources::Icon::Waiting,
                                                 resources::Icon::WebFile};

struct RowTexts {
    std::string name, size, date, property;
    int icon = kIconStoredPlay;
};

int RowCount(const MemoryDevice& device);
// The entry index shown by a row, -1 outside the rows.
int EntryOfRow(const MemoryDevice& device, int row);
// The row that shows an entry index, -1 when none does.
int RowOfEntry(const MemoryDevice& device, int index);
int IconOf(uint8_t state, bool playList);
RowTexts TextsOf(const FileEntry& entry, bool playList);
// The first column as drawn: "%2d. %s" with the entry index + 1.
std::string NumberedName(int index, const std::string& name);
// The two size lines: " Remain Size: %luKB" and " Total Size: %luKB".
std::string RemainSizeText(uint32_t freeBlocks);
std::string TotalSizeText(uint32_t totalBlocks);

}  // namespace zanto::memview
