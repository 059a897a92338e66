// The picture guard: complete PNG and JPEG files pass; files cut short, with
// broken structure or with sizes the decoder cannot take are refused, each
// with the verdict that names the fault.
#include <gtest/gtest.h>

#include <IL/il.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/picture_guard.h"
#include "gl/png_writer.h"
#include "support/jpeg_encoder.h"

namespace {

namespace fs = std::filesystem;
using gltest::putBigEndian;
using gltest::putChunk;

constexpr int kMaxSide = 4096;

PictureCheck check(const std::string& bytes, int maxSide = kMaxSide) {
    return checkPictureBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), maxSide);
}

std::string describe(PictureCheck c) {
    switch (c) {
    case PictureCheck::Safe: return "Safe";
    case PictureCheck::Unreadable: return "Unreadable";
    case PictureCheck::UnknownFormat: return "UnknownFormat";
    case PictureCheck::Truncated: return "Truncated";
    case PictureCheck::Malformed: return "Malformed";
    case PictureCheck::BadSize: return "BadSize";
    case PictureCheck::DataTooShort: return "DataTooShort";
    case PictureCheck::TooManyScans: return "TooManyScans";
    case PictureCheck::UnsupportedColours: return "UnsupportedColours";
    case PictureCheck::UnsupportedCoding: return "UnsupportedCoding";
    }
    return "?";
}

// --- PNG fixtures: the guard reads structure only, so IDAT need not inflate.

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

std::string ihdr(std::uint32_t width, std::uint32_t height, int depth = 8, int colourType = 6, int compression = 0,
                 int filter = 0, int interlace = 0) {
    std::string h;
    putBigEndian(h, width);
    putBigEndian(h, height);
    for (int v : {depth, colourType, compression, filter, interlace}) h.push_back(char(v));
    return h;
}

struct Chunk {
    std::string type, data;
};

std::string png(const std::vector<Chunk>& chunks) {
    std::string out = kPngSignature;
    for (const Chunk& c : chunks) putChunk(out, c.type.c_str(), c.data);
    return out;
}

// Image data long enough for any picture of the header's size: deflate turns
// a byte into at most 1032, and no row takes more than 8 bytes a pixel plus
// its filter byte.
Chunk idatFor(const std::string& header) {
    auto field = [&](int at) {
        return std::uint64_t(std::uint8_t(header[at])) << 24 | std::uint64_t(std::uint8_t(header[at + 1])) << 16 |
               std::uint64_t(std::uint8_t(header[at + 2])) << 8 | std::uint8_t(header[at + 3]);
    };
    const std::uint64_t most = header.size() < 8 ? 0 : field(4) * (8 * field(0) + 1);
    return {"IDAT", std::string(std::size_t(std::min<std::uint64_t>(most / 1032 + 6, 1 << 20)), 'x')};
}

std::string pngOf(const std::string& header, std::vector<Chunk> middle = {}) {
    if (middle.empty()) middle.push_back(idatFor(header));
    std::vector<Chunk> chunks{{"IHDR", header}};
    chunks.insert(chunks.end(), middle.begin(), middle.end());
    chunks.push_back({"IEND", ""});
    return png(chunks);
}

// --- JPEG fixtures: marker segments as the format lays them out.

std::string segment(unsigned marker, const std::string& body) {
    std::string s{'\xff', char(marker)};
    const std::size_t length = body.size() + 2;
    s.push_back(char(length >> 8));
    s.push_back(char(length & 0xff));
    return s + body;
}

// A frame whose components 1, 2, ... have the given sampling factors
// (horizontal in the high nibble, as the format stores them).
std::string sof(unsigned marker, unsigned width, unsigned height, const std::vector<unsigned>& sampling) {
    std::string body{'\x08', char(height >> 8), char(height & 0xff), char(width >> 8), char(width & 0xff),
                     char(sampling.size())};
    for (std::size_t c = 0; c < sampling.size(); ++c) body += std::string{char(c + 1), char(sampling[c]), '\x00'};
    return segment(marker, body);
}

std::string sof(unsigned marker, unsigned width, unsigned height, int components) {
    return sof(marker, width, height, std::vector<unsigned>(std::size_t(components), 0x11));
}

// A scan of the given components (1-based) and spectral band.
std::string sosOf(const std::vector<int>& components, unsigned spectralStart = 0, unsigned spectralEnd = 63) {
    std::string body{char(components.size())};
    for (int c : components) body += std::string{char(c), '\x00'};
    body += std::string{char(spectralStart), char(spectralEnd), '\x00'};
    return segment(0xda, body);
}

// A scan of components 1 to `components`, all coefficients.
std::string sos(int components) {
    std::vector<int> all;
    for (int c = 1; c <= components; ++c) all.push_back(c);
    return sosOf(all);
}

