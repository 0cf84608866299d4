/*
 * Keeps the entries in a gap buffer in list order and, beside them, a play order of entry indices.
 * Outside the random modes that order is 0, 1, 2, ..., so lookups skip it and changes only push or
 * pop its end. position_ is a place in the order, not an entry index, and inserts and removals
 * before it shift it so the same entry stays current. marked_ and selected_ count flag bits
 * through CountFlags, and the step methods rely on marked_ to know that a marked entry exists.
 */
#include "zantodesk/queue/PlayQueue.h"

#include <algorithm>
#include <utility>

namespace zanto::player {

namespace {
bool IsRandom(PlayMode m) { return m == kPlayRandom || m == kPlayRandomRepeat; }
}  // namespace

void PlayQueue::CountFlags(uint8_t flags, int sign) {
    marked_ += sign * ((flags & kEntryMarked) ? 1 : 0);
    selected_ += sign * ((flags & kEntrySelected) ? 1 : 0);
}

int PlayQueue::Add(const std::string& path) { return Insert(Count(), path); }

int PlayQueue::Insert(int index, const std::string& path) {
    const int count = Count();
    // An index equal to count appends; entries are capped at 65536 because the order stores entry
    // indices in 16 bits.
    if (index < 0 || index > count || count >= kMaxEntries) return -1;
    // The first entry of an empty queue becomes current; PlaceInOrder then sees length 0 and
    // leaves position_ alone.
    if (count == 0) position_ = 0;
    // Ids skip 0 when the counter wraps, so 0 never names an entry.
    if (++lastId_ == 0) ++lastId_;
    entries_.insert(size_t(index), PlayEntry{kEntryMarked, path, lastId_});
    ++revision_;
    CountFlags(kEntryMarked, +1);
    PlaceInOrder(index);
    return index;
}

void PlayQueue::PlaceInOrder(int entry) {
    const int length = order_.Size();
    int at = 0;
    if (!IsRandom(mode_)) {
        at = entry;
    } else if (length > 0) {
        random_.Seed(uint32_t(clock_.CalendarSeconds()));
        const int after = position_ + 1;
        // The new item goes at a random place after the current one, in after to length - 1, or at
        // the end when the current one is last. Example: with length 10 and position 3, after is 4
        // and at is 4 + Next() % 6, so 4 to 9; with position -1 any place can be drawn.
        at = after < length ? after + random_.Next() % (length - after) : after;
    }
    // A position left past the end by removing the last entry must not carry the item outside.
    at = std::clamp(at, 0, length);
    // Outside the random modes the order stays 0, 1, 2, ..., so nothing in it needs renumbering.
    if (IsRandom(mode_))
        order_.InsertEntry(at, uint16_t(entry));
    else
        order_.PushBack(uint16_t(length));  // 0..length-1 with entry placed at entry: 0..length
    // An item placed before the current one must not make another entry current.
    if (length > 0 && position_ >= 0 && position_ < length && at <= position_) ++position_;
}

void PlayQueue::AddAll(const std::vector<std::string>& paths) {
    for (const auto& path : paths) Add(path);
}

int PlayQueue::OrderIndexOf(int entry) const {
    if (entry < 0 || entry >= Count()) return -1;
    // Outside the random modes the order is 0, 1, 2, ... by construction.
    if (!IsRandom(mode_)) return entry;
    return order_.Find(uint16_t(entry));
}

int PlayQueue::EntryIndexOf(int index, IndexKind kind) const {
    if (kind == IndexKind::ByEntry) return index >= 0 && index < Count() ? index : -1;
    if (index < 0 || index >= order_.Size()) return -1;
    return IsRandom(mode_) ? order_.At(index) : index;
}

void PlayQueue::Remove(int index, IndexKind kind) {
    const int entry = EntryIndexOf(index, kind);
    if (entry < 0) return;
    ++revision_;
    const int place = kind == IndexKind::ByOrder ? index : OrderIndexOf(entry);
    // Removing the current item keeps position_, which then names the item that followed, or lies
    // one past the end when the current item was last.
    if (place < position_) --position_;
    CountFlags(entries_[size_t(entry)].flags, -1);
    entries_.erase(size_t(entry));
    if (!IsRandom(mode_)) {
        // Removing item k of 0..n-1 and lowering the items above k leaves 0..n-2.
        order_.PopBack();
    } else {
        // The item is found by its place, and items above entry drop by one to follow the entries
        // that slid down.
        order_.EraseEntry(place, uint16_t(entry));
    }
    if (entries_.empty()) position_ = -1;
}

void PlayQueue::RemoveCurrent() {
    if (CurrentEntry() >= 0) Remove(position_, IndexKind::ByOrder);
}

void PlayQueue::Clear() {
    ++revision_;
    entries_.clear();
    order_.Clear();
    position_ = -1;
    marked_ = 0;
    selected_ = 0;
}

bool PlayQueue::SetMode(PlayMode mode) {
    if (mode < kPlayNormal || mode > kPlayRandomRepeat) return false;
    // Read before mode_ changes, because CurrentEntry maps the position through the old mode's
    // order.
    const int current = CurrentEntry();
    ++revision_;
    mode_ = mode;
    const int length = Count();
    std::vector<uint16_t> order(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) order[size_t(i)] = uint16_t(i);
    if (IsRandom(mode)) {
        if (length > 0) {
            random_.Seed(uint32_t(clock_.CalendarSeconds()));
            // Swaps each place with one drawn from the whole order. Example: with length 4, a draw
            // of 9 at i = 0 swaps places 0 and 1.
            for (int i = 0; i < length; ++i) {
                const int j = random_.Next() % length;
                std::swap(order[size_t(i)], order[size_t(j)]);
            }
        }
        // The entry that was current moves to the front and stays current at place 0; with none
        // current, position_ is left as it was.
        if (current != -1) {
            auto it = std::find(order.begin(), order.end(), uint16_t(current));
            std::iter_swap(it, order.begin());
            position_ = 0;
        }
    } else if (current != -1) {
        // In the identity order the place of an entry is its index.
        position_ = current;
    }
    order_.Assign(order);
    return true;
}

int PlayQueue::IndexOfId(uint32_t id) const {
    for (int i = 0; i < Count(); ++i) {
        if (entries_[size_t(i)].id == id) return i;
    }
    return -1;
}

int PlayQueue::CurrentEntry() const { return EntryIndexOf(position_, IndexKind::ByOrder); }

int PlayQueue::SetPosition(int index, IndexKind kind) {
    ++revision_;
    // -1 looks up the first marked entry in list order and sets the position by entry; the
    // recursion raises revision_ a second time.
    if (index == -1) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [](const PlayEntry& e) { return e.flags & kEntryMarked; });
        if (it == entries_.end()) {
            position_ = -1;
            return -1;
        }
        return SetPosition(int(it - entries_.begin()), IndexKind::ByEntry);
    }
    if (kind == IndexKind::ByOrder) {
        const int previous = position_;
        // A place outside the order is ignored, but the previous position is still returned.
        if (index >= 0 && index < order_.Size()) position_ = index;
        return previous;
    }
    const int previous = CurrentEntry();
    if (int place = OrderIndexOf(index); place >= 0) position_ = place;
    return previous;
}

