#include "assets/picture_guard.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/regular_file.h"

// What the decoder does with the bytes it is given, and so what the guard
// must make sure of:
//
// PNG: libpng reads the signature, then chunk after chunk, each exactly as
// long as its length field says, up to the first IDAT; then IDAT data, and
// when an IDAT runs out, the header of the next chunk. It reads nothing
// after the chunk that follows the last IDAT. DevIL's read callback ignores
// short reads, so libpng must never run out of bytes: every chunk up to and
// including IEND has to be whole.
//
// JPEG: libjpeg reads marker segments by their length fields and the
// entropy-coded data of a scan up to the next marker (0xFF followed by a byte
// that is neither a stuffed 0x00 nor a restart marker); it stops at EOI.
// DevIL's source manager cannot report the end of the data, so libjpeg must
// find EOI before the bytes end.
//
// Both: DevIL sizes its picture as width x height x bytes per pixel in 32-bit
// arithmetic, and the store then converts it to RGBA bytes; both must stay far
// below 2^32.

namespace {

// The most bytes one picture may take in any of its forms: as DevIL holds it
// after decoding, as RGBA bytes after the conversion, and as the file itself.
// Well inside 32-bit (even signed) arithmetic, and within reason for memory.
constexpr std::uint64_t kMaxPictureBytes = std::uint64_t(1) << 30;

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

unsigned bigEndian16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }

// Width and height against maxSide, and the picture's bytes (at
// `bytesPerPixel` as decoded and at 4 as RGBA) against the budget.
PictureCheck checkSize(std::uint64_t width, std::uint64_t height, unsigned bytesPerPixel, int maxSide) {
    if (width == 0 || height == 0) return PictureCheck::BadSize;
    if (maxSide <= 0 || width > std::uint64_t(maxSide) || height > std::uint64_t(maxSide)) return PictureCheck::BadSize;
    // Each factor is below 2^32 here, so the products fit in 64 bits.
    const std::uint64_t pixels = width * height;
    if (pixels * bytesPerPixel > kMaxPictureBytes || pixels * 4 > kMaxPictureBytes) return PictureCheck::BadSize;
    return PictureCheck::Safe;
}

// Bytes per pixel of a PNG as DevIL holds it before conversion: indices stay
// one byte; bit depths below 8 become 8; a tRNS chunk can add an alpha
// channel to grey and RGB pictures, so that channel is always counted.
unsigned pngBytesPerPixel(unsigned colourType, unsigned bitDepth) {
    const unsigned sampleBytes = bitDepth == 16 ? 2 : 1;
    switch (colourType) {
    case 0: return 2 * sampleBytes;  // grey (+ alpha from tRNS)
    case 2: return 4 * sampleBytes;  // RGB (+ alpha from tRNS)
    case 3: return 1;                // palette index
    case 4: return 2 * sampleBytes;  // grey + alpha
    default: return 4 * sampleBytes; // RGBA
    }
}

bool validPngDepth(unsigned colourType, unsigned bitDepth) {
    switch (colourType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6: return bitDepth == 8 || bitDepth == 16;
    default: return false;
    }
}

// Channels of each PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA).
unsigned pngChannels(unsigned colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// The bytes the image data inflates to: every row of every pass (one pass, or
// Adam7's seven) with its filter byte.
std::uint64_t pngInflatedBytes(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel, bool interlaced) {
    struct Pass {
        unsigned x, y, dx, dy;
    };
    static const Pass kWhole[] = {{0, 0, 1, 1}};
    static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const Pass* passes = interlaced ? kAdam7 : kWhole;
    const std::size_t passCount = interlaced ? 7 : 1;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < passCount; ++i) {
        const Pass& p = passes[i];
        if (width <= p.x || height <= p.y) continue;
        const std::uint64_t passWidth = (width - p.x + p.dx - 1) / p.dx;
        const std::uint64_t passHeight = (height - p.y + p.dy - 1) / p.dy;
        total += passHeight * (1 + (passWidth * bitsPerPixel + 7) / 8);
    }
    return total;
}

// Deflate turns one byte into at most 1032 (a 258-byte match in two bits);
// image data too short to inflate to the whole picture makes libpng stop with
// "Not enough image data", but only after DevIL has allocated the picture, so
// such a file is refused before that.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

