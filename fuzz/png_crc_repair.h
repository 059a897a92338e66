#pragma once

// A mutator for the picture harnesses. Most mutations of a PNG break a chunk's
// CRC, and the guard refuses such a file at once, so the fuzzer would rarely
// get past the CRC test to the fields behind it. After libFuzzer's own
// mutation, the CRCs of the PNG's whole chunks are set right again (in seven
// mutations of eight: the eighth keeps its broken CRCs for the guard's CRC
// test). The input kept for a finding is the repaired one.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace fuzz {

inline void repairPngCrcs(std::uint8_t* data, std::size_t size) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return;
    std::size_t at = 8;
    while (size - at >= 12) {
        const std::uint32_t length = std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
                                     std::uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - 12) return;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), data + at + 4, uInt(length + 4));
        std::uint8_t* out = data + at + 8 + length;
        out[0] = std::uint8_t(crc >> 24);
        out[1] = std::uint8_t(crc >> 16);
        out[2] = std::uint8_t(crc >> 8);
        out[3] = std::uint8_t(crc);
        at += 12 + std::size_t(length);
    }
}

}  // namespace fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0) fuzz::repairPngCrcs(data, size);
    return size;
}