std::string PlayQueue::PathOf(int index, IndexKind kind) const {
    const int entry = EntryIndexOf(index, kind);
    return entry < 0 ? std::string() : entries_[size_t(entry)].path;
}

std::string PlayQueue::CurrentPath() const { return PathOf(position_, IndexKind::ByOrder); }

uint8_t PlayQueue::FlagsOf(int index, IndexKind kind) const {
    const int entry = EntryIndexOf(index, kind);
    return entry < 0 ? 0 : entries_[size_t(entry)].flags;
}

uint8_t PlayQueue::CurrentFlags() const { return FlagsOf(position_, IndexKind::ByOrder); }

uint8_t PlayQueue::SetFlags(int index, uint8_t flags, IndexKind kind) {
    const int entry = EntryIndexOf(index, kind);
    if (entry < 0) return 0;
    ++revision_;
    uint8_t& stored = entries_[size_t(entry)].flags;
    const uint8_t previous = stored;
    // The old flags are uncounted and the new ones counted, so a bit that stays set nets to zero.
    CountFlags(previous, -1);
    stored = flags;
    CountFlags(flags, +1);
    return previous;
}

bool PlayQueue::IsCurrentMarked() const { return CurrentFlags() & kEntryMarked; }

int PlayQueue::StepForward(PlayMode t) {
    if (t < kPlayNormal || t > kPlayRandomRepeat) return -1;
    ++revision_;
    // With nothing marked the loop never runs and the position stays. In the wrapping modes a
    // marked item is always reached, since the order holds every entry.
    while (marked_ > 0) {
        // The step walks places in the order, so in the random modes it follows the shuffle; t
        // sets only the end behaviour and may differ from mode_.
        int r = position_ + 1;
        switch (t) {
            case kPlayNormal:
            case kPlayRandom:
                // Fails with position_ where the last pass left it; from the last place it is
                // unchanged.
                if (r >= Count()) return -1;
                position_ = r;
                break;
            case kPlayRepeatAll:
            case kPlayRandomRepeat:
                if (r >= Count()) r = 0;
                position_ = r;
                break;
            case kPlayRepeat:
                // Repeat plays the current entry again; an unmarked one cannot be, and looping
                // on it would never end.
                return IsCurrentMarked() ? position_ : -1;
        }
        // An unmarked item stays as position_, and the loop steps on from it.
        if (IsCurrentMarked()) return r;
    }
    return -1;
}

int PlayQueue::StepBackward(PlayMode t) {
    if (t < kPlayNormal || t > kPlayRandomRepeat) return -1;
    ++revision_;
    while (marked_ > 0) {
        int r = position_ - 1;
        // Checked before moving, so Repeat never changes the position.
        if (t == kPlayRepeat) return IsCurrentMarked() ? position_ : -1;
        if (r < 0) {
            if (t == kPlayNormal || t == kPlayRandom) return -1;
            r = Count() - 1;
        }
        position_ = r;
        if (IsCurrentMarked()) return r;
    }
    return -1;
}

PlayQueue& ProcessPlayQueue() {
    // Built on the first call with the system clock and shared by every later call.
    static PlayQueue queue;
    return queue;
}

}  // namespace zanto::player
