// The layer that stands in for DevIL where there is none (Windows) decodes
// every picture as DevIL 1.7.8 does here: the same success or failure and,
// after DevIL's conversion to 8-bit RGBA, the same width, height and bytes in
// the same row order. DevIL itself is the reference, so each family of inputs
// goes through both.
#include <gtest/gtest.h>
#include <zlib.h>

#include <IL/il.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "gl/png_writer.h"
#include "platform/devil_layer/devil_layer.h"
#include "support/jpeg_encoder.h"

namespace {

namespace fs = std::filesystem;
using devil_layer::FileType;
using gltest::putBigEndian;
using gltest::putChunk;

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::string error;  // the layer's reason for a failure
};

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// As the texture store asks DevIL: load from memory, convert to 8-bit RGBA,
// take the data as DevIL leaves it (the store flips the rows afterwards).
Decoded devilDecode(FileType type, const std::string& bytes) {
    static const bool ready = (ilInit(), true);
    (void)ready;
    Decoded d;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    d.ok = ilLoadL(type == FileType::Png ? IL_PNG : IL_JPG, bytes.data(), ILuint(bytes.size())) &&
           ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
    if (d.ok) {
        d.width = ilGetInteger(IL_IMAGE_WIDTH);
        d.height = ilGetInteger(IL_IMAGE_HEIGHT);
        const unsigned char* data = ilGetData();
        d.rgba.assign(data, data + std::size_t(d.width) * std::size_t(d.height) * 4);
    }
    ilDeleteImages(1, &image);
    while (ilGetError() != IL_NO_ERROR) {
    }
    return d;
}

Decoded layerDecode(FileType type, const std::string& bytes) {
    Decoded d;
    d.ok = devil_layer::decodeToRgba8(type, bytesOf(bytes), bytes.size(), d.width, d.height, d.rgba, &d.error);
    return d;
}

// Empty when the layer answers as DevIL does; else the first difference, down
// to the first pixel whose bytes differ.
std::string differenceFromDevil(FileType type, const std::string& bytes) {
    const Decoded devil = devilDecode(type, bytes);
    const Decoded layer = layerDecode(type, bytes);
    std::ostringstream out;
    if (devil.ok != layer.ok) {
        out << "DevIL " << (devil.ok ? "decodes" : "refuses") << " it, the layer " << (layer.ok ? "decodes" : "refuses")
            << " it" << (layer.ok ? "" : " (" + layer.error + ")");
        return out.str();
    }
    if (devil.width != layer.width || devil.height != layer.height) {
        out << "DevIL's size " << devil.width << "x" << devil.height << ", the layer's " << layer.width << "x"
            << layer.height;
        return out.str();
    }
    const auto mismatch = std::mismatch(devil.rgba.begin(), devil.rgba.end(), layer.rgba.begin());
    if (mismatch.first == devil.rgba.end()) return "";
    const std::size_t pixel = std::size_t(mismatch.first - devil.rgba.begin()) / 4;
    const std::size_t differing = std::size_t(
        std::inner_product(devil.rgba.begin(), devil.rgba.end(), layer.rgba.begin(), std::size_t(0), std::plus<>(),
                           [](unsigned char a, unsigned char b) { return a != b ? 1 : 0; }));
    out << differing << " bytes differ; first at pixel (" << pixel % std::size_t(devil.width) << ", "
        << pixel / std::size_t(devil.width) << "): DevIL";
    for (int c = 0; c < 4; ++c) out << " " << int(devil.rgba[pixel * 4 + std::size_t(c)]);
    out << ", the layer";
    for (int c = 0; c < 4; ++c) out << " " << int(layer.rgba[pixel * 4 + std::size_t(c)]);
    return out.str();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string lowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// --- PNG fixtures: chunks as written, with real deflated image data.

struct PngChunk {
    const char* type;
    std::string data;
};

// `height` rows of `rowBytes` bytes of varied samples, each after filter byte 0.
std::string rows(int height, int rowBytes, int seed) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int i = 0; i < rowBytes; ++i) raw.push_back(char((i * 37 + y * 101 + i * i + seed) & 0xff));
    }
    return raw;
}

