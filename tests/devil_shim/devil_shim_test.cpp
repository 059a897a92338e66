// DevIL's calls as the shim answers them (platform/devil_layer/il_shim.cpp),
// built without DevIL: "IL/il.h" here is the shim's header. The calls follow
// the texture store's and the frame writer's sequences, and answer as DevIL
// 1.7.8 does.
#include <gtest/gtest.h>

#include "IL/il.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gl/png_writer.h"
#include "platform/devil_layer/devil_layer.h"
#include "support/jpeg_encoder.h"

static_assert(IL_RGBA == 0x1908 && IL_PNG == 0x042A && IL_JPG == 0x0425 && IL_COLOUR_INDEX == 0x1900,
              "the shim's header is DevIL's");

namespace {

using gltest::putBigEndian;
using gltest::putChunk;
using gltest::storedZlib;

// A PNG of one stored deflate block: `raw` is the filtered rows.
std::string pngOf(int width, int height, int depth, int colourType, const std::string& raw,
                  const std::vector<std::pair<const char*, std::string>>& chunks = {}) {
    const std::string zlib = storedZlib(raw);
    std::string header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    for (int v : {depth, colourType, 0, 0, 0}) header.push_back(char(v));
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    for (const auto& [type, data] : chunks) putChunk(png, type, data);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    return png;
}

// 4 x 2 indices into a palette of three entries, the first two see-through in part.
std::string palettePng() {
    const std::string raw = std::string("\0\0\1\2\1", 5) + std::string("\0\2\2\0\1", 5);
    return pngOf(4, 2, 8, 3, raw,
                 {{"PLTE", std::string("\x10\x20\x30\x80\x90\xa0\xfe\xfd\xfc", 9)},
                  {"tRNS", std::string("\x00\x7f", 2)}});
}

std::vector<ILenum> takeErrors() {
    std::vector<ILenum> errors;
    for (ILenum e = ilGetError(); e != IL_NO_ERROR; e = ilGetError()) errors.push_back(e);
    return errors;
}

class DevilShimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ilInit();
        takeErrors();
        ilGenImages(1, &image);
        ilBindImage(image);
    }
    void TearDown() override { ilDeleteImages(1, &image); }

    bool load(ILenum type, const std::string& bytes) {
        return ilLoadL(type, bytes.data(), ILuint(bytes.size())) == IL_TRUE;
    }

    std::vector<unsigned char> data() const {
        return std::vector<unsigned char>(ilGetData(), ilGetData() + ilGetInteger(IL_IMAGE_SIZE_OF_DATA));
    }

    ILuint image = 0;
};

// The texture store's sequence on a palette PNG: colour indices and the
// palette's size first (for its check of the indices), then RGBA as the layer
// converts it, top row first.
TEST_F(DevilShimTest, PalettePngLoadsAsIndicesThenConvertsToTheLayersRgba) {
    const std::string png = palettePng();
    ASSERT_TRUE(load(IL_PNG, png));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_COLOUR_INDEX);
    EXPECT_EQ(ilGetInteger(IL_PALETTE_NUM_COLS), 3);
    EXPECT_EQ(ilGetInteger(IL_PALETTE_TYPE), IL_PAL_RGBA32);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_ORIGIN), IL_ORIGIN_UPPER_LEFT);
    EXPECT_EQ(data(), (std::vector<unsigned char>{0, 1, 2, 1, 2, 2, 0, 1}));

    ASSERT_TRUE(ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_RGBA);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_TYPE), IL_UNSIGNED_BYTE);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 4);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 2);
    int width = 0, height = 0;
    std::vector<unsigned char> expected;
    ASSERT_TRUE(devil_layer::decodeToRgba8(devil_layer::FileType::Png,
                                           reinterpret_cast<const unsigned char*>(png.data()), png.size(), width,
                                           height, expected));
    EXPECT_EQ(data(), expected);
    EXPECT_EQ(std::vector<unsigned char>(expected.begin(), expected.begin() + 8),
              (std::vector<unsigned char>{0x10, 0x20, 0x30, 0x00, 0x80, 0x90, 0xa0, 0x7f}));
    EXPECT_TRUE(takeErrors().empty());
}

// The other layouts as DevIL reports them: grey JPEGs as luminance, colour
// JPEGs as RGB, 16-bit PNGs as unsigned shorts in the machine's order.
TEST_F(DevilShimTest, LoadedImagesReportDevilsFormatAndType) {
    jpegtest::JpegOptions grey;
    grey.components = 1;
    ASSERT_TRUE(load(IL_JPG, jpegtest::encodeJpeg(9, 7, grey)));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_LUMINANCE);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_SIZE_OF_DATA), 9 * 7);

    ASSERT_TRUE(load(IL_JPG, jpegtest::encodeJpeg(9, 7)));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_RGB);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL), 3);

    ASSERT_TRUE(load(IL_PNG, pngOf(2, 1, 16, 0, std::string("\0\x12\x34\xfe\xdc", 5))));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_LUMINANCE);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_TYPE), IL_UNSIGNED_SHORT);
    ASSERT_EQ(ilGetInteger(IL_IMAGE_SIZE_OF_DATA), 4);
    std::uint16_t samples[2];
    std::memcpy(samples, ilGetData(), 4);
    EXPECT_EQ(samples[0], 0x1234);
    EXPECT_EQ(samples[1], 0xfedc);
    ASSERT_TRUE(ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE));
    EXPECT_EQ(data(), (std::vector<unsigned char>{0x12, 0x12, 0x12, 0xff, 0xfe, 0xfe, 0xfe, 0xff}));
    EXPECT_TRUE(takeErrors().empty());
}

