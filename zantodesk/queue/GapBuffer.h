#pragma once
// A sequence kept in one array with a movable gap: inserting or erasing next to the last change
// costs only the distance the gap moves, so a run of inserts at consecutive places (files
// dropped into the middle of a long list) stays linear instead of moving the tail every time.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace zanto::player {

template <typename T>
class GapBuffer {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const GapBuffer* buffer, size_t index) : buffer_(buffer), index_(index) {}
        reference operator*() const { return (*buffer_)[index_]; }
        pointer operator->() const { return &(*buffer_)[index_]; }
        reference operator[](difference_type n) const { return (*buffer_)[size_t(difference_type(index_) + n)]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++index_; return old; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator--(int) { auto old = *this; --index_; return old; }
        const_iterator& operator+=(difference_type n) { index_ = size_t(difference_type(index_) + n); return *this; }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) {
            return difference_type(a.index_) - difference_type(b.index_);
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.index_ == b.index_; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.index_ <=> b.index_; }

    private:
        const GapBuffer* buffer_ = nullptr;
        size_t index_ = 0;
    };

    size_t size() const { return store_.size() - gapLength_; }
    bool empty() const { return size() == 0; }

    const T& operator[](size_t i) const { return store_[Slot(i)]; }
    T& operator[](size_t i) { return store_[Slot(i)]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void insert(size_t at, T value) {
        if (gapLength_ == 0) Grow();
        MoveGapTo(at);
        store_[gapStart_] = std::move(value);
        ++gapStart_;
        --gapLength_;
    }

    void erase(size_t at) {
        MoveGapTo(at);
        store_[gapStart_ + gapLength_] = T();
        ++gapLength_;
    }

    void clear() {
        store_.clear();
        gapStart_ = 0;
        gapLength_ = 0;
    }

private:
    size_t Slot(size_t i) const { return i < gapStart_ ? i : i + gapLength_; }

    void MoveGapTo(size_t at) {
        if (gapLength_ == 0) {  // nothing to move, and an item must not be moved onto itself
            gapStart_ = at;
            return;
        }
        while (gapStart_ > at) {
            --gapStart_;
            store_[gapStart_ + gapLength_] = std::move(store_[gapStart_]);
        }
        while (gapStart_ < at) {
            store_[gapStart_] = std::move(store_[gapStart_ + gapLength_]);
            ++gapStart_;
        }
    }

    // Doubles the room and puts the whole new space into the gap, at its old place.
    void Grow() {
        const size_t oldSize = store_.size();
        const size_t extra = std::max<size_t>(16, oldSize);
        const size_t tail = oldSize - gapStart_;
        store_.resize(oldSize + extra);
        for (size_t k = 0; k < tail; ++k)
            store_[store_.size() - 1 - k] = std::move(store_[oldSize - 1 - k]);
        gapLength_ += extra;
    }

    std::vector<T> store_;
    size_t gapStart_ = 0;
    size_t gapLength_ = 0;
};

}  // namespace zanto::player