std::string deflated(const std::string& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, bytesOf(raw), uLong(raw.size()));
    out.resize(size);
    return out;
}

std::string pngFile(int width, int height, int depth, int colourType, const std::string& idat,
                    const std::vector<PngChunk>& before = {}, const std::vector<PngChunk>& after = {}) {
    std::string header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    for (int v : {depth, colourType, 0, 0, 0}) header.push_back(char(v));
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    for (const PngChunk& c : before) putChunk(png, c.type, c.data);
    putChunk(png, "IDAT", idat);
    for (const PngChunk& c : after) putChunk(png, c.type, c.data);
    putChunk(png, "IEND", "");
    return png;
}

std::string bigEndian32(std::uint32_t v) {
    std::string s;
    putBigEndian(s, v);
    return s;
}

std::string bigEndian16s(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) {
        s.push_back(char(v >> 8));
        s.push_back(char(v & 0xff));
    }
    return s;
}

// Four entries: indices 0 to 3.
const std::string kPalette = std::string("\x0a\x14\x1e\xc8\x64\x00\x00\x00\xff\xff\xff\xfe", 12);

// Every production picture, wherever it lies below the build's Data tree.
TEST(DevilLayerTest, ProductionPicturesDecodeAsDevilDoes) {
    const fs::path data = fs::path(EMBERWICK_BINARY_DIR) / "Data";
    std::vector<fs::path> pictures;
    if (fs::is_directory(data))
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(data)) {
            const std::string ext = lowerExtension(e.path());
            if (e.is_regular_file() && (ext == ".png" || ext == ".jpg")) pictures.push_back(e.path());
        }
    if (pictures.empty()) GTEST_SKIP() << "no pictures below " << data;
    std::sort(pictures.begin(), pictures.end());
    for (const fs::path& picture : pictures) {
        const FileType type = lowerExtension(picture) == ".png" ? FileType::Png : FileType::Jpeg;
        EXPECT_EQ(differenceFromDevil(type, readFile(picture)), "") << picture;
    }
}

// Every colour type, bit depth, interlacing, palette and tRNS layout, gamma
// and filter of the PNG suite, and its corrupt files (x*), which both refuse.
TEST(DevilLayerTest, PngSuiteDecodesAsDevilDoes) {
    const fs::path suite = fs::path(EMBERWICK_TESTDATA) / "pngsuite" / "png";
    if (!fs::is_directory(suite)) GTEST_SKIP() << "no PNG suite in " << suite;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(suite))
        if (e.path().extension() == ".png") files.push_back(e.path());
    ASSERT_FALSE(files.empty()) << suite;
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        EXPECT_EQ(differenceFromDevil(FileType::Png, readFile(file)), "") << file.filename();
}

