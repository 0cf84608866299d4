/*
 * Helpers behind the editor's rows. They work out a row's icon from an entry's flags and its title
 * from tags or a CD track file. They also set marks and move or drop rows. Every change is made on
 * the play queue by index, and the row model then follows the queue.
 */
#include "zantodesk/playlist/PlaylistRows.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "common/Paths.h"
#include "common/cd/CDTrackFile.h"
#include "common/stream/MediaFileStream.h"
#include "common/tags/TagFields.h"

namespace zanto::playlist {
namespace {

// Compares the last four characters with ".cda", ignoring the case of the letters.
bool EndsWithCda(const std::string& path) {
    if (path.size() < 4) return false;
    const char* tail = path.c_str() + path.size() - 4;
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'c' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'd' && std::tolower(static_cast<unsigned char>(tail[3])) == 'a';
}

// The title of a music file's tags, read once per version of the file: a list is rebuilt often.
std::string TagTitle(const std::string& path) {
    struct Known {
        int64_t mtime = 0;
        int64_t size = -1;
        std::string title;
    };
    // The cache is kept per path for the life of the process and is never emptied.
    static std::unordered_map<std::string, Known> known;
    struct stat st{};
    // A missing path, or one that is not a regular file, gives an empty title and leaves the cache
    // as it was.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    Known& k = known[path];
    const int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // The tags are read again only when the size or the modification time in nanoseconds has
    // changed. A new cache entry's size of -1 makes the first call always read them.
    if (k.size != int64_t(st.st_size) || k.mtime != mtime) {
        k.size = int64_t(st.st_size);
        k.mtime = mtime;
        // A file with no display title caches "", so RowTitle falls back to the file name.
        k.title = tags::DisplayTitle(tags::ReadTagFields(path)).value_or("");
    }
    return k.title;
}

}  // namespace

int RowIcon(uint8_t flags, bool current) {
    // A current entry takes the icon after its plain one: a marked current entry gets kIconMarked
    // + 1.
    return ((flags & player::kEntryMarked) != 0 ? kIconMarked : kIconUnmarked) + (current ? 1 : 0);
}

std::string RowTitle(const std::string& path, const std::string& iniPath) {
    std::string text = FileNameOf(path);
    if (!EndsWithCda(path)) {
        const std::string title = TagTitle(path);
        return title.empty() ? text : title;
    }
    CMediaFileStream stream;
    // If the stream cannot be opened, the row keeps the file name.
    if (stream.Open(path.c_str()) == 0) return text;
    CCDTrackFile track;
    // A track title replaces the file name only when it is read and GetTitle returns a positive
    // count.
    if (track.Read(stream) != 0) {
        char title[256] = {};
        if (track.GetTitle(title, sizeof title, iniPath) > 0) text = title;
    }
    stream.Close();
    return text;
}

std::string RowTitle(const std::string& path) {
    // The CD player's ini path is looked up only for ".cda" names.
    return RowTitle(path, EndsWithCda(path) ? cd::CdPlayerIniPath() : std::string());
}

std::vector<int> ToggleMarks(player::PlayQueue& queue, int row, bool rowSelected, const std::vector<int>& selectedRows) {
    if (row < 0 || row >= queue.Count()) return {};
    // The clicked row's own mark decides the result: if it is unmarked, every changed row becomes
    // marked, and if it is marked, every changed row becomes unmarked.
    const bool mark = (queue.FlagsOf(row, player::IndexKind::ByEntry) & player::kEntryMarked) == 0;
    const uint8_t flags = mark ? player::kEntryMarked : 0;
    std::vector<int> changed = rowSelected ? selectedRows : std::vector<int>{row};
    // Out-of-range rows are dropped, so the returned list holds only the rows actually set.
    changed.erase(std::remove_if(changed.begin(), changed.end(), [&](int r) { return r < 0 || r >= queue.Count(); }),
                  changed.end());
    for (int r : changed) queue.SetFlags(r, flags, player::IndexKind::ByEntry);
    return changed;
}

void MarkAll(player::PlayQueue& queue, bool marked) {
    const uint8_t flags = marked ? player::kEntryMarked : 0;
    for (int i = 0; i < queue.Count(); ++i) queue.SetFlags(i, flags, player::IndexKind::ByEntry);
}

DroppedRange DropNames(PlaylistFiles& files, player::PlayQueue& queue, const std::vector<std::string>& names, int target,
                       const std::vector<int>& movedRows) {
    target = std::clamp(target, 0, queue.Count());
    int currentRank = -1;
    const int current = queue.CurrentEntry();
    int removed = 0;
    for (size_t k = 0; k < movedRows.size(); ++k) {
        // Each removal shifts the later rows up by one, so the index is corrected by the count
        // removed; this relies on movedRows being ascending. For example, with rows {2,5} and
        // target 7, removing row 2 makes the target 6, then row 4 is removed and the target
        // becomes 5.
        const int row = movedRows[k] - removed;
        if (row < 0 || row >= queue.Count()) continue;
        if (movedRows[k] == current) currentRank = static_cast<int>(k);
        if (row < target) --target;
        queue.Remove(row, player::IndexKind::ByEntry);
        ++removed;
    }
    DroppedRange range{target, target};
    int at = target;
    for (size_t k = 0; k < names.size(); ++k) {
        const int before = at;
        // Names are matched to moved rows by rank, so the current entry becomes the first entry
        // added from the name at its rank, if that name added anything.
        at = files.AddPath(names[k], at);
        if (static_cast<int>(k) == currentRank && at > before) queue.SetPosition(before, player::IndexKind::ByEntry);
    }
    // The dropped entries occupy [target, end).
    range.end = at;
    return range;
}

int MoveRowsOnePlace(player::PlayQueue& queue, const std::vector<int>& rows, int step) {
    if (rows.empty() || rows.front() < 0 || rows.back() >= queue.Count() || (step != -1 && step != 1)) return -1;
    // The target is an insertion index taken before the removals. Moving rows {3,4} down gives 6,
    // which drops to 4 after both are removed, so they come back at 4 and 5; moving them up gives
    // 2.
    int target = step < 0 ? rows.front() - 1 : rows.back() + 2;
    // A block already at the top or the bottom gives -1 and leaves the queue unchanged.
    if (target < 0 || target > queue.Count()) return -1;
    const int current = queue.CurrentEntry();
    int currentRank = -1;
    std::vector<player::PlayEntry> moved;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (rows[k] == current) currentRank = static_cast<int>(k);
        moved.push_back(queue.Entries()[size_t(rows[k])]);
    }
    // From the back, so the rows not yet removed keep their indexes.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < target) --target;
        queue.Remove(*it, player::IndexKind::ByEntry);
    }
    for (size_t k = 0; k < moved.size(); ++k) {
        // Entries come back by path, with their flags and the current position restored
        // afterwards. An insert that fails is skipped, so that entry leaves the list.
        const int at = queue.Insert(target + static_cast<int>(k), moved[k].path);
        if (at < 0) continue;
        queue.SetFlags(at, moved[k].flags, player::IndexKind::ByEntry);
        if (static_cast<int>(k) == currentRank) queue.SetPosition(at, player::IndexKind::ByEntry);
    }
    return target;
}

}  // namespace zanto::playlist