bool isChunkTypeLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

PictureCheck checkPng(const unsigned char* data, std::size_t size, int maxSide) {
    std::size_t at = sizeof kPngSignature;
    bool first = true, sawIdat = false;
    std::uint64_t idatBytes = 0, inflatedBytes = 0;
    for (;;) {
        if (size - at < 12) return PictureCheck::Truncated;  // length, type, CRC at the least
        const std::uint32_t length = bigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        if (length > 0x7fffffffu) return PictureCheck::Malformed;
        for (int i = 0; i < 4; ++i)
            if (!isChunkTypeLetter(type[i])) return PictureCheck::Malformed;
        if (size - at - 12 < length) return PictureCheck::Truncated;
        const unsigned char* body = type + 4;

        // libpng stops at a critical chunk whose CRC does not match and skips an
        // ancillary one; only the former can change the outcome.
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        if (critical) {
            const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, uInt(4 + length));
            if (crc != bigEndian32(body + length)) return PictureCheck::Malformed;
        }

        const bool isIhdr = std::memcmp(type, "IHDR", 4) == 0;
        if (first != isIhdr) return PictureCheck::Malformed;  // IHDR first, and only there
        if (isIhdr) {
            if (length != 13) return PictureCheck::Malformed;
            const std::uint32_t width = bigEndian32(body), height = bigEndian32(body + 4);
            const unsigned bitDepth = body[8], colourType = body[9];
            if (width > 0x7fffffffu || height > 0x7fffffffu) return PictureCheck::Malformed;
            if (!validPngDepth(colourType, bitDepth)) return PictureCheck::Malformed;
            if (body[10] != 0 || body[11] != 0 || body[12] > 1) return PictureCheck::Malformed;  // compression, filter, interlace
            const PictureCheck sized = checkSize(width, height, pngBytesPerPixel(colourType, bitDepth), maxSide);
            if (sized != PictureCheck::Safe) return sized;
            inflatedBytes = pngInflatedBytes(width, height, pngChannels(colourType) * bitDepth, body[12] == 1);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawIdat = true;
            idatBytes += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (length != 0 || !sawIdat) return PictureCheck::Malformed;
            if (idatBytes * kMostInflatedPerByte < inflatedBytes) return PictureCheck::Truncated;
            return PictureCheck::Safe;  // the decoder reads nothing after IEND
        }
        first = false;
        at += 12 + std::size_t(length);
    }
}

