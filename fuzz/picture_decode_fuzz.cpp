// The decoder (DevIL) behind the picture guard: bytes the guard calls safe
// are decoded as the texture store does (load from memory, check the palette
// indices of a colour-index picture, convert to RGBA bytes). A hang
// (libFuzzer's -timeout) or a crash here is a picture the guard let through
// that it should have refused. Bytes the guard refuses are not decoded.
//
// The side limit is the largest a GL offers (16384), so that a small file
// announcing a huge picture is tried as the player would meet it. What the
// decoding costs must then stay in proportion to what the bytes can hold,
// by the formats themselves:
// - a JPEG byte pays for at most 512 pixels: the guard asks a bit of coded
//   data for every 8 x 8 pixels whatever the sampling factors (blocks alone
//   would pay for more where no component has the full resolution: 4x1, 1x4
//   and 1x1 make nine blocks for 32 x 32 pixels), a bit for every block of a
//   scan carrying DC coefficients, and at most 64 scans of each component;
// - a PNG byte inflates to at most 1032 bytes, 8256 pixels of one bit.
// Per pixel the bytes can hold, decoding may allocate 16 bytes at its peak
// (RGBA 4, DevIL's picture up to 8 at 16 bits a channel, the decoder's
// coefficients or rows the rest), plus 64 bytes per input byte and 16 MiB for
// tables and fixed buffers; and it may take 100 ns of the thread's CPU time
// per pixel (measured: 10 to 20 at the largest pictures) plus 250 ms. An
// input that costs more fails. Memory is counted exactly by allocator hooks
// (live bytes of this thread, its peak) and the decode is stopped as soon as
// it passes the budget; the time, thread CPU time rather than the clock, so
// other work on the machine does not count.
//
// Checked beyond that: a picture that decodes has the size bounds the guard
// promised, no more pixels than its bytes pay for, and pixel data.
#include <IL/il.h>
#include <sanitizer/allocator_interface.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/picture_guard.h"
#include "png_crc_repair.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "picture decode invariant broken: %s\n", what);
    std::abort();
}

// The largest texture side of the GLs the player meets.
const int kMaxSide = 16384;

constexpr std::uint64_t kJpegPixelsPerByte = 8 * 64;
constexpr std::uint64_t kPngPixelsPerByte = 1032 * 8;
constexpr std::uint64_t kBytesPerHeldPixel = 16;
constexpr std::uint64_t kBytesPerInputByte = 64;
constexpr std::uint64_t kMemoryFloor = std::uint64_t(16) << 20;
constexpr std::uint64_t kNanosecondsPerHeldPixel = 100;
constexpr std::uint64_t kTimeFloorNanoseconds = 250'000'000;

// The allocation count of the decoding under way; touched only by the thread
// that runs the inputs (`counting` is that thread's own).
thread_local bool counting = false;
std::uint64_t liveBytes = 0, peakBytes = 0, memoryBudget = 0;

void onAllocate(const volatile void*, std::size_t size) {
    if (!counting) return;
    liveBytes += size;
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    if (peakBytes > memoryBudget) {
        counting = false;  // what reporting allocates is not counted
        std::fprintf(stderr, "picture decode invariant broken: %llu bytes allocated at once, the budget is %llu\n",
                     static_cast<unsigned long long>(peakBytes), static_cast<unsigned long long>(memoryBudget));
        std::abort();
    }
}

// Called before the block goes, so its size can still be asked. Blocks from
// before the count began are taken off without going below zero.
void onFree(const volatile void* block) {
    if (!counting || !block) return;
    const std::size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(block));
    liveBytes -= size < liveBytes ? size : liveBytes;
}

std::uint64_t threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1'000'000'000u + std::uint64_t(t.tv_nsec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ilInit();
    if (!__sanitizer_install_malloc_and_free_hooks(onAllocate, onFree)) fail("the allocator hooks cannot be installed");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (checkPictureBytes(data, size, kMaxSide) != PictureCheck::Safe) return 0;
    // The texture store decodes a file only with the decoder its signature
    // names (a name with the other extension is refused).
    const bool png = pictureFormat(data, size) == PictureFormat::Png;
    const ILenum type = png ? IL_PNG : IL_JPG;
    const std::uint64_t heldPixels = std::uint64_t(size) * (png ? kPngPixelsPerByte : kJpegPixelsPerByte);
    memoryBudget = heldPixels * kBytesPerHeldPixel + std::uint64_t(size) * kBytesPerInputByte + kMemoryFloor;
    liveBytes = peakBytes = 0;
    const std::uint64_t start = threadCpuNanoseconds();
    counting = true;

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (ilLoadL(type, data, ILuint(size)) &&
        (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX ||
         paletteIndicesFit(ilGetData(), std::size_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)),
                           unsigned(ilGetInteger(IL_PALETTE_NUM_COLS)))) &&
        ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
        const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
        const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
        if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) fail("a decoded size outside the guard's bounds");
        if (std::uint64_t(width) * std::uint64_t(height) > heldPixels) fail("more pixels than the bytes pay for");
        if (!ilGetData()) fail("a decoded picture without pixels");
    }
    ilDeleteImages(1, &image);
    while (ilGetError() != IL_NO_ERROR) {
    }

    counting = false;
    const std::uint64_t spent = threadCpuNanoseconds() - start;
    if (spent > heldPixels * kNanosecondsPerHeldPixel + kTimeFloorNanoseconds) {
        std::fprintf(stderr, "picture decode invariant broken: %llu ms of CPU time for %zu bytes\n",
                     static_cast<unsigned long long>(spent / 1'000'000), size);
        std::abort();
    }
    return 0;
}