// DevIL leaves the samples as stored whatever the gamma and colour-space
// chunks say, makes tRNS an alpha channel only when there is no PLTE (even in
// an RGB picture, where PLTE is a mere suggestion), gives a palette alpha from
// a tRNS of any length up to the palette's, and reads nothing after the image
// data; damage up to the last row fails it.
TEST(DevilLayerTest, PngChunkLayoutsAndDamageDecodeAsDevilDoes) {
    const int w = 5, h = 3;
    const std::string grey = deflated(rows(h, w, 0));
    const std::string grey16 = deflated(rows(h, 2 * w, 1));
    const std::string rgb = deflated(rows(h, 3 * w, 2));
    std::string indexRows;
    for (int y = 0; y < h; ++y) {
        indexRows.push_back('\0');
        for (int x = 0; x < w; ++x) indexRows.push_back(char((x + y) % 4));
    }
    const std::string indices = deflated(indexRows);
    const std::string palette4 = deflated(std::string(1, '\0') + "\x1b\xe4" + std::string(1, '\0') + "\x4e\x39" +
                                          std::string(1, '\0') + "\x93\x1b");  // 5 x 3 at 2 bits
    struct Case {
        std::string what;
        std::string png;
    };
    std::vector<Case> cases;
    for (const std::uint32_t gamma : {10000u, 45455u, 100000u, 250000u}) {  // 0.1 to 2.5
        const PngChunk gAMA{"gAMA", bigEndian32(gamma)};
        const std::string chunk = ", gAMA " + std::to_string(gamma);
        cases.push_back({"grey" + chunk, pngFile(w, h, 8, 0, grey, {gAMA})});
        cases.push_back({"16-bit grey" + chunk, pngFile(w, h, 16, 0, grey16, {gAMA})});
        cases.push_back({"RGB" + chunk, pngFile(w, h, 8, 2, rgb, {gAMA})});
        cases.push_back({"palette" + chunk, pngFile(w, h, 8, 3, indices, {gAMA, {"PLTE", kPalette}})});
    }
    const PngChunk cHRM{"cHRM", bigEndian32(31270) + bigEndian32(32900) + bigEndian32(64000) + bigEndian32(33000) +
                                    bigEndian32(30000) + bigEndian32(60000) + bigEndian32(15000) + bigEndian32(6000)};
    cases.push_back({"RGB, sRGB", pngFile(w, h, 8, 2, rgb, {{"sRGB", std::string(1, '\0')}})});
    cases.push_back({"RGB, cHRM and gAMA", pngFile(w, h, 8, 2, rgb, {cHRM, {"gAMA", bigEndian32(45455)}})});
    // Each tRNS colour is the first pixel's.
    cases.push_back({"RGB, tRNS", pngFile(w, h, 8, 2, rgb, {{"tRNS", bigEndian16s({2, 40, 80})}})});
    cases.push_back({"RGB, suggested PLTE and tRNS",
                     pngFile(w, h, 8, 2, rgb, {{"PLTE", kPalette}, {"tRNS", bigEndian16s({2, 40, 80})}})});
    cases.push_back({"16-bit grey, tRNS", pngFile(w, h, 16, 0, grey16, {{"tRNS", bigEndian16s({0x0127})}})});
    cases.push_back({"palette, short tRNS", pngFile(w, h, 8, 3, indices, {{"PLTE", kPalette}, {"tRNS", "\x07"}})});
    cases.push_back({"palette, full tRNS",
                     pngFile(w, h, 8, 3, indices, {{"PLTE", kPalette}, {"tRNS", std::string("\x00\x50\xa0\xf0", 4)}})});
    cases.push_back({"palette, tRNS longer than PLTE",
                     pngFile(w, h, 8, 3, indices, {{"PLTE", kPalette}, {"tRNS", std::string(6, '\x40')}})});
    cases.push_back({"palette, empty tRNS", pngFile(w, h, 8, 3, indices, {{"PLTE", kPalette}, {"tRNS", ""}})});
    cases.push_back({"2-bit palette, tRNS", pngFile(w, h, 2, 3, palette4, {{"PLTE", kPalette}, {"tRNS", "\x10\x20"}})});
    cases.push_back({"palette without PLTE", pngFile(w, h, 8, 3, indices)});
    cases.push_back({"unknown critical chunk before the image data", pngFile(w, h, 8, 0, grey, {{"ABCD", "xx"}})});
    cases.push_back({"unknown critical chunk after the image data", pngFile(w, h, 8, 0, grey, {}, {{"ABCD", "xx"}})});
    std::string header;
    putBigEndian(header, w);
    putBigEndian(header, h);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    cases.push_back({"second IHDR after the image data", pngFile(w, h, 8, 0, grey, {}, {{"IHDR", header}})});
    std::string badEnd = pngFile(w, h, 8, 0, grey);
    badEnd[badEnd.size() - 1] = char(badEnd.back() ^ 1);
    cases.push_back({"IEND with a wrong CRC", badEnd});
    cases.push_back({"image data too short", pngFile(w, h, 8, 0, deflated(rows(h, w, 0).substr(3)))});
    cases.push_back(
        {"image data with extra bytes", pngFile(w, h, 8, 0, deflated(rows(h, w, 0) + std::string(40, '\0')))});
    std::string badAdler = grey;
    badAdler.back() = char(badAdler.back() ^ 1);
    cases.push_back({"wrong zlib checksum", pngFile(w, h, 8, 0, badAdler)});
    std::string badFilter = rows(h, w, 0);
    badFilter[0] = '\x07';
    cases.push_back({"unknown row filter", pngFile(w, h, 8, 0, deflated(badFilter))});
    std::string badCrc = pngFile(w, h, 8, 0, grey, {{"tEXt", std::string("a\0b", 3)}});
    badCrc[8 + 25 + 8] = 'X';  // the tEXt chunk's first byte: an ancillary chunk's CRC fails
    cases.push_back({"ancillary chunk with a wrong CRC", badCrc});
    cases.push_back({"bytes after IEND", pngFile(w, h, 8, 0, grey) + "trailing"});
    std::string noSignature = pngFile(w, h, 8, 0, grey);
    noSignature[1] = 'Q';
    cases.push_back({"wrong signature", noSignature});
    for (const Case& c : cases) EXPECT_EQ(differenceFromDevil(FileType::Png, c.png), "") << c.what;
}

