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
// find EOI before the bytes end. When a scan's data runs out early, libjpeg
// goes on decoding zeros for every block the frame announces, and a
// progressive picture keeps all its coefficients (128 bytes a block) until the
// last scan; so the data must be able to pay for the blocks and for the
// pixels they make (see payForJpegScan and checkJpeg).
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
            if (idatBytes * kMostInflatedPerByte < inflatedBytes) return PictureCheck::DataTooShort;
            return PictureCheck::Safe;  // the decoder reads nothing after IEND
        }
        first = false;
        at += 12 + std::size_t(length);
    }
}

bool isJpegSof(unsigned marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The frames whose cost the data bounds: Huffman-coded baseline (SOF0),
// extended sequential (SOF1) and progressive (SOF2). libjpeg refuses lossless
// and hierarchical frames itself, but decodes arithmetic-coded ones (SOF9,
// SOF10), where a block can cost far less than a bit: their data says nothing
// about their size, and real files of that kind are rare.
bool isHuffmanDctSof(unsigned marker) { return marker == 0xc0 || marker == 0xc1 || marker == 0xc2; }

// Encoders write a handful of scans: libjpeg's progressive scripts 6 for grey
// and 10 for colour, and none of them more than 2 + 4 per component. A scan
// brings at least one band of one component's coefficients, so an encoder
// giving each of the 64 coefficients of each component a scan of its own would
// write 64 per component; nothing real comes near. The bound matters because
// a progressive scan of AC coefficients can pass over every block with a few
// bytes (end-of-band runs) while the decoder still visits each block: with it,
// the decoder visits each block of a component at most 64 times for the at
// least one bit of DC data that block costs. So the scans are counted for each
// component, as the decoder matches them to components.
constexpr unsigned kMostScansPerComponent = 64;

// The pixels one bit of coded data may stand for. A scan carrying DC
// coefficients costs at least a bit per block of what it codes, but the blocks
// of a picture can be fewer than its 8 x 8 squares of pixels: when the largest
// horizontal and the largest vertical sampling factor belong to different
// components, no component has the picture's full resolution (4x1, 1x4 and
// 1x1 make nine blocks for 32 x 32 pixels, 114 pixels a bit), and the decoder
// still upsamples, converts and stores every pixel. So the coded data must
// also pay a bit for every 8 x 8 pixels, whatever the layout: a layout with a
// component at full resolution (every encoder's: 4:4:4, 4:2:2, 4:2:0, 4:1:1,
// grey) pays that with its blocks alone.
constexpr std::uint64_t kMostPixelsPerCodedBit = 64;

// The frame's components, as many as the guard lets through (grey or colour).
constexpr unsigned kMostJpegComponents = 3;

struct JpegComponent {
    unsigned id = 0;
    unsigned h = 1, v = 1;   // sampling factors, 1 to 4
    bool dcCoded = false;    // a scan carrying its DC coefficients has been paid for
    unsigned scans = 0;      // the scans the decoder matches to this component
};

struct JpegFrame {
    std::uint64_t width = 0, height = 0;
    bool progressive = false;
    unsigned count = 0;  // components
    JpegComponent components[kMostJpegComponents];
    unsigned hMax = 1, vMax = 1;
    std::uint64_t codedBytes = 0;  // of every scan so far
};

std::uint64_t divideUp(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The 8 x 8 blocks a scan of `c` alone codes: the component's own sampled
// size, in whole blocks.
std::uint64_t componentBlocks(const JpegFrame& f, const JpegComponent& c) {
    return divideUp(divideUp(f.width * c.h, f.hMax), 8) * divideUp(divideUp(f.height * c.v, f.vMax), 8);
}

// The blocks an interleaved scan codes: whole MCUs, each with h x v blocks of
// every component in the scan, so the padding blocks of the edge MCUs too.
std::uint64_t interleavedBlocks(const JpegFrame& f, std::uint64_t blocksPerMcu) {
    return divideUp(f.width, 8 * std::uint64_t(f.hMax)) * divideUp(f.height, 8 * std::uint64_t(f.vMax)) * blocksPerMcu;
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

// The frame header (SOFn) of `bodyLength` bytes at `body`.
PictureCheck readJpegFrame(unsigned marker, const unsigned char* body, unsigned bodyLength, int maxSide,
                           JpegFrame& frame) {
    if (bodyLength < 6) return PictureCheck::Malformed;
    const unsigned height = bigEndian16(body + 1), width = bigEndian16(body + 3), components = body[5];
    if (components == 0 || bodyLength != 6 + 3 * components) return PictureCheck::Malformed;
    if (!isHuffmanDctSof(marker)) return PictureCheck::UnsupportedCoding;
    // Height 0 defers the height to a DNL marker after the first scan, which
    // the decoder does not support.
    const PictureCheck sized = checkSize(width, height, components, maxSide);
    if (sized != PictureCheck::Safe) return sized;
    // Four components are CMYK or YCCK, which DevIL hands on as RGBA with K
    // as alpha: wrong colours, so such pictures are refused, as are the
    // components counts no encoder of pictures writes.
    if (components != 1 && components != kMostJpegComponents) return PictureCheck::UnsupportedColours;
    frame.width = width;
    frame.height = height;
    frame.progressive = marker == 0xc2;
    frame.count = components;
    for (unsigned i = 0; i < components; ++i) {
        const unsigned char* spec = body + 6 + 3 * i;
        JpegComponent& c = frame.components[i];
        c.id = spec[0];
        c.h = spec[1] >> 4;
        c.v = spec[1] & 0x0f;
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return PictureCheck::Malformed;
        if (c.h > frame.hMax) frame.hMax = c.h;
        if (c.v > frame.vMax) frame.vMax = c.v;
    }
    return PictureCheck::Safe;
}

// The components a scan header (SOS) of `bodyLength` bytes at `body` names,
// into `inScan` (indices into the frame's components) and `count`; Malformed
// where the decoder stops with an error.
//
// The decoder (libjpeg-turbo) matches the scan's n-th component id to the
// first frame component from the n-th on that has that id, and refuses a scan
// that names a component twice. So the ids need not differ: encoders that
// give every component the same id write scans the decoder reads in frame
// order. An id listed before one that comes earlier in the frame finds no
// component and is refused.
PictureCheck readJpegScanComponents(const unsigned char* body, unsigned bodyLength, const JpegFrame& frame,
                                    std::size_t (&inScan)[kMostJpegComponents], unsigned& count) {
    count = body[0];
    if (count == 0 || count > kMostJpegComponents || bodyLength != 4 + 2 * count) return PictureCheck::Malformed;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned id = body[1 + 2 * i];
        std::size_t k = i;
        while (k < frame.count && frame.components[k].id != id) ++k;
        if (k == frame.count) return PictureCheck::Malformed;  // no such component
        for (unsigned j = 0; j < i; ++j)
            if (inScan[j] == k) return PictureCheck::Malformed;  // the same component twice
        inScan[i] = k;
    }
    return PictureCheck::Safe;
}

// Pays for a scan of the components `inScan[0, count)` with `codedBytes` bytes
// of entropy-coded data (restart markers and stuffed bytes included), whose
// header is at `body`.
//
// Every block of a scan that carries DC coefficients costs at least one bit:
// a sequential scan codes each block's DC difference and its AC coefficients
// or end of block, each a Huffman code of one bit or more; a progressive DC
// scan codes a difference per block, its refinement one bit per block. Data
// too short for that is refused: libjpeg would decode the missing blocks as
// zeros, at the cost of the whole announced picture.
PictureCheck payForJpegScan(const unsigned char* body, const std::size_t (&inScan)[kMostJpegComponents],
                            unsigned count, std::size_t codedBytes, JpegFrame& frame) {
    frame.codedBytes += codedBytes;
    const unsigned spectralStart = body[1 + 2 * count];
    // A sequential frame codes DC in every scan, whatever the scan header says.
    if (frame.progressive && spectralStart != 0) return PictureCheck::Safe;
    std::uint64_t blocks = 0;
    if (count == 1) {
        blocks = componentBlocks(frame, frame.components[inScan[0]]);
    } else {
        std::uint64_t perMcu = 0;
        for (unsigned i = 0; i < count; ++i) perMcu += frame.components[inScan[i]].h * frame.components[inScan[i]].v;
        blocks = interleavedBlocks(frame, perMcu);
    }
    if (std::uint64_t(codedBytes) * 8 < blocks) return PictureCheck::DataTooShort;
    for (unsigned i = 0; i < count; ++i) frame.components[inScan[i]].dcCoded = true;
    return PictureCheck::Safe;
}

PictureCheck checkJpeg(const unsigned char* data, std::size_t size, int maxSide) {
    std::size_t at = 2;  // after SOI
    bool sawFrame = false, sawScan = false;
    JpegFrame frame;
    for (;;) {
        if (at >= size) return PictureCheck::Truncated;
        if (data[at] != 0xff) return PictureCheck::Malformed;  // segments follow each other directly
        while (at < size && data[at] == 0xff) ++at;            // fill bytes
        if (at >= size) return PictureCheck::Truncated;
        const unsigned marker = data[at++];

        if (marker == 0xd9) {  // EOI: the decoder stops here
            if (!sawScan) return PictureCheck::Malformed;
            for (unsigned i = 0; i < frame.count; ++i)
                if (!frame.components[i].dcCoded) return PictureCheck::DataTooShort;
            // No overflow: the coded bytes are fewer than the file's 2^30, the sides below 2^16.
            if (frame.codedBytes * 8 * kMostPixelsPerCodedBit < frame.width * frame.height)
                return PictureCheck::DataTooShort;
            return PictureCheck::Safe;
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
            if (sawFrame) return PictureCheck::Malformed;
            const PictureCheck read = readJpegFrame(marker, body, bodyLength, maxSide, frame);
            if (read != PictureCheck::Safe) return read;
            sawFrame = true;
        } else if (marker == 0xda) {  // SOS
            if (!sawFrame || bodyLength < 1) return PictureCheck::Malformed;
            std::size_t inScan[kMostJpegComponents];
            unsigned count = 0;
            const PictureCheck named = readJpegScanComponents(body, bodyLength, frame, inScan, count);
            if (named != PictureCheck::Safe) return named;
            for (unsigned i = 0; i < count; ++i)
                if (++frame.components[inScan[i]].scans > kMostScansPerComponent) return PictureCheck::TooManyScans;
            sawScan = true;
            const std::size_t dataStart = at + length;
            at = endOfEntropyData(data, size, dataStart);
            if (at == size) return PictureCheck::Truncated;  // no marker ends the data
            const PictureCheck paid = payForJpegScan(body, inScan, count, at - dataStart, frame);
            if (paid != PictureCheck::Safe) return paid;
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

const char* pictureCheckReason(PictureCheck check) {
    switch (check) {
    case PictureCheck::Safe: return "nothing the guard refuses";
    case PictureCheck::Unreadable: return "the file cannot be read";
    case PictureCheck::UnknownFormat: return "neither a PNG nor a JPEG";
    case PictureCheck::Truncated: return "the file ends too early";
    case PictureCheck::Malformed: return "the file is damaged";
    case PictureCheck::BadSize: return "the picture's size is out of range";
    case PictureCheck::DataTooShort: return "the image data is too short for the picture's size";
    case PictureCheck::TooManyScans: return "the JPEG has more scans of one component than any encoder writes";
    case PictureCheck::UnsupportedColours: return "only grey and colour (YCbCr or RGB) JPEG pictures are supported, not CMYK or YCCK";
    case PictureCheck::UnsupportedCoding: return "arithmetic-coded, lossless and hierarchical JPEG pictures are not supported";
    }
    return "unknown reason";
}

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
