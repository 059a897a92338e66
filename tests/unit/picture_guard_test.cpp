// The picture guard: complete PNG and JPEG files pass; files cut short, with
// broken structure or with sizes the decoder cannot take are refused, each
// with the verdict that names the fault.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/picture_guard.h"
#include "gl/png_writer.h"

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

std::string sof(unsigned marker, unsigned width, unsigned height, int components) {
    std::string body{'\x08', char(height >> 8), char(height & 0xff), char(width >> 8), char(width & 0xff),
                     char(components)};
    for (int c = 1; c <= components; ++c) body += std::string{char(c), '\x11', '\x00'};
    return segment(marker, body);
}

std::string sos(int components) {
    std::string body{char(components)};
    for (int c = 1; c <= components; ++c) body += std::string{char(c), '\x00'};
    body += std::string("\x00\x3f\x00", 3);
    return segment(0xda, body);
}

// Entropy-coded bytes with a stuffed 0xFF, a restart marker and a fill run.
const std::string kScanData("\x12\x34\xff\x00\x56\xff\xd0\x78\xff\xff\x00\x9a\xbc", 13);
const std::string kSoi("\xff\xd8", 2), kEoi("\xff\xd9", 2);
const std::string kApp0 = segment(0xe0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
const std::string kDqt = segment(0xdb, std::string(65, '\x01'));
const std::string kDht = segment(0xc4, std::string(17, '\x00') + "");
const std::string kDri = segment(0xdd, std::string("\x00\x04", 2));

std::string jpeg(unsigned width, unsigned height, int components = 3, unsigned sofMarker = 0xc0) {
    return kSoi + kApp0 + kDqt + sof(sofMarker, width, height, components) + kDht + kDri + sos(components) +
           kScanData + kEoi;
}

// A progressive picture: two scans with tables between them.
std::string progressiveJpeg() {
    return kSoi + kDqt + sof(0xc2, 64, 48, 3) + kDht + sos(1) + kScanData + kDht + sos(3) + kScanData + kEoi;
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
        {"JPEG CMYK at the largest side", jpeg(kMaxSide, kMaxSide, 4)},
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
         PictureCheck::Truncated},
        {"PNG one row of 1031 grey bytes from one byte", pngOf(ihdr(1031, 1, 8, 0), {{"IDAT", "x"}}),
         PictureCheck::Safe},
        {"PNG one row of 1032 grey bytes from one byte", pngOf(ihdr(1032, 1, 8, 0), {{"IDAT", "x"}}),
         PictureCheck::Truncated},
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