// Refusals set DevIL's errors, newest first, and leave the image as it was.
TEST_F(DevilShimTest, RefusedPicturesSetDevilsErrorsAndKeepTheImage) {
    ASSERT_TRUE(load(IL_PNG, palettePng()));
    std::string noSignature = palettePng();
    noSignature[0] = 'P';
    EXPECT_FALSE(load(IL_PNG, noSignature));
    std::string broken = palettePng();
    broken[8 + 8 + 8] = '\x07';  // IHDR's bit depth 7 (and its CRC no longer fits)
    EXPECT_FALSE(load(IL_PNG, broken));
    EXPECT_FALSE(load(IL_JPG, std::string("\xff\xd8\xff\xd9", 4)));
    EXPECT_FALSE(load(IL_TGA, palettePng()));
    EXPECT_EQ(takeErrors(),
              (std::vector<ILenum>{IL_FORMAT_NOT_SUPPORTED, IL_LIB_JPEG_ERROR, IL_LIB_PNG_ERROR, IL_INVALID_VALUE}));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_FORMAT), IL_COLOUR_INDEX);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 4);

    // An index past the palette: DevIL would read past it; the shim refuses.
    ASSERT_TRUE(load(IL_PNG, pngOf(1, 1, 8, 3, std::string("\0\3", 2), {{"PLTE", std::string(9, '\x55')}})));
    EXPECT_EQ(ilGetInteger(IL_PALETTE_NUM_COLS), 3);
    EXPECT_FALSE(ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE));
    EXPECT_EQ(takeErrors(), std::vector<ILenum>{IL_INVALID_CONVERSION});
}

// The texture store picks the decoder by the name's extension as DevIL names
// it: a known extension of another type means the file is not decoded.
TEST_F(DevilShimTest, TypeFromExtensionIsDevils) {
    const std::pair<const char*, ILenum> cases[] = {
        {"a.png", IL_PNG},          {"Textures/A.PNG", IL_PNG}, {"a.jpg", IL_JPG},  {"a.JpEg", IL_JPG},
        {"a.jpe", IL_JPG},          {"a.jfif", IL_JPG},         {"a.bmp", IL_BMP},  {"a.tga", IL_TGA},
        {"a.tiff", IL_TIF},         {"a.tar.png", IL_PNG},      {".png", IL_PNG},   {"a.png.bak", IL_TYPE_UNKNOWN},
        {"a", IL_TYPE_UNKNOWN},     {"a.", IL_TYPE_UNKNOWN},    {"dir.png/file", IL_TYPE_UNKNOWN},
        {"a.jpg2", IL_TYPE_UNKNOWN}, {"a.png ", IL_TYPE_UNKNOWN},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(ilTypeFromExt(name), type) << name;
}

// The frame writer's sequence: RGBA rows bottom first, saved as PNG into
// memory (sized first, then written); the file shows the picture upright, and
// a buffer too small is filled and flagged.
TEST_F(DevilShimTest, SavedPngRoundTripsTheFrame) {
    const int width = 3, height = 2;
    const std::vector<unsigned char> bottomFirst = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 128,
                                                    10, 11, 12, 0, 13, 14, 15, 1, 16, 17, 18, 2};
    ASSERT_TRUE(ilTexImage(width, height, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE,
                           const_cast<unsigned char*>(bottomFirst.data())));
    ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
    const ILuint needed = ilSaveL(IL_PNG, nullptr, 0);
    ASSERT_GT(needed, 0u);
    std::vector<unsigned char> png(needed + 16);
    ASSERT_EQ(ilSaveL(IL_PNG, png.data(), ILuint(png.size())), needed);
    EXPECT_TRUE(takeErrors().empty());

    int w = 0, h = 0;
    std::vector<unsigned char> topFirst;
    ASSERT_TRUE(devil_layer::decodeToRgba8(devil_layer::FileType::Png, png.data(), needed, w, h, topFirst));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    EXPECT_EQ(std::vector<unsigned char>(topFirst.begin(), topFirst.begin() + 12),
              std::vector<unsigned char>(bottomFirst.begin() + 12, bottomFirst.end()));
    EXPECT_EQ(std::vector<unsigned char>(topFirst.begin() + 12, topFirst.end()),
              std::vector<unsigned char>(bottomFirst.begin(), bottomFirst.begin() + 12));

    std::vector<unsigned char> small(10);
    EXPECT_EQ(ilSaveL(IL_PNG, small.data(), ILuint(small.size())), 10u);
    EXPECT_EQ(takeErrors(), std::vector<ILenum>{IL_FILE_WRITE_ERROR});
}

// Names: DevIL's version, fresh names, each its own image, and deleted ones
// gone.
TEST_F(DevilShimTest, ImageNamesAndBindingBehaveAsDevils) {
    EXPECT_EQ(ilGetInteger(IL_VERSION_NUM), 178);
    ILuint names[3] = {};
    ilGenImages(3, names);
    EXPECT_NE(names[0], 0u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    EXPECT_NE(names[0], image);

    ilBindImage(names[1]);
    ASSERT_TRUE(load(IL_PNG, palettePng()));
    ilBindImage(names[2]);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 1) << "a new image is one pixel";
    ilBindImage(names[1]);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 4);
    ilDeleteImages(3, names);
    ilBindImage(names[1]);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 1) << "a deleted name binds a new image";
    ilDeleteImages(1, &names[1]);
    EXPECT_TRUE(takeErrors().empty());
}

}  // namespace
