/*
 * Keeps the play order as runs of at most 512 items. Locate maps a place to a run and an offset,
 * Place inserts and splits a run that grows too long, and removals drop runs that become empty.
 * InsertEntry gathers renumbering in shiftFrom_ and shiftBy_. Value applies it on each read, and
 * Settle writes it into the items before any other change.
 */
#include "zantodesk/queue/PlayOrder.h"

#include <algorithm>

namespace zanto::player {

std::pair<size_t, size_t> PlayOrder::Locate(int index) const {
    // Walks the runs, subtracting their sizes, and stops at the last run, so a place equal to
    // Size() gives that run's end. Example: with runs of 3 and 4 items, index 5 gives run 1, place
    // 2, and index 7 gives run 1, place 4.
    size_t rest = size_t(index);
    size_t run = 0;
    while (run + 1 < runs_.size() && rest >= runs_[run].size()) {
        rest -= runs_[run].size();
        ++run;
    }
    return {run, rest};
}

uint32_t PlayOrder::RawAt(int index) const {
    const auto [run, place] = Locate(index);
    return runs_[run][place];
}

int PlayOrder::Find(uint16_t entry) const {
    int base = 0;
    for (const auto& run : runs_) {
        for (size_t i = 0; i < run.size(); ++i)
            if (Value(run[i]) == entry) return base + int(i);
        base += int(run.size());
    }
    return -1;
}

void PlayOrder::Place(int at, uint32_t raw) {
    // An empty order has no run for Locate to return, so one is made first.
    if (runs_.empty()) runs_.emplace_back();
    const auto [run, place] = Locate(at);
    auto& items = runs_[run];
    items.insert(items.begin() + std::ptrdiff_t(place), raw);
    ++size_;
    // Example: 513 items split into 256 kept here and 257 in a new run right after.
    if (items.size() > kRunLength) {
        // Split in halves so that both have room again.
        std::vector<uint32_t> upper(items.begin() + std::ptrdiff_t(items.size() / 2), items.end());
        items.resize(items.size() / 2);
        runs_.insert(runs_.begin() + std::ptrdiff_t(run) + 1, std::move(upper));
    }
}

void PlayOrder::InsertEntry(int at, uint16_t entry) {
    // The next entry of a run of inserts (k, k + 1, k + 2, ...) only widens the gathered shift:
    // an old item at or above k ends up as many higher as entries were inserted.
    if (shiftBy_ == 0 || entry != shiftFrom_ + shiftBy_) {
        // Example: inserting entries 5, 6 and 7 settles only once; shiftBy_ then reaches 3, and an
        // old item 5 reads as 8.
        Settle();
        shiftFrom_ = entry;
    }
    ++shiftBy_;
    Place(at, kPlaced | entry);
}

void PlayOrder::PushBack(uint16_t entry) {
    Settle();
    Place(size_, entry);
}

void PlayOrder::EraseEntry(int at, uint16_t removed) {
    Settle();
    const auto [run, place] = Locate(at);
    auto& items = runs_[run];
    items.erase(items.begin() + std::ptrdiff_t(place));
    --size_;
    if (items.empty()) runs_.erase(runs_.begin() + std::ptrdiff_t(run));
    // Settle ran first, so every item holds its plain number here.
    for (auto& r : runs_)
        for (auto& item : r) item -= item > removed ? 1 : 0;
}

void PlayOrder::PopBack() {
    Settle();
    runs_.back().pop_back();
    --size_;
    if (runs_.back().empty()) runs_.pop_back();
}

void PlayOrder::Clear() {
    runs_.clear();
    size_ = 0;
    shiftFrom_ = 0;
    shiftBy_ = 0;
}

void PlayOrder::Assign(const std::vector<uint16_t>& items) {
    Clear();
    // Runs start half full (256 items), so the next Place into any of them does not split at once.
    for (size_t from = 0; from < items.size(); from += kRunLength / 2) {
        const size_t to = std::min(items.size(), from + kRunLength / 2);
        runs_.emplace_back(items.begin() + std::ptrdiff_t(from), items.begin() + std::ptrdiff_t(to));
    }
    size_ = int(items.size());
}

void PlayOrder::Settle() {
    if (shiftBy_ == 0) return;
    for (auto& run : runs_)
        for (auto& item : run) item = Value(item);
    shiftFrom_ = 0;
    shiftBy_ = 0;
}

std::vector<uint16_t> PlayOrder::ToVector() const {
    std::vector<uint16_t> out;
    out.reserve(size_t(size_));
    for (const auto& run : runs_)
        for (uint32_t raw : run) out.push_back(Value(raw));
    return out;
}

}  // namespace zanto::player