// JPEGs in the layouts encoders write, at sizes with partial blocks and MCUs:
// libjpeg's colour conversion, upsampling and DCT as DevIL sets them up.
TEST(DevilLayerTest, JpegLayoutsDecodeAsDevilDoes) {
    using jpegtest::JpegOptions;
    struct Layout {
        const char* what;
        int components, horizontal, vertical;
        JpegOptions::Rgb rgb;
    };
    const Layout layouts[] = {
        {"4:4:4", 3, 1, 1, JpegOptions::Rgb::No},
        {"4:2:2", 3, 2, 1, JpegOptions::Rgb::No},
        {"4:2:0", 3, 2, 2, JpegOptions::Rgb::No},
        {"4:1:1 (4x1)", 3, 4, 1, JpegOptions::Rgb::No},
        {"1x4", 3, 1, 4, JpegOptions::Rgb::No},
        {"4:4:0", 3, 1, 2, JpegOptions::Rgb::No},
        {"grey", 1, 1, 1, JpegOptions::Rgb::No},
        {"grey, 2x2 blocks", 1, 2, 2, JpegOptions::Rgb::No},
        {"RGB, Adobe marker", 3, 1, 1, JpegOptions::Rgb::Adobe},
        {"RGB, component ids only", 3, 1, 1, JpegOptions::Rgb::ComponentIds},
        {"RGB, subsampled G and B", 3, 2, 2, JpegOptions::Rgb::Adobe},
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {17, 9}, {33, 65}, {64, 64}, {255, 129}};
    for (const Layout& layout : layouts)
        for (const bool progressive : {false, true})
            for (const int restart : {0, 1})
                for (const auto& [width, height] : sizes) {
                    JpegOptions options;
                    options.components = layout.components;
                    options.lumaSampling = layout.horizontal;
                    options.lumaVertical = layout.vertical;
                    options.rgb = layout.rgb;
                    options.progressive = progressive;
                    options.restartMcus = restart;
                    options.optimize = !restart;  // the standard tables with restarts
                    EXPECT_EQ(differenceFromDevil(FileType::Jpeg, jpegtest::encodeJpeg(width, height, options)), "")
                        << layout.what << (progressive ? ", progressive" : ", baseline")
                        << (restart ? ", restart every MCU, " : ", ") << width << "x" << height;
                }
}

