#pragma once

#include <cstddef>

// Memory for large arrays straight from the system, so that filling them
// costs as few page faults as the system allows (see assets/bulk_allocator.h).
namespace bulk_memory {

// A block of at least `bytes` bytes; blocks below 256 KiB come from the heap.
// Throws std::bad_alloc when the system has no memory to give.
void* allocateBulk(std::size_t bytes);

// Frees a block that allocateBulk(bytes) gave. Nothing for null.
void releaseBulk(void* block, std::size_t bytes);

// Gives the pages of a block beyond its first `usedBytes` back to the system.
// They stay part of the block and may be written again; what they held is lost. `capacityBytes` is the size it was
// allocated with.
void releaseTail(void* block, std::size_t usedBytes, std::size_t capacityBytes);

}  // namespace bulk_memory
