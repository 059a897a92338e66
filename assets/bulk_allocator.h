#pragma once

#include <cstddef>
#include <new>
#include <vector>
#include <utility>

#include "platform/bulk_memory.h"

// An allocator for the large arrays of a model (coordinates, corners, the
// vertex and index arrays), which reach tens of megabytes for big models.
// Page faults are what filling fresh memory costs most, so blocks of 2 MiB
// and more are mapped straight from the system on 2 MiB boundaries with
// transparent huge pages requested for their whole 2 MiB pages, which cuts the
// faults about 500-fold (the end that fills no whole huge page keeps small
// pages, so nothing is resident beyond the block, and pages never written take
// no memory at all). Blocks from 256 KiB to 2 MiB are mapped with all their
// pages made at once; smaller ones come from the heap.
// Elements are default-initialised: growing an array of floats does not zero
// it first, the reader writes every element itself.
namespace bulk_allocator_detail = bulk_memory;

template <class T>
struct BulkAllocator {
    using value_type = T;

    BulkAllocator() = default;
    template <class U>
    BulkAllocator(const BulkAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(bulk_allocator_detail::allocateBulk(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) { bulk_allocator_detail::releaseBulk(block, count * sizeof(T)); }

    template <class U, class... Args>
    void construct(U* where, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(where)) U;
        } else {
            ::new (static_cast<void*>(where)) U(std::forward<Args>(args)...);
        }
    }

    template <class U>
    bool operator==(const BulkAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const BulkAllocator<U>&) const { return false; }
};

// A growable array for bulk data: a model's arrays, a decoded picture.
template <class T>
using BulkArray = std::vector<T, BulkAllocator<T>>;

// Gives the pages of a bulk array's capacity beyond its elements back to the
// system; the capacity stays (those pages come back as zeros when written).
template <class T>
void releaseUnusedCapacity(std::vector<T, BulkAllocator<T>>& array) {
    bulk_allocator_detail::releaseTail(array.data(), array.size() * sizeof(T), array.capacity() * sizeof(T));
}