// Entropy-coded bytes with a stuffed 0xFF, a restart marker and a fill run.
const std::string kScanData("\x12\x34\xff\x00\x56\xff\xd0\x78\xff\xff\x00\x9a\xbc", 13);
const std::string kSoi("\xff\xd8", 2), kEoi("\xff\xd9", 2);
const std::string kApp0 = segment(0xe0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
const std::string kDqt = segment(0xdb, std::string(65, '\x01'));
const std::string kDht = segment(0xc4, std::string(17, '\x00') + "");
const std::string kDri = segment(0xdd, std::string("\x00\x04", 2));

// kScanData followed by plain bytes, `bytes` in all: one bit pays for one
// block of a scan that carries DC coefficients.
std::string scanData(std::uint64_t bytes) {
    return kScanData + std::string(std::size_t(bytes > kScanData.size() ? bytes - kScanData.size() : 0), 'Z');
}

std::uint64_t blocks(unsigned width, unsigned height) { return std::uint64_t(width + 7) / 8 * ((height + 7) / 8); }

// A sequential picture of 1 x 1 sampled components in one scan, with the
// coded bytes its blocks need (up to 1 MiB: larger ones are refused for their
// size before their data counts).
std::string jpeg(unsigned width, unsigned height, int components = 3, unsigned sofMarker = 0xc0) {
    const std::uint64_t bytes = std::min<std::uint64_t>((blocks(width, height) * unsigned(components) + 7) / 8, 1 << 20);
    return kSoi + kApp0 + kDqt + sof(sofMarker, width, height, components) + kDht + kDri + sos(components) +
           scanData(bytes) + kEoi;
}

// A progressive picture: the DC of every component in one interleaved scan,
// then a short AC scan, with tables between them.
std::string progressiveJpeg() {
    return kSoi + kDqt + sof(0xc2, 64, 48, 3) + kDht + sosOf({1, 2, 3}, 0, 0) +
           scanData(blocks(64, 48) * 3 / 8) + kDht + sosOf({1}, 1, 5) + kScanData + kEoi;
}

// Complete files of each kind, cut nowhere.
struct Named {
    const char* what;
    std::string bytes;
};
std::vector<Named> completeFiles() {
    return {
        {"PNG written by the test writer", gltest::encodePng(gltest::gradient(5, 3))},
        {"PNG grey 1-bit interlaced", pngOf(ihdr(33, 17, 1, 0, 0, 0, 1))},
        {"PNG 16-bit RGBA", pngOf(ihdr(640, 480, 16, 6))},
        {"PNG palette with PLTE and two IDATs",
         pngOf(ihdr(8, 8, 4, 3), {{"PLTE", std::string(12, '\x40')}, {"IDAT", "ab"}, {"IDAT", "cd"}})},
        {"PNG with ancillary chunks", pngOf(ihdr(9, 9, 8, 2), {{"tEXt", "Title\0x"}, {"IDAT", "z"}, {"zzZz", ""}})},
        {"PNG at the largest side", pngOf(ihdr(kMaxSide, 1))},
        {"JPEG baseline", jpeg(320, 200)},
        {"JPEG grey", jpeg(1, 1, 1)},
        {"JPEG grey at the largest side", jpeg(kMaxSide, 9, 1)},
        {"JPEG progressive", progressiveJpeg()},
        {"JPEG with fill bytes before markers and a stray restart",
         kSoi + "\xff\xff" + kApp0 + sof(0xc1, 8, 8, 3) + "\xff\xd3" + sos(3) + kScanData + "\xff\xff\xff\xd9"},
    };
}

TEST(PictureGuardTest, CompleteFilesPass) {
    for (const Named& f : completeFiles()) EXPECT_EQ(describe(check(f.bytes)), describe(PictureCheck::Safe)) << f.what;
    // The decoder stops at IEND and EOI: what follows them does no harm.
    EXPECT_EQ(check(gltest::encodePng(gltest::solid(2, 2, {})) + "trailing"), PictureCheck::Safe);
    EXPECT_EQ(check(jpeg(4, 4) + "trailing"), PictureCheck::Safe);
}

// Every cut of every complete file, from nothing to one byte short.
TEST(PictureGuardTest, EveryPrefixIsTruncated) {
    for (const Named& f : completeFiles())
        for (std::size_t cut = 0; cut < f.bytes.size(); ++cut)
            ASSERT_EQ(describe(check(f.bytes.substr(0, cut))), describe(PictureCheck::Truncated))
                << f.what << " cut to " << cut << " of " << f.bytes.size() << " bytes";
}

std::string withByte(std::string bytes, std::size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

TEST(PictureGuardTest, BrokenFilesAreRefusedWithTheirFault) {
    const std::string goodPng = pngOf(ihdr(16, 16));
    const std::size_t idatAt = 8 + 25;  // after the signature and IHDR
    std::string hugeLength = goodPng;
    hugeLength.replace(idatAt, 4, std::string("\x80\x00\x00\x00", 4));
    std::string pastEnd = goodPng;
    pastEnd.replace(idatAt, 4, std::string("\x00\x01\x00\x00", 4));
    std::string noIend = goodPng.substr(0, goodPng.size() - 12);

    struct Case {
        const char* what;
        std::string bytes;
        PictureCheck expected;
        int maxSide = kMaxSide;
    };
    const Case cases[] = {
        {"empty file", "", PictureCheck::Truncated},
        {"not a picture", "GIF89a and more", PictureCheck::UnknownFormat},
        {"a BMP", "BM\x36\x00\x00\x00", PictureCheck::UnknownFormat},
        // PNG structure
        {"PNG garbage after the signature", kPngSignature + "garbage garbage garbage", PictureCheck::Malformed},
        {"PNG chunk length of 2^31", hugeLength, PictureCheck::Malformed},
        {"PNG chunk longer than the file", pastEnd, PictureCheck::Truncated},
        {"PNG without IEND", noIend, PictureCheck::Truncated},
        {"PNG without IDAT", png({{"IHDR", ihdr(4, 4)}, {"IEND", ""}}), PictureCheck::Malformed},
        {"PNG with IEND data", png({{"IHDR", ihdr(4, 4)}, {"IDAT", "x"}, {"IEND", "x"}}), PictureCheck::Malformed},
        {"PNG IHDR not first", png({{"tEXt", "a"}, {"IHDR", ihdr(4, 4)}, {"IDAT", "x"}, {"IEND", ""}}),
         PictureCheck::Malformed},
        {"PNG second IHDR", pngOf(ihdr(4, 4), {{"IHDR", ihdr(4, 4)}, {"IDAT", "x"}}), PictureCheck::Malformed},
        {"PNG IHDR of 12 bytes", pngOf(ihdr(4, 4).substr(0, 12)), PictureCheck::Malformed},
        {"PNG bit depth 3", pngOf(ihdr(4, 4, 3, 0)), PictureCheck::Malformed},
        {"PNG RGB of 4 bits", pngOf(ihdr(4, 4, 4, 2)), PictureCheck::Malformed},
        {"PNG colour type 1", pngOf(ihdr(4, 4, 8, 1)), PictureCheck::Malformed},
        {"PNG compression 1", pngOf(ihdr(4, 4, 8, 6, 1)), PictureCheck::Malformed},
        {"PNG filter 1", pngOf(ihdr(4, 4, 8, 6, 0, 1)), PictureCheck::Malformed},
        {"PNG interlace 2", pngOf(ihdr(4, 4, 8, 6, 0, 0, 2)), PictureCheck::Malformed},
        {"PNG chunk type with a digit", pngOf(ihdr(4, 4), {{"ID4T", "x"}, {"IDAT", "x"}}), PictureCheck::Malformed},
        {"PNG IDAT CRC wrong", withByte(goodPng, goodPng.size() - 13, 'X'), PictureCheck::Malformed},
        {"PNG IHDR CRC wrong", withByte(goodPng, 8 + 8 + 13, 'X'), PictureCheck::Malformed},
        // PNG sizes
        {"PNG width 0", pngOf(ihdr(0, 4)), PictureCheck::BadSize},
        {"PNG height 0", pngOf(ihdr(4, 0)), PictureCheck::BadSize},
        {"PNG width 2^31", pngOf(ihdr(0x80000000u, 4)), PictureCheck::Malformed},
        {"PNG wider than maxSide", pngOf(ihdr(kMaxSide + 1, 4)), PictureCheck::BadSize},
        {"PNG taller than maxSide", pngOf(ihdr(4, kMaxSide + 1)), PictureCheck::BadSize},
        {"PNG 32768 x 32769 RGBA", pngOf(ihdr(32768, 32769)), PictureCheck::BadSize, 65536},
        {"PNG 16384 x 16384 16-bit RGBA", pngOf(ihdr(16384, 16384, 16, 6)), PictureCheck::BadSize, 16384},
        {"PNG 16384 x 16384 RGB with room for alpha", pngOf(ihdr(16384, 16384, 16, 2)), PictureCheck::BadSize, 16384},
        {"PNG against a maxSide of 0", pngOf(ihdr(1, 1)), PictureCheck::BadSize, 0},
        // PNG image data against the picture it must fill (1 byte inflates to 1032 at most)
        {"PNG 4096 x 4096 from six bytes of data", pngOf(ihdr(4096, 4096), {{"IDAT", "\x78\x01idat"}}),
         PictureCheck::DataTooShort},
        {"PNG one row of 1031 grey bytes from one byte", pngOf(ihdr(1031, 1, 8, 0), {{"IDAT", "x"}}),
         PictureCheck::Safe},
        {"PNG one row of 1032 grey bytes from one byte", pngOf(ihdr(1032, 1, 8, 0), {{"IDAT", "x"}}),
         PictureCheck::DataTooShort},
        {"PNG data split over IDATs counts whole", pngOf(ihdr(1032, 1, 8, 0), {{"IDAT", "x"}, {"IDAT", "y"}}),
         PictureCheck::Safe},
        {"PNG interlaced 8 x 8 RGBA from one byte", pngOf(ihdr(8, 8, 8, 6, 0, 0, 1), {{"IDAT", "x"}}),
         PictureCheck::Safe},
        // JPEG structure
        {"JPEG garbage after SOI", kSoi + "garbage garbage", PictureCheck::Malformed},
        {"JPEG without EOI", jpeg(8, 8).substr(0, jpeg(8, 8).size() - 2), PictureCheck::Truncated},
        {"JPEG segment length 1", kSoi + "\xff\xe0" + std::string("\x00\x01", 2) + kEoi, PictureCheck::Malformed},
        {"JPEG segment longer than the file", kSoi + "\xff\xe0\x7f\xff" + std::string(100, 'a') + kEoi,
         PictureCheck::Truncated},
        {"JPEG scan before the frame", kSoi + sos(3) + kScanData + kEoi, PictureCheck::Malformed},
        {"JPEG two frames", kSoi + sof(0xc0, 8, 8, 3) + sof(0xc0, 8, 8, 3) + sos(3) + kScanData + kEoi,
         PictureCheck::Malformed},
        {"JPEG EOI without a scan", kSoi + kDqt + sof(0xc0, 8, 8, 3) + kEoi, PictureCheck::Malformed},
        {"JPEG frame length not matching its components", kSoi + segment(0xc0, std::string("\x08\x00\x08\x00\x08\x03", 6)) +
                                                              sos(3) + kScanData + kEoi,
         PictureCheck::Malformed},
        {"JPEG scan length not matching its components", kSoi + sof(0xc0, 8, 8, 3) + segment(0xda, "\x02\x01") +
                                                             kScanData + kEoi,
         PictureCheck::Malformed},
        {"JPEG bytes between segments", kSoi + kApp0 + "x" + sof(0xc0, 8, 8, 3) + sos(3) + kScanData + kEoi,
         PictureCheck::Malformed},
        {"JPEG second SOI", kSoi + kSoi + kEoi, PictureCheck::Malformed},
        {"JPEG reserved marker", kSoi + "\xff\x02" + kEoi, PictureCheck::Malformed},
        // JPEG sizes
        {"JPEG height 0 (DNL)", jpeg(8, 0), PictureCheck::BadSize},
        {"JPEG width 0", jpeg(0, 8), PictureCheck::BadSize},
        {"JPEG wider than maxSide", jpeg(kMaxSide + 1, 8), PictureCheck::BadSize},
        {"JPEG 32768 x 32769 CMYK", jpeg(32768, 32769, 4), PictureCheck::BadSize, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(check(c.bytes, c.maxSide)), describe(c.expected)) << c.what;
}

// A JPEG's coded data pays at least one bit for every block of a scan that
// carries DC coefficients; the decoder would otherwise fill the missing blocks
// with zeros at the cost of the whole picture announced. And a bit for every
// 8 x 8 pixels, in layouts whose blocks are fewer than that.
TEST(PictureGuardTest, JpegDataMustPayForEveryBlockAndPixel) {
    const std::string head = kSoi + kDqt + kDht;
    auto sequential = [&](const std::string& frame, const std::string& scans) { return head + frame + scans + kEoi; };
    const std::string grey64 = sof(0xc0, 64, 64, 1);  // 64 blocks: 8 bytes
    const std::string colour420 = sof(0xc0, 40, 8, std::vector<unsigned>{0x22, 0x11, 0x11});
    const std::string progressiveGrey = sof(0xc2, 64, 64, 1);
    const std::string huge = sof(0xc0, 16384, 16384, 3), hugeProgressive = sof(0xc2, 16384, 16384, 3);
    const std::string crossed = sof(0xc0, 64, 64, std::vector<unsigned>{0x41, 0x14, 0x11});
    const std::string crossedOtherWay = sof(0xc0, 64, 64, std::vector<unsigned>{0x14, 0x41, 0x11});
    const std::string crossedProgressive = sof(0xc2, 64, 64, std::vector<unsigned>{0x41, 0x14, 0x11});
    const std::string hugeCrossed = sof(0xc0, 16384, 16384, std::vector<unsigned>{0x41, 0x14, 0x11});
    struct Case {
        const char* what;
        std::string bytes;
        PictureCheck expected;
    };
    const Case cases[] = {
        {"16384 x 16384 from a 13-byte scan", sequential(huge, sos(3) + kScanData), PictureCheck::DataTooShort},
        {"progressive 16384 x 16384 from 13-byte scans",
         sequential(hugeProgressive, sosOf({1, 2, 3}, 0, 0) + kScanData + sosOf({1}, 1, 63) + kScanData),
         PictureCheck::DataTooShort},
        {"one bit a block", sequential(grey64, sos(1) + std::string(8, 'Z')), PictureCheck::Safe},
        {"one byte short", sequential(grey64, sos(1) + std::string(7, 'Z')), PictureCheck::DataTooShort},
        {"restart markers are coded bytes", sequential(grey64, sos(1) + "\xff\xd0\xff\xd1\xff\xd2\xff\xd3"),
         PictureCheck::Safe},
        {"stuffed bytes are coded bytes", sequential(grey64, sos(1) + std::string("\xff\x00\xff\x00\xff\x00\xff\x00", 8)),
         PictureCheck::Safe},
        {"fill bytes before the next marker are coded bytes",
         sequential(grey64, sos(1) + std::string(4, 'Z') + std::string(4, '\xff')), PictureCheck::Safe},
        // 40 x 8 in 4:2:0: three MCUs of six blocks when interleaved, but
        // only 5 + 3 + 3 blocks when each component has a scan of its own.
        {"interleaved 4:2:0 pays for whole MCUs", sequential(colour420, sos(3) + std::string(2, 'Z')),
         PictureCheck::DataTooShort},
        {"interleaved 4:2:0 with enough", sequential(colour420, sos(3) + std::string(3, 'Z')), PictureCheck::Safe},
        {"4:2:0 component by component",
         sequential(colour420, sosOf({1}) + "Z" + sosOf({2}) + "Z" + sosOf({3}) + "Z"), PictureCheck::Safe},
        {"a component without a scan", sequential(colour420, sosOf({1, 2}) + std::string(3, 'Z')),
         PictureCheck::DataTooShort},
        {"a sequential scan naming AC only still codes DC", sequential(grey64, sosOf({1}, 1, 63) + "Z"),
         PictureCheck::DataTooShort},
        {"progressive AC scans without a DC scan",
         sequential(progressiveGrey, sosOf({1}, 1, 5) + "Z" + sosOf({1}, 6, 63) + "Z"), PictureCheck::DataTooShort},
        {"progressive: short AC scans after a paid DC scan",
         sequential(progressiveGrey, sosOf({1}, 0, 0) + std::string(8, 'Z') + sosOf({1}, 1, 63) + "Z"),
         PictureCheck::Safe},
        {"progressive: a DC refinement pays too",
         sequential(progressiveGrey, sosOf({1}, 0, 0) + std::string(8, 'Z') + sosOf({1}, 0, 0) + "Z"),
         PictureCheck::DataTooShort},
        // Scan headers the count depends on.
        {"a scan of a component the frame lacks", sequential(grey64, sosOf({2}) + std::string(8, 'Z')),
         PictureCheck::Malformed},
        {"a component twice in one scan", sequential(colour420, sosOf({1, 1, 2}) + std::string(8, 'Z')),
         PictureCheck::Malformed},
        // 4x1, 1x4 and 1x1 make nine blocks for 32 x 32 pixels: with every
        // block paid, the data is still short of a bit for each 8 x 8 pixels
        // (64 x 64: 36 blocks, 64 squares); the data of every scan counts.
        {"4x1, 1x4, 1x1 with every block paid", sequential(crossed, sos(3) + std::string(5, 'Z')),
         PictureCheck::DataTooShort},
        {"1x4, 4x1, 1x1 with every block paid", sequential(crossedOtherWay, sos(3) + std::string(5, 'Z')),
         PictureCheck::DataTooShort},
        {"4x1, 1x4, 1x1 with a bit for each 8 x 8 pixels", sequential(crossed, sos(3) + std::string(8, 'Z')),
         PictureCheck::Safe},
        {"4x1, 1x4, 1x1 progressive, paid by DC and AC scans",
         sequential(crossedProgressive, sosOf({1, 2, 3}, 0, 0) + std::string(5, 'Z') + sosOf({1}, 1, 63) + "ZZZ"),
         PictureCheck::Safe},
        {"16384 x 16384 in 4x1, 1x4, 1x1 with every block paid",
         sequential(hugeCrossed, sos(3) + std::string(16384 / 32 * 16384 / 32 * 9 / 8, 'Z')), PictureCheck::DataTooShort},
        {"16384 x 16384 in 4x1, 1x4, 1x1 with a bit for each 8 x 8 pixels",
         sequential(hugeCrossed, sos(3) + std::string(16384 / 8 * 16384 / 8 / 8, 'Z')), PictureCheck::Safe},
        {"sampling factor 0", sequential(sof(0xc0, 8, 8, std::vector<unsigned>{0x01}), sos(1) + "Z"), PictureCheck::Malformed},
        {"sampling factor 5", sequential(sof(0xc0, 8, 8, std::vector<unsigned>{0x51, 0x11, 0x11}), sos(3) + "Z"), PictureCheck::Malformed},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(check(c.bytes, 16384)), describe(c.expected)) << c.what;
}

// A progressive AC scan can pass over every block with a few bytes while the
// decoder still visits them all, so scans are bounded: 64 for each component,
// counted on the component the decoder matches each scan to.
TEST(PictureGuardTest, JpegScansAreBoundedPerComponent) {
    // A progressive picture of components with the given ids: one interleaved
    // DC scan, then an AC scan naming each id of `acScans` in turn.
    auto progressive = [](const std::vector<unsigned>& ids, const std::vector<unsigned>& acScans) {
        std::string frame{'\x08', '\x00', '\x08', '\x00', '\x08', char(ids.size())};
        std::string dc{char(ids.size())};
        for (unsigned id : ids) {
            frame += std::string{char(id), '\x11', '\x00'};
            dc += std::string{char(id), '\x00'};
        }
        std::string bytes = kSoi + kDqt + kDht + segment(0xc2, frame) + segment(0xda, dc + std::string("\x00\x00\x00", 3)) + "Z";
        for (unsigned id : acScans) bytes += segment(0xda, std::string{'\x01', char(id), '\x00', '\x01', '\x3f', '\x00'}) + "Z";
        return bytes + kEoi;
    };
    auto repeat = [](std::vector<unsigned> ids, std::size_t times) {
        std::vector<unsigned> out;
        for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), ids.begin(), ids.end());
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        PictureCheck expected;
    };
    const Case cases[] = {
        {"grey, 64 scans", progressive({1}, repeat({1}, 63)), PictureCheck::Safe},
        {"grey, 65 scans", progressive({1}, repeat({1}, 64)), PictureCheck::TooManyScans},
        {"grey, 1001 scans", progressive({1}, repeat({1}, 1000)), PictureCheck::TooManyScans},
        {"colour, 64 scans of each component", progressive({1, 2, 3}, repeat({1, 2, 3}, 63)), PictureCheck::Safe},
        {"colour, 65 scans of the last component", progressive({1, 2, 3}, repeat({3}, 64)), PictureCheck::TooManyScans},
        {"colour, 191 AC scans of one component", progressive({1, 2, 3}, repeat({1}, 191)), PictureCheck::TooManyScans},
        // Every scan naming the shared id is the first component's.
        {"colour of one id, 64 AC scans", progressive({1, 1, 1}, repeat({1}, 64)), PictureCheck::TooManyScans},
        {"colour of one id, 63 AC scans", progressive({1, 1, 1}, repeat({1}, 63)), PictureCheck::Safe},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(check(c.bytes)), describe(c.expected)) << c.what;
}

// Pictures as libjpeg writes them, in the layouts encoders produce, at sizes
// with partial blocks and MCUs; a flat colour is the least data an encoder
// spends (a progressive DC scan then codes exactly one bit a block).
TEST(PictureGuardTest, JpegsFromARealEncoderPass) {
    using jpegtest::Content;
    using jpegtest::JpegOptions;
    struct Layout {
        const char* what;
        JpegOptions options;
    };
    std::vector<Layout> layouts = {
        {"baseline 4:2:0", {}},
        {"baseline 4:4:4", {3, false, false, false, 0, 1}},
        {"grey", {1}},
        {"progressive 4:2:0", {3, false, true}},
        {"progressive 4:4:4", {3, false, true, false, 0, 1}},
        {"progressive grey", {1, false, true}},
        {"restart every MCU", {3, false, false, false, 1}},
        {"progressive, restart every MCU", {3, false, true, false, 1}},
        {"standard Huffman tables", {3, false, false, false, 0, 2, false}},
        {"grey, standard tables, restart every 3 MCUs", {1, false, false, false, 3, 1, false}},
    };
    // Sampled 4x1 and 1x4 (the first component at full resolution), and with
    // one id for every component, as some encoders write.
    for (const bool progressive : {false, true}) {
        JpegOptions wide, tall, oneId;
        wide.lumaSampling = 4;
        wide.lumaVertical = 1;
        tall.lumaSampling = 1;
        tall.lumaVertical = 4;
        oneId.componentIds = {1, 1, 1};
        for (JpegOptions* options : {&wide, &tall, &oneId}) options->progressive = progressive;
        layouts.push_back({progressive ? "progressive 4x1" : "4x1", wide});
        layouts.push_back({progressive ? "progressive 1x4" : "1x4", tall});
        layouts.push_back({progressive ? "progressive, one id for every component" : "one id for every component", oneId});
    }
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 3}, {17, 33}, {64, 64}, {255, 129}, {1000, 8}};
    for (Content content : {Content::Solid, Content::Detail})
        for (Layout layout : layouts)
            for (const auto& [width, height] : sizes) {
                layout.options.content = content;
                const std::string bytes = jpegtest::encodeJpeg(width, height, layout.options);
                EXPECT_EQ(describe(check(bytes)), describe(PictureCheck::Safe))
                    << layout.what << (content == Content::Solid ? ", flat " : ", detailed ") << width << "x" << height;
            }
}

