// Large blocks on Windows: VirtualAlloc reserves and commits them whole (the
// pages are made as they are first written); a tail's pages are reset, so the
// system may drop their contents but they stay usable.
#include "platform/bulk_memory.h"

#include <windows.h>

#include <new>

namespace bulk_memory {

namespace {
constexpr std::size_t kBulkThreshold = std::size_t(256) << 10;
constexpr std::size_t kPage = 4096;
}  // namespace

void* allocateBulk(std::size_t bytes) {
    if (bytes < kBulkThreshold) return ::operator new(bytes);
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) throw std::bad_alloc();
    return block;
}

void releaseTail(void* block, std::size_t usedBytes, std::size_t capacityBytes) {
    if (!block || capacityBytes < kBulkThreshold) return;
    const std::size_t from = (usedBytes + kPage - 1) & ~(kPage - 1);
    const std::size_t to = (capacityBytes + kPage - 1) & ~(kPage - 1);
    if (from < to) VirtualAlloc(static_cast<char*>(block) + from, to - from, MEM_RESET, PAGE_READWRITE);
}

void releaseBulk(void* block, std::size_t bytes) {
    if (!block) return;
    if (bytes < kBulkThreshold) {
        ::operator delete(block);
        return;
    }
    VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace bulk_memory
