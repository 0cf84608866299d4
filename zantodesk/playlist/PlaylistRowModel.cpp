#include "zantodesk/playlist/PlaylistRowModel.h"

#include <unordered_map>

#include "zantodesk/playlist/PlaylistRows.h"

namespace zanto::playlist {

std::string DefaultTitle(const player::PlayEntry& entry) { return RowTitle(entry.path); }

void PlaylistRowModel::Forget() {
    ids_.clear();
    icons_.clear();
    revision_ = UINT64_MAX;
    pending_ = false;
}

bool PlaylistRowModel::Update(const player::PlayQueue& queue, RowSink& sink, int maxInserted) {
    if (!Stale(queue)) return false;
    const auto& entries = queue.Entries();
    const int count = queue.Count();
    std::unordered_map<uint32_t, int> place;
    place.reserve(size_t(count));
    for (int i = 0; i < count; ++i) place.emplace(entries[size_t(i)].id, i);

    // Rows whose entry left go, and so do rows that stand out of the queue's order (their entry
    // comes back as a new row where it belongs). Runs go from the bottom, so rows above keep
    // their numbers.
    std::vector<char> keep(ids_.size(), 0);
    for (int row = 0, last = -1; row < RowCount(); ++row) {
        const auto it = place.find(ids_[size_t(row)]);
        if (it != place.end() && it->second > last) {
            keep[size_t(row)] = 1;
            last = it->second;
        }
    }
    for (int row = RowCount() - 1; row >= 0;) {
        if (keep[size_t(row)] != 0) {
            --row;
            continue;
        }
        const int end = row;
        while (row >= 0 && keep[size_t(row)] == 0) --row;
        sink.RemoveRows(row + 1, end - row);
    }
    size_t kept = 0;
    for (size_t row = 0; row < ids_.size(); ++row) {
        if (keep[row] == 0) continue;
        ids_[kept] = ids_[row];
        icons_[kept] = icons_[row];
        ++kept;
    }
    ids_.resize(kept);
    icons_.resize(kept);

    // The kept rows follow the queue's order, so walking the queue, an entry that is not the next
    // kept row's has no row yet.
    const int current = queue.CurrentEntry();
    std::vector<uint32_t> ids;
    std::vector<int> icons;
    ids.reserve(size_t(count));
    icons.reserve(size_t(count));
    std::vector<EditorRow> run;
    int runAt = 0;
    const auto flush = [&] {
        if (!run.empty()) sink.InsertRows(runAt, run);
        run.clear();
    };
    size_t next = 0;
    int budget = maxInserted;
    pending_ = false;
    for (int i = 0; i < count; ++i) {
        const player::PlayEntry& entry = entries[size_t(i)];
        const int icon = RowIcon(entry.flags, i == current);
        if (next < ids_.size() && ids_[next] == entry.id) {
            flush();
            const int row = static_cast<int>(ids.size());
            if (icons_[next] != icon) sink.SetRowIcon(row, icon);
            ids.push_back(entry.id);
            icons.push_back(icon);
            ++next;
            continue;
        }
        if (budget <= 0) {
            // Waits for a later call; the rows after it stay where they are meanwhile.
            flush();
            pending_ = true;
            continue;
        }
        --budget;
        if (run.empty()) runAt = static_cast<int>(ids.size());
        run.push_back({entry.id, titles_(entry), icon, (entry.flags & player::kEntryMarked) != 0});
        ids.push_back(entry.id);
        icons.push_back(icon);
    }
    flush();
    ids_ = std::move(ids);
    icons_ = std::move(icons);
    revision_ = queue.Revision();
    return pending_;
}

}  // namespace zanto::playlist