// Whether DevIL, the player's decoder, loads the picture.
bool devilLoads(const std::string& bytes) {
    static const bool ready = (ilInit(), true);
    (void)ready;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const bool loaded = ilLoadL(IL_JPG, bytes.data(), ILuint(bytes.size()));
    ilDeleteImages(1, &image);
    while (ilGetError() != IL_NO_ERROR) {
    }
    return loaded;
}

// `bytes` with the first scan naming the components `ids`.
std::string withFirstScanIds(std::string bytes, const std::vector<int>& ids) {
    std::size_t at = 2;
    while (bytes[at + 1] != '\xda') at += 2 + (std::uint8_t(bytes[at + 2]) << 8 | std::uint8_t(bytes[at + 3]));
    for (std::size_t i = 0; i < ids.size(); ++i) bytes[at + 5 + 2 * i] = char(ids[i]);
    return bytes;
}

// The decoder (libjpeg-turbo) matches a scan's n-th component id to the first
// frame component from the n-th on with that id, and refuses a scan naming a
// component twice, so components may share an id. The guard matches them the
// same way: what the decoder refuses is refused as damaged, and what it loads
// is judged by the data each component gets.
TEST(PictureGuardTest, JpegComponentIdsAreMatchedAsTheDecoderMatchesThem) {
    struct Case {
        const char* what;
        std::vector<int> frameIds;
        std::vector<std::vector<int>> scans;  // components by index, as the encoder writes them; {}: one scan of all
        std::vector<int> firstScanIds;        // the ids the first scan names instead, when not empty
        PictureCheck expected;
        bool devilLoads;
    };
    const Case cases[] = {
        {"one id for every component", {1, 1, 1}, {}, {}, PictureCheck::Safe, true},
        {"id 0 for every component", {0, 0, 0}, {}, {}, PictureCheck::Safe, true},
        {"two components of one id", {1, 1, 2}, {}, {}, PictureCheck::Safe, true},
        {"scans of a shared id in frame order", {1, 2, 1}, {{0, 2}, {1}}, {}, PictureCheck::Safe, true},
        {"distinct ids, a scan of the first and the last", {1, 2, 3}, {{0, 2}, {1}}, {}, PictureCheck::Safe, true},
        {"ids named out of the frame's order", {1, 2, 3}, {}, {2, 1, 3}, PictureCheck::Malformed, false},
        {"shared ids named out of the frame's order", {1, 1, 2}, {}, {2, 1, 1}, PictureCheck::Malformed, false},
        {"one id named three times, two components have it", {1, 1, 2}, {}, {1, 1, 1}, PictureCheck::Malformed, false},
        {"one component named twice", {1, 2, 3}, {}, {3, 3, 3}, PictureCheck::Malformed, false},
        // Every one-component scan of the shared id is the first component's:
        // the decoder makes the others zeros, which no data paid for.
        {"a scan for each component of one id", {1, 1, 1}, {{0}, {1}, {2}}, {}, PictureCheck::DataTooShort, true},
    };
    for (const Case& c : cases) {
        jpegtest::JpegOptions options;
        options.lumaSampling = 1;
        options.componentIds = c.frameIds;
        options.scans = c.scans;
        std::string bytes = jpegtest::encodeJpeg(17, 9, options);
        if (!c.firstScanIds.empty()) bytes = withFirstScanIds(bytes, c.firstScanIds);
        EXPECT_EQ(describe(check(bytes)), describe(c.expected)) << c.what;
        EXPECT_EQ(devilLoads(bytes), c.devilLoads) << c.what;
    }
}

