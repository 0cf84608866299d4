#pragma once
// What the editor's rows show and the edits that work on rows rather than on files: the icon of a
// row, its title, the icon click that toggles play marks, and a drop that moves rows within the
// list. No toolkit: the window calls these, and its rows follow the queue through the row model.
#include <cstdint>
#include <string>
#include <vector>

#include "common/cd/CDPlayerIni.h"
#include "resources/ids/ResourceIds.h"
#include "zantodesk/queue/PlayQueue.h"
#include "zantodesk/playlist/PlaylistFiles.h"

namespace zanto::playlist {

// Images of the list's icon list: positions in kRowIcons.
inline constexpr int kIconUnmarked = 0;
inline constexpr int kIconUnmarkedCurrent = 1;
inline constexpr int kIconMarked = 2;
inline constexpr int kIconMarkedCurrent = 3;
inline constexpr resources::Icon kRowIcons[4] = {resources::Icon::Unmarked, resources::Icon::UnmarkedCurrent,
                                                 resources::Icon::Marked, resources::Icon::MarkedCurrent};

// The icon of an entry with these flags, the queue's current entry or not.
int RowIcon(uint8_t flags, bool current);

// The text of a row, the title the player shows: the artist and title of a music file's tags (read
// once per version of the file), or for a CD track file whose disc is in the track cache the
// track's title; otherwise the file name. Only names ending in ".cda" are read as track files.
std::string RowTitle(const std::string& path, const std::string& iniPath);
// The same with the desktop's track cache, looked up only for a track file.
std::string RowTitle(const std::string& path);

// An icon click on row: the new mark is the opposite of the row's. When the row is selected, every
// row of selectedRows gets it, otherwise only the clicked one. Returns the rows whose flags changed
// (their icons must follow); nothing for a row outside the queue.
std::vector<int> ToggleMarks(player::PlayQueue& queue, int row, bool rowSelected, const std::vector<int>& selectedRows);

// Marks (or unmarks) every entry; the flags become exactly that bit.
void MarkAll(player::PlayQueue& queue, bool marked);

// Entries [first, end) after a drop.
struct DroppedRange {
    int first = 0;
    int end = 0;
};

// Drops names at row target (clamped to the list). movedRows (ascending) are the rows of a drag
// that started in this list: they are removed first, the target moving up for each one above it,
// and when one of them was the current entry the name of the same rank becomes current again
// where it is inserted. Returns where the added entries lie.
DroppedRange DropNames(PlaylistFiles& files, player::PlayQueue& queue, const std::vector<std::string>& names, int target,
                       const std::vector<int>& movedRows);

// The keyboard's way of dragging rows within the list: rows (ascending) move as one block to one
// place above their first row (step −1) or below their last (step +1), keeping their flags, and
// the current entry stays the current one. Files are not looked at again, so an entry whose file
// has gone moves too. Returns the block's new first row, or −1 when it cannot move that way.
int MoveRowsOnePlace(player::PlayQueue& queue, const std::vector<int>& rows, int step);

}  // namespace zanto::playlist
