#pragma once

#include <cstddef>

namespace stackfort {

// Asks for all of an object's memory ahead of its use. The components and objects of a big
// scene lie all over the heap, and loops over many of them are bound by waiting for each in
// turn: asking for the ones a few steps ahead lets the waits overlap.
template <class T>
void Prefetch(const T& object) {
    const char* bytes = reinterpret_cast<const char*>(&object);
    for (size_t offset = 0; offset < sizeof(T); offset += 64)
        __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + sizeof(T) - 1);
}

}  // namespace stackfort