// DevIL hands four components on as RGBA with K as alpha, so CMYK and YCCK
// pictures would show wrong colours; arithmetic coding can spend less than a
// bit on a block, so its data bounds nothing. Both are refused.
TEST(PictureGuardTest, JpegsTheLoaderCannotShowRightAreRefused) {
    using jpegtest::JpegOptions;
    struct Case {
        const char* what;
        std::string bytes;
        PictureCheck expected;
    };
    const Case cases[] = {
        {"CMYK", jpegtest::encodeJpeg(16, 16, {4}), PictureCheck::UnsupportedColours},
        {"YCCK", jpegtest::encodeJpeg(16, 16, {4, true}), PictureCheck::UnsupportedColours},
        {"progressive CMYK", jpegtest::encodeJpeg(16, 16, {4, false, true}), PictureCheck::UnsupportedColours},
        {"two components", jpeg(8, 8, 2), PictureCheck::UnsupportedColours},
        {"arithmetic-coded", jpegtest::encodeJpeg(16, 16, {3, false, false, true}), PictureCheck::UnsupportedCoding},
        {"arithmetic-coded progressive", jpegtest::encodeJpeg(16, 16, {3, false, true, true}),
         PictureCheck::UnsupportedCoding},
        {"lossless frame", jpeg(8, 8, 3, 0xc3), PictureCheck::UnsupportedCoding},
        {"hierarchical frame", jpeg(8, 8, 3, 0xc5), PictureCheck::UnsupportedCoding},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(check(c.bytes)), describe(c.expected)) << c.what;
}

