// Large blocks on Linux: mmap(2) on 2 MiB boundaries with transparent huge
// pages asked for by madvise(2).
#include "platform/bulk_memory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace bulk_memory {

namespace {
constexpr std::size_t kBulkThreshold = std::size_t(256) << 10;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kPage = 4096;

// Blocks below a huge page are mapped to the page; larger ones to the huge page.
std::size_t mappedLength(std::size_t bytes) {
    const std::size_t unit = bytes < kHugePage ? kPage : kHugePage;
    return (bytes + unit - 1) & ~(unit - 1);
}
}  // namespace

void* allocateBulk(std::size_t bytes) {
    if (bytes < kBulkThreshold) return ::operator new(bytes);
    const std::size_t length = mappedLength(bytes);
    if (bytes < kHugePage) {
        // Too small for a huge page: the pages are made in one go, which costs
        // far less than taking a fault on each as it is first written.
        void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        return block;
    }
    // Map one huge page more than needed and cut the ends off, so the block
    // starts on a huge-page boundary.
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1);
    if (aligned != start) munmap(mapped, aligned - start);
    const std::size_t tail = (start + length + kHugePage) - (aligned + length);
    if (tail != 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // A hint: without huge pages it still works.
    const std::size_t hugeLength = bytes & ~(kHugePage - 1);
    if (hugeLength != 0) madvise(block, hugeLength, MADV_HUGEPAGE);
    return block;
}

void releaseTail(void* block, std::size_t usedBytes, std::size_t capacityBytes) {
    if (!block || capacityBytes < kBulkThreshold) return;
    const std::size_t from = (usedBytes + kPage - 1) & ~(kPage - 1);
    const std::size_t to = mappedLength(capacityBytes);
    // Splits a huge page that holds both elements and free capacity.
    if (from < to) madvise(static_cast<char*>(block) + from, to - from, MADV_DONTNEED);
}

void releaseBulk(void* block, std::size_t bytes) {
    if (!block) return;
    if (bytes < kBulkThreshold) {
        ::operator delete(block);
        return;
    }
    munmap(block, mappedLength(bytes));
}

}  // namespace bulk_memory