// Where libjpeg's settings show most: a progressive picture cut after each of
// its scans is missing coefficients, which block smoothing estimates; and a
// fault in the markers after the last scan, met only once every row is
// decoded, still fails DevIL.
TEST(DevilLayerTest, JpegsCutShortOrDamagedAfterTheLastScanDecodeAsDevilDoes) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const int components : {1, 3}) {
        jpegtest::JpegOptions options;
        options.components = components;
        options.progressive = true;
        const std::string whole = jpegtest::encodeJpeg(40, 24, options);
        std::vector<std::size_t> scans;  // where each scan's SOS marker starts
        for (std::size_t i = 0; i + 1 < whole.size(); ++i)
            if (whole[i] == '\xff' && whole[i + 1] == '\xda') scans.push_back(i);
        ASSERT_GT(scans.size(), 2u);
        for (std::size_t kept = 1; kept < scans.size(); ++kept)
            cases.push_back({std::to_string(components) + " components, first " + std::to_string(kept) + " scans",
                             whole.substr(0, scans[kept]) + "\xff\xd9"});
    }
    const std::string baseline = jpegtest::encodeJpeg(17, 9);
    const std::string beforeEnd = baseline.substr(0, baseline.size() - 2);
    cases.push_back({"empty marker (TEM) after the scan", beforeEnd + "\xff\x01\xff\xd9"});
    cases.push_back({"broken Huffman table after the scan", beforeEnd + std::string("\xff\xc4\x00\x05\x00\xff\xff", 7) +
                                                                "\xff\xd9"});
    cases.push_back({"second frame header after the scan",
                     beforeEnd + std::string("\xff\xc0\x00\x0b\x08\x00\x09\x00\x11\x01\x01\x11\x00", 13) + "\xff\xd9"});
    for (const auto& [what, bytes] : cases) EXPECT_EQ(differenceFromDevil(FileType::Jpeg, bytes), "") << what;
}

// DevIL looks indices up without a bound; the layer refuses the conversion
// instead of reading past the palette (the store refuses such pictures first).
TEST(DevilLayerTest, ColourIndexPastThePaletteFailsTheConversion) {
    const int w = 5, h = 3;
    std::string raw;
    for (int y = 0; y < h; ++y) raw += std::string(1, '\0') + std::string(std::size_t(w), '\x03');
    raw.back() = '\x04';  // the last pixel's index, one past the four entries
    const std::string png = pngFile(w, h, 8, 3, deflated(raw), {{"PLTE", kPalette}});
    devil_layer::Image image;
    ASSERT_TRUE(devil_layer::decode(FileType::Png, bytesOf(png), png.size(), image));
    std::vector<unsigned char> rgba;
    EXPECT_FALSE(devil_layer::convertToRgba8(image, rgba));
    image.data.back() = 3;
    EXPECT_TRUE(devil_layer::convertToRgba8(image, rgba));
}

// The capture's frames: rows given bottom first (as GL reads them) or top
// first come back from DevIL's own decoder as the picture, top row first.
TEST(DevilLayerTest, EncodedPngsDecodeToTheGivenPixels) {
    using devil_layer::RowOrder;
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {64, 33}})
        for (const RowOrder order : {RowOrder::BottomFirst, RowOrder::TopFirst}) {
            std::vector<unsigned char> rgba(std::size_t(width * height * 4));
            for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 131 + i / 7);
            std::vector<unsigned char> png;
            std::string error;
            ASSERT_TRUE(devil_layer::encodePng(rgba.data(), width, height, order, png, &error)) << error;
            const Decoded devil = devilDecode(FileType::Png, std::string(png.begin(), png.end()));
            ASSERT_TRUE(devil.ok) << width << "x" << height;
            ASSERT_EQ(devil.width, width);
            ASSERT_EQ(devil.height, height);
            const std::size_t rowBytes = std::size_t(width) * 4;
            for (int row = 0; row < height; ++row) {
                const int given = order == RowOrder::BottomFirst ? height - 1 - row : row;
                EXPECT_TRUE(std::equal(devil.rgba.begin() + std::ptrdiff_t(row * rowBytes),
                                       devil.rgba.begin() + std::ptrdiff_t((row + 1) * rowBytes),
                                       rgba.begin() + std::ptrdiff_t(std::size_t(given) * rowBytes)))
                    << width << "x" << height << " row " << row;
            }
        }
    std::vector<unsigned char> png;
    const unsigned char pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(devil_layer::encodePng(pixel, 0, 1, RowOrder::TopFirst, png));
    EXPECT_TRUE(png.empty());
}

}  // namespace