// libpng skips an ancillary chunk whose CRC is wrong and decodes the picture,
// so the guard lets it through.
TEST(PictureGuardTest, AncillaryChunkCrcIsLeftToTheDecoder) {
    std::string bytes = pngOf(ihdr(4, 4), {{"tEXt", "Title"}, {"IDAT", "x"}});
    bytes[8 + 25 + 8] = 'X';  // first byte of the tEXt data
    EXPECT_EQ(check(bytes), PictureCheck::Safe);
}

TEST(PictureGuardTest, FilesAreReadWholeAndCheckedAsTheirBytes) {
    const fs::path dir = fs::temp_directory_path() / ("emberwick-guard-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string good = jpeg(8, 8), cut = good.substr(0, 40);
    std::ofstream((dir / "good.jpg").string(), std::ios::binary) << good;
    std::ofstream((dir / "cut.jpg").string(), std::ios::binary) << cut;

    std::vector<unsigned char> bytes;
    EXPECT_EQ(readPictureFile((dir / "good.jpg").c_str(), kMaxSide, bytes), PictureCheck::Safe);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), good);
    EXPECT_EQ(checkPictureFile((dir / "cut.jpg").c_str(), kMaxSide), PictureCheck::Truncated);
    EXPECT_EQ(checkPictureFile((dir / "absent.png").c_str(), kMaxSide), PictureCheck::Unreadable);
    EXPECT_EQ(checkPictureFile(dir.c_str(), kMaxSide), PictureCheck::Unreadable);
    fs::remove_all(dir);
}

