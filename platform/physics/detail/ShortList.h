#pragma once

// Private to the physics world.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace stackfort {

// An ordered list of pointers, most often of one: that one is held in the list itself, and a
// heap array is used only beyond it, so that reading a short list reads no memory of its own.
// The pointers are contiguous, in order, as in a vector.
template <class T>
class ShortList {
public:
    T* const* begin() const { return data(); }
    T* const* end() const { return data() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* operator[](size_t index) const { return data()[index]; }

    // Before the pointer at `index` (at the end for size()).
    void Insert(size_t index, T* value) {
        if (size_ == 0) {
            single_ = value;
            size_ = 1;
            return;
        }
        if (size_ == 1) {
            if (!spill_) spill_ = std::make_unique<std::vector<T*>>();
            spill_->assign(1, single_);
        }
        spill_->insert(spill_->begin() + static_cast<std::ptrdiff_t>(index), value);
        ++size_;
    }
    void PushBack(T* value) { Insert(size_, value); }
    // Every occurrence.
    void Remove(const T* value) {
        if (size_ <= 1) {
            if (size_ == 1 && single_ == value) Clear();
            return;
        }
        std::erase(*spill_, value);
        size_ = static_cast<uint32_t>(spill_->size());
        if (size_ == 1) single_ = spill_->front();
    }
    void Clear() {
        single_ = nullptr;
        size_ = 0;
        if (spill_) spill_->clear();
    }

private:
    T* const* data() const { return size_ <= 1 ? &single_ : spill_->data(); }

    T* single_ = nullptr;
    uint32_t size_ = 0;
    std::unique_ptr<std::vector<T*>> spill_;  // all of them, once there are more than one
};

}  // namespace stackfort
