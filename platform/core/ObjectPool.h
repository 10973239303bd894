#pragma once

// Objects of one type in blocks of kBlock, handed out in order while none has been returned, so
// that objects made one after another lie one after another in memory and a pass over them in
// the order they were made reads memory in order. A returned slot is reused by the next object
// made (last returned, first reused). Slots may be aligned wider than the type asks, to cache
// lines, so that an object's fields fall into the same lines whatever its neighbours are.
// Addresses stay put for an object's whole life. Under
// AddressSanitizer a slot not in use is poisoned, so that a use after return is still caught.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STACKFORT_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define STACKFORT_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define STACKFORT_POOL_POISON(address, size) ((void)(address), (void)(size))
#define STACKFORT_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace stackfort {

template <class T, size_t kBlock = 64, size_t kAlignment = alignof(T)>
class ObjectPool {
public:
    // Returns the object to its pool, which must outlive it.
    struct Deleter {
        ObjectPool* pool = nullptr;
        void operator()(T* object) const { pool->Destroy(object); }
    };
    using Ptr = std::unique_ptr<T, Deleter>;

    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    // Every object must have been destroyed by then.
    ~ObjectPool() {
        for (auto& block : blocks_)
            STACKFORT_POOL_UNPOISON(block.get(), sizeof(Slot) * kBlock);
    }

    template <class... Args>
    T* Create(Args&&... args) {
        return ::new (TakeSlot()) T(std::forward<Args>(args)...);
    }

    template <class... Args>
    Ptr Make(Args&&... args) {
        return Ptr(Create(std::forward<Args>(args)...), Deleter{this});
    }

    void Destroy(T* object) {
        if (!object) return;
        object->~T();
        STACKFORT_POOL_POISON(object, sizeof(T));
        free_.push_back(object);
        --live_;
    }

    size_t liveCount() const { return live_; }

private:
    struct alignas(T) alignas(kAlignment) Slot {
        std::byte bytes[sizeof(T)];
    };

    void* TakeSlot() {
        ++live_;
        if (!free_.empty()) {
            void* slot = free_.back();
            free_.pop_back();
            STACKFORT_POOL_UNPOISON(slot, sizeof(T));
            return slot;
        }
        if (used_ == kBlock || blocks_.empty()) {
            blocks_.push_back(std::make_unique<Slot[]>(kBlock));
            used_ = 0;
        }
        return &blocks_.back()[used_++];
    }

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    size_t used_ = 0;          // slots of the last block handed out so far
    std::vector<void*> free_;  // returned slots
    size_t live_ = 0;
};

}  // namespace stackfort