TEST(PictureGuardTest, PictureFormatFollowsTheSignature) {
    auto format = [](const std::string& b) {
        return pictureFormat(reinterpret_cast<const unsigned char*>(b.data()), b.size());
    };
    EXPECT_EQ(format(pngOf(ihdr(1, 1))), PictureFormat::Png);
    EXPECT_EQ(format(jpeg(1, 1)), PictureFormat::Jpeg);
    EXPECT_EQ(format(kPngSignature.substr(0, 7)), PictureFormat::Unknown);
    EXPECT_EQ(format("\xff"), PictureFormat::Unknown);
}

TEST(PictureGuardTest, PaletteIndicesMustStayInsideThePalette) {
    const unsigned char indices[] = {0, 3, 1, 2};
    EXPECT_TRUE(paletteIndicesFit(indices, 4, 4));
    EXPECT_FALSE(paletteIndicesFit(indices, 4, 3));
    EXPECT_FALSE(paletteIndicesFit(indices, 4, 0));
    EXPECT_TRUE(paletteIndicesFit(indices, 0, 0));
    const unsigned char top[] = {255};
    EXPECT_TRUE(paletteIndicesFit(top, 1, 256));
}

// Real files: every valid file of the PNG suite passes and every corrupt one
// ("x" prefix: bad signatures, colour types, bit depths, CRCs, no IDAT) is refused.
TEST(PictureGuardTest, PngSuiteValidFilesPassAndCorruptOnesAreRefused) {
    const fs::path suite = fs::path(EMBERWICK_TESTDATA) / "pngsuite" / "png";
    if (!fs::is_directory(suite)) GTEST_SKIP() << "PNG suite not found at " << suite;
    int files = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(suite)) {
        if (file.path().extension() != ".png") continue;
        ++files;
        const std::string name = file.path().filename().string();
        const PictureCheck verdict = checkPictureFile(file.path().c_str(), kMaxSide);
        if (name[0] == 'x')
            EXPECT_NE(verdict, PictureCheck::Safe) << name;
        else
            EXPECT_EQ(describe(verdict), describe(PictureCheck::Safe)) << name;
    }
    EXPECT_EQ(files, 175);
}

}  // namespace