bool isJpegSof(unsigned marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The first byte past the entropy-coded data that starts at `at`: the 0xFF
// that begins the next marker other than a restart marker. As in libjpeg, a
// run of 0xFF bytes followed by 0x00 is a stuffed data byte. `size` when the
// data runs to the end.
std::size_t endOfEntropyData(const unsigned char* data, std::size_t size, std::size_t at) {
    while (at < size) {
        const void* found = std::memchr(data + at, 0xff, size - at);
        if (!found) return size;
        std::size_t ff = std::size_t(static_cast<const unsigned char*>(found) - data);
        std::size_t next = ff + 1;
        while (next < size && data[next] == 0xff) ++next;
        if (next == size) return size;
        const unsigned code = data[next];
        if (code != 0x00 && !(code >= 0xd0 && code <= 0xd7)) return next - 1;
        at = next + 1;
    }
    return size;
}

PictureCheck checkJpeg(const unsigned char* data, std::size_t size, int maxSide) {
    std::size_t at = 2;  // after SOI
    bool sawFrame = false, sawScan = false;
    for (;;) {
        if (at >= size) return PictureCheck::Truncated;
        if (data[at] != 0xff) return PictureCheck::Malformed;  // segments follow each other directly
        while (at < size && data[at] == 0xff) ++at;            // fill bytes
        if (at >= size) return PictureCheck::Truncated;
        const unsigned marker = data[at++];

        if (marker == 0xd9) {  // EOI
            if (!sawScan) return PictureCheck::Malformed;
            return PictureCheck::Safe;  // the decoder stops here
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // TEM and stray restarts carry nothing
        if (marker == 0x00 || marker == 0xd8 || marker < 0xc0) return PictureCheck::Malformed;

        if (size - at < 2) return PictureCheck::Truncated;
        const unsigned length = bigEndian16(data + at);
        if (length < 2) return PictureCheck::Malformed;
        if (size - at < length) return PictureCheck::Truncated;
        const unsigned char* body = data + at + 2;
        const unsigned bodyLength = length - 2;

        if (isJpegSof(marker)) {
            if (sawFrame || bodyLength < 6) return PictureCheck::Malformed;
            const unsigned height = bigEndian16(body + 1), width = bigEndian16(body + 3), components = body[5];
            if (components == 0 || bodyLength != 6 + 3 * components) return PictureCheck::Malformed;
            // Height 0 defers the height to a DNL marker after the first scan,
            // which the decoder does not support.
            const PictureCheck sized = checkSize(width, height, components, maxSide);
            if (sized != PictureCheck::Safe) return sized;
            sawFrame = true;
        } else if (marker == 0xda) {  // SOS
            if (!sawFrame || bodyLength < 1) return PictureCheck::Malformed;
            const unsigned components = body[0];
            if (components == 0 || bodyLength != 4 + 2 * components) return PictureCheck::Malformed;
            sawScan = true;
            at = endOfEntropyData(data, size, at + length);
            continue;
        }
        at += length;
    }
}

bool startsWith(const unsigned char* data, std::size_t size, const unsigned char* prefix, std::size_t prefixSize) {
    const std::size_t n = size < prefixSize ? size : prefixSize;
    return n == 0 || std::memcmp(data, prefix, n) == 0;
}

}  // namespace

PictureFormat pictureFormat(const unsigned char* data, std::size_t size) {
    static const unsigned char jpegStart[2] = {0xff, 0xd8};
    if (size >= sizeof kPngSignature && startsWith(data, size, kPngSignature, sizeof kPngSignature))
        return PictureFormat::Png;
    if (size >= 2 && startsWith(data, size, jpegStart, 2)) return PictureFormat::Jpeg;
    return PictureFormat::Unknown;
}

PictureCheck checkPictureBytes(const unsigned char* data, std::size_t size, int maxSide) {
    if (size > kMaxPictureBytes) return PictureCheck::BadSize;
    switch (pictureFormat(data, size)) {
    case PictureFormat::Png: return checkPng(data, size, maxSide);
    case PictureFormat::Jpeg: return checkJpeg(data, size, maxSide);
    case PictureFormat::Unknown: break;
    }
    // The start of a signature that breaks off is a file cut short.
    static const unsigned char jpegStart[2] = {0xff, 0xd8};
    if (size < sizeof kPngSignature && startsWith(data, size, kPngSignature, sizeof kPngSignature))
        return PictureCheck::Truncated;
    if (size < 2 && startsWith(data, size, jpegStart, 2)) return PictureCheck::Truncated;
    return PictureCheck::UnknownFormat;
}

PictureCheck readPictureFile(const char* path, int maxSide, std::vector<unsigned char>& bytes) {
    // Read to the end rather than trusting a size taken beforehand: the file
    // may be growing or shrinking while it is read. The bytes read are the
    // ones checked, and the ones the caller decodes. Anything but a regular
    // file (a FIFO, a directory) is refused at once, without waiting.
    std::string reason;
    switch (readRegularFile(path, bytes, reason, kMaxPictureBytes)) {
    case FileRefusal::None: break;
    case FileRefusal::TooLarge: return PictureCheck::BadSize;
    case FileRefusal::CannotOpen:
    case FileRefusal::NotRegular:
    case FileRefusal::ReadFailed: return PictureCheck::Unreadable;
    }
    return checkPictureBytes(bytes.data(), bytes.size(), maxSide);
}

PictureCheck checkPictureFile(const char* path, int maxSide) {
    std::vector<unsigned char> bytes;
    return readPictureFile(path, maxSide, bytes);
}

bool paletteIndicesFit(const unsigned char* indices, std::size_t count, unsigned paletteEntries) {
    if (paletteEntries >= 256) return true;
    unsigned char highest = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (indices[i] > highest) highest = indices[i];
    return count == 0 || highest < paletteEntries;
}
