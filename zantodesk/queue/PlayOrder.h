#pragma once
// The play order: entry indices in the order they play. Kept in short runs so that placing an
// index anywhere (the random modes put each new entry at a random place after the current one)
// moves a few hundred items, not the whole order. Inserting an entry renumbers every item above
// it; for entries inserted one after another (files dropped into the list) that renumbering is
// gathered and applied once, when the order is next changed otherwise, so a drop stays linear.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zanto::player {

class PlayOrder {
public:
    int Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    uint16_t At(int index) const { return Value(RawAt(index)); }
    // The place of an entry index, -1 when absent.
    int Find(uint16_t entry) const;

    // A new entry index: every item at or above it moves up by one, then it is placed at `at`.
    void InsertEntry(int at, uint16_t entry);
    // Appends an item without renumbering.
    void PushBack(uint16_t entry);
    // Removes the item at a place and lowers every item above removed.
    void EraseEntry(int at, uint16_t removed);
    // Removes the last item without renumbering.
    void PopBack();
    void Clear();
    // Replaces the order with items, in that order.
    void Assign(const std::vector<uint16_t>& items);

    std::vector<uint16_t> ToVector() const;

private:
    static constexpr size_t kRunLength = 512;
    // Marks an item placed since the gathered renumbering began: it already has its final number.
    static constexpr uint32_t kPlaced = 0x10000;

    uint16_t Value(uint32_t raw) const {
        if (raw & kPlaced) return uint16_t(raw);
        return uint16_t(raw >= shiftFrom_ ? raw + shiftBy_ : raw);
    }
    uint32_t RawAt(int index) const;
    // The run holding place index and the place inside it.
    std::pair<size_t, size_t> Locate(int index) const;
    void Place(int at, uint32_t raw);
    // Applies the gathered renumbering to every item.
    void Settle();

    std::vector<std::vector<uint32_t>> runs_;
    int size_ = 0;
    // Items stored before the gathered inserts and at or above shiftFrom_ are shiftBy_ higher.
    uint32_t shiftFrom_ = 0;
    uint32_t shiftBy_ = 0;
};

}  // namespace zanto::player
