#pragma once
// The editor's rows, derived from the play queue: one row per entry in queue order, each bound to
// its entry by the entry's id. Update compares the rows shown with the queue as it is now and
// tells a RowSink the changes that make them the same: rows of entries that left go, rows of new
// entries come in at their place, icons follow the marks and the current entry. Nothing patches
// rows by position beside the queue, so whoever changed the queue, the next Update shows it. No
// toolkit: the window is one sink, a test another.
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zantodesk/queue/PlayQueue.h"

namespace zanto::playlist {

struct EditorRow {
    uint32_t id = 0;  // the entry's id
    std::string title;
    int icon = 0;
    bool marked = false;  // a new row comes selected when its entry is marked
};

class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void RemoveRows(int first, int count) = 0;
    // rows come in at first, in order.
    virtual void InsertRows(int first, const std::vector<EditorRow>& rows) = 0;
    virtual void SetRowIcon(int row, int icon) = 0;
};

// The text of an entry's row.
using TitleSource = std::function<std::string(const player::PlayEntry&)>;
// The title the player shows, or a CD track's title from the track cache, or the file name
// (RowTitle).
std::string DefaultTitle(const player::PlayEntry& entry);

class PlaylistRowModel {
public:
    explicit PlaylistRowModel(TitleSource titles = DefaultTitle) : titles_(std::move(titles)) {}

    // Brings the rows to the queue. At most maxInserted new rows come in (from the top), so a long
    // list can come in turns; returns true while rows still wait for a later call.
    bool Update(const player::PlayQueue& queue, RowSink& sink, int maxInserted = INT_MAX);
    // The queue changed since the last Update, or rows still wait.
    bool Stale(const player::PlayQueue& queue) const { return pending_ || revision_ != queue.Revision(); }
    // The rows show every entry of the queue as it is now, in order.
    bool InStep(const player::PlayQueue& queue) const {
        return !pending_ && revision_ == queue.Revision() && RowCount() == queue.Count();
    }
    // The widget dropped every row.
    void Forget();

    int RowCount() const { return static_cast<int>(ids_.size()); }
    uint32_t IdOfRow(int row) const { return row >= 0 && row < RowCount() ? ids_[size_t(row)] : 0; }
    int IconOfRow(int row) const { return row >= 0 && row < RowCount() ? icons_[size_t(row)] : -1; }

private:
    TitleSource titles_;
    std::vector<uint32_t> ids_;
    std::vector<int> icons_;
    uint64_t revision_ = UINT64_MAX;
    bool pending_ = false;
};

}  // namespace zanto::playlist
