/*
 * Tests TextureStore against a live GL context and DevIL. Each test writes pictures into a
 * temporary directory for this process, loads them through loadTexture, loadDirectory or
 * addDecoded, then reads texture state and texels back with glGet calls, often comparing them with
 * what plain DevIL decodes from the same file. SetUp makes the directory fresh and clears the
 * recorded messages. TearDown deletes every texture the fixture's store holds, but only when
 * gltest::openContext() returns an empty result, and then removes the directory. Failures are
 * checked by their exact message text, one message per failed load.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <IL/il.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "assets/texture_store.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "gl/gl_objects.h"
#include "gl/refused_picture.h"
#include "gl/png_writer.h"
#include "support/jpeg_encoder.h"

namespace {

namespace fs = std::filesystem;
using gltest::encodePng;
using gltest::gradient;
using gltest::Picture;
using gltest::Rgba;
using gltest::solid;

// Width and height from a PNG file's header chunk.
std::pair<int, int> headerSize(const fs::path& png) {
    std::ifstream in(png, std::ios::binary);
    // Zero-filled so a file shorter than 24 bytes reads as 0 x 0 rather than leaving garbage.
    unsigned char bytes[24] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // PNG puts the 8-byte signature, then IHDR's length and type, so width starts at byte 16 and
    // height at 20, most significant byte first; bytes 00 00 01 00 give 256.
    auto bigEndian = [&](int at) { return int(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]; };
    return {bigEndian(16), bigEndian(20)};
}

// What plain DevIL makes of a file (ilLoadImage, then RGBA bytes), rows in
// DevIL's order; empty when it cannot load it.
std::vector<Rgba> devilDecode(const fs::path& file, int& width, int& height) {
    // width and height are written only when both DevIL calls succeed, so callers must check for
    // an empty result before using them.
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    std::vector<Rgba> pixels;
    // Converting to 8-bit RGBA makes the buffer four bytes per pixel, which is how it is read as
    // Rgba values below.
    if (ilLoadImage(file.c_str()) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
        width = ilGetInteger(IL_IMAGE_WIDTH);
        height = ilGetInteger(IL_IMAGE_HEIGHT);
        const Rgba* data = reinterpret_cast<const Rgba*>(ilGetData());
        pixels.assign(data, data + std::size_t(width) * std::size_t(height));
    }
    // The data pointer belongs to the DevIL image, so the pixels are copied out before the image
    // is deleted.
    ilDeleteImages(1, &image);
    return pixels;
}

// The production's pictures as the build lays them out.
std::vector<fs::path> productionPictures() {
    std::vector<fs::path> files;
    // Looks only in Data, Data/Textures and Data/Models, without recursing into their
    // subdirectories.
    const fs::path data = fs::path(EMBERWICK_BINARY_DIR) / "Data";
    for (const char* sub : {"", "Textures", "Models"}) {
        const fs::path dir = data / sub;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            // The extension test is case-sensitive, so a ".JPG" file here is not picked up.
            if (e.is_regular_file() && (ext == ".jpg" || ext == ".png")) files.push_back(e.path());
        }
    }
    // Sorted so the test visits pictures in the same order on every run, whatever order the
    // directory listing gives.
    std::sort(files.begin(), files.end());
    return files;
}

// A PNG whose header announces the given size, with the image data of 1 x 1.
std::string pngAnnouncing(std::uint32_t width, std::uint32_t height) {
    // Only this file's IDAT and IEND are used; its own IHDR is replaced below.
    const std::string one = encodePng(solid(1, 1, Rgba{}));
    std::string header;
    gltest::putBigEndian(header, width);
    gltest::putBigEndian(header, height);
    // Bit depth 8, colour type 6 (RGBA), then zero compression, filter and interlace bytes.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    gltest::putChunk(png, "IHDR", header);
    // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk (length 4, type 4, data 13,
    // CRC 4), so the rest is the 1 x 1 image data.
    return png + one.substr(33);  // IDAT and IEND
}

// A 3 x 1 palette PNG whose pixels use the given indices (8-bit, stored deflate).
std::string palettePng(const std::string& palette, const std::string& indices) {
    // Each PNG row starts with a filter-type byte; zero means the indices are stored as they are.
    const std::string raw = std::string(1, '\0') + indices;
    // zlib header 0x78 0x01, followed by one stored (uncompressed) deflate block.
    std::string zlib = "\x78\x01";
    // Block header with the final-block bit set and block type 0, stored.
    zlib.push_back('\x01');
    const std::uint16_t len = std::uint16_t(raw.size());
    // LEN little-endian, then NLEN as its one's complement; for 4 raw bytes this gives 04 00 FB
    // FF.
    zlib += std::string{char(len & 0xFF), char(len >> 8), char(~len & 0xFF), char((~len >> 8) & 0xFF)};
    zlib += raw;
    // Adler-32 over the uncompressed bytes: a starts at 1, b at 0, both modulo 65521, appended as
    // b << 16 | a in big-endian order.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    gltest::putBigEndian(zlib, (b << 16) | a);
    std::string header;
    // Width is the number of indices given and height is 1, so each index is one pixel.
    gltest::putBigEndian(header, std::uint32_t(indices.size()));
    gltest::putBigEndian(header, 1);
    // Bit depth 8 and colour type 3, palette, so each byte of `indices` selects a PLTE entry.
    header += std::string("\x08\x03\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    gltest::putChunk(png, "IHDR", header);
    gltest::putChunk(png, "PLTE", palette);
    gltest::putChunk(png, "IDAT", zlib);
    gltest::putChunk(png, "IEND", "");
    return png;
}

// Fixture holding one TextureStore and a scratch directory; each test starts with an empty store
// and an empty message record.
class TextureStoreTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The process id in the name keeps separate test processes from sharing one directory.
        dir = fs::temp_directory_path() / ("emberwick-textures-" + std::to_string(::getpid()));
        // Removed first so files left by an earlier run cannot change what loadDirectory finds.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Cleared so message checks see only what this test caused.
        shownMessages().clear();
    }
    void TearDown() override {
        if (gltest::openContext().empty()) {
            // Only `store`'s textures are deleted here; a test that makes another store deletes
            // that one's textures itself.
            for (const TextureEntry& e : store.entries()) glDeleteTextures(1, &e.texture);
            // Unbinding leaves texture unit state at zero for the next test.
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        fs::remove_all(dir);
    }

    std::string writePng(const std::string& name, const Picture& p) { return writeBytes(name, encodePng(p)); }
    // Creates parent directories so names such as "sub/picture.png" work; returns the full path.
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        fs::create_directories((dir / name).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the path is returned.
        std::ofstream((dir / name).string(), std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // A JPEG written by DevIL's own encoder: one flat colour, so lossy coding
    // keeps it close.
    std::string writeJpeg(const std::string& name) {
        const Picture p = solid(8, 8, Rgba{200, 100, 50, 255});
        ILuint image = 0;
        ilGenImages(1, &image);
        ilBindImage(image);
        // 8 x 8, depth 1, 4 bytes per pixel; const_cast only because ilTexImage takes a non-const
        // pointer.
        ilTexImage(8, 8, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, const_cast<Rgba*>(p.pixels.data()));
        // Lets ilSave replace a file of the same name instead of failing on it.
        ilEnable(IL_FILE_OVERWRITE);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(ilSave(IL_JPG, path.c_str())) << "DevIL cannot write " << path;
        ilDeleteImages(1, &image);
        return path;
    }

    static GLint boundTexture() {
        // -1 stays if the query writes nothing, which no real texture name matches.
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return bound;
    }
    // Reads from whichever texture is bound, so callers query right after the load that left its
    // texture bound.
    static GLint parameter(GLenum name) {
        GLint value = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
    // Binds `texture` as a side effect; width and height must be that level's size, for example 1
    // x 1 for level 1 of a 2 x 2 texture.
    static std::vector<Rgba> readLevel(GLuint texture, int level, int width, int height) {
        std::vector<Rgba> texels(std::size_t(width * height));
        glBindTexture(GL_TEXTURE_2D, texture);
        // Packing rows with no padding, then putting back 4, the GL default, so later reads are
        // unaffected.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return texels;
    }
    // The new texture's level 0 equals what plain DevIL decodes from `file`,
    // with the rows in reverse.
    void expectSameAsDevil(const fs::path& file, const std::string& name) {
        int width = 0, height = 0;
        const std::vector<Rgba> expected = devilDecode(file, width, height);
        ASSERT_FALSE(expected.empty()) << name << ": plain DevIL cannot load it";
        const std::vector<Rgba> texels = readLevel(store.entries().back().texture, 0, width, height);
        for (int row = 0; row < height; ++row)
            ASSERT_TRUE(std::equal(texels.begin() + std::ptrdiff_t(row) * width,
                                   texels.begin() + std::ptrdiff_t(row + 1) * width,
                                   expected.begin() + std::ptrdiff_t(height - 1 - row) * width))
                << name << ": texture row " << row << " differs from DevIL's decode";
    }

    std::vector<std::string> storedNames() const {
        std::vector<std::string> names;
        // Names come out in entry order, duplicates included, which the tests compare against.
        for (const TextureEntry& e : store.entries()) names.push_back(e.name);
        return names;
    }

    fs::path dir;
    TextureStore store;
};

// DevIL here is version 178: a store initialises it without a word.
TEST_F(TextureStoreTest, CurrentDevilInitialisesSilently) {
    // Constructing a second store must not show any message either.
    TextureStore fresh;
    EXPECT_TRUE(shownMessages().empty());
    const std::string path = writePng("one.png", solid(1, 1, Rgba{10, 20, 30, 40}));
    EXPECT_TRUE(fresh.loadTexture(path.c_str(), "one.png"));
    // Deleted here because TearDown cleans up only the fixture's store.
    for (const TextureEntry& e : fresh.entries()) glDeleteTextures(1, &e.texture);
}

// The picture's last row is texture row 0 and its first row the top one.
TEST_F(TextureStoreTest, UploadsRgbaRowsBottomUpAsMipmappedRepeatingTexture) {
    // Non-square and non-power-of-two sizes, and 1 x 1, whose mipmap chain is only level 0.
    for (const auto& size : {std::pair<int, int>{1, 1}, {3, 2}, {5, 7}, {16, 4}}) {
        const auto [width, height] = size;
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Picture picture = gradient(width, height);
        // The same path is rewritten on each pass; the name given to the store stays
        // "picture.png".
        const std::string path = writePng("sub/picture.png", picture);
        const std::size_t before = store.entries().size();

        ASSERT_TRUE(store.loadTexture(path.c_str(), "picture.png"));
        ASSERT_EQ(store.entries().size(), before + 1);
        const TextureEntry& entry = store.entries().back();
        EXPECT_EQ(entry.name, "picture.png");
        EXPECT_NE(entry.texture, 0u);
        EXPECT_EQ(boundTexture(), GLint(entry.texture)) << "the new texture stays bound";

        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(parameter(GL_GENERATE_MIPMAP), GL_TRUE);
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, GL_RGBA);

        const std::vector<Rgba> texels = readLevel(entry.texture, 0, width, height);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(texels[std::size_t(row * width + x)], picture.at(x, height - 1 - row))
                    << "texture row " << row << " column " << x;

        // The whole chain exists down to 1 x 1.
        int levels = 0;
        // Counts halvings until both sides reach 1: 5 x 7 goes to 2 x 3, then 1 x 1, giving 2; 16
        // x 4 gives 4; 1 x 1 gives 0.
        for (int w = width, h = height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) ++levels;
        GLint lastWidth = 0, lastHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &lastWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_HEIGHT, &lastHeight);
        EXPECT_EQ(lastWidth, 1);
        EXPECT_EQ(lastHeight, 1);
    }
}

TEST_F(TextureStoreTest, MipmapsAreBuiltFromTheUploadedLevel) {
    // Four corners whose colour channels each sum to 510 (255 + 0 + 0 + 255).
    Picture quarters{2, 2, {Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}, Rgba{0, 0, 255, 255}, Rgba{255, 255, 255, 255}}};
    ASSERT_TRUE(store.loadTexture(writePng("q.png", quarters).c_str(), "q.png"));
    const Rgba mean = readLevel(store.getTextureId("q.png"), 1, 1, 1)[0];
    // The 1 x 1 level averages the four texels, 510 / 4 = 127.5 per channel, with one step allowed
    // for rounding.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[std::size_t(c)], 127.5, 1.0) << "channel " << c;
    EXPECT_EQ(mean[3], 255);
}

TEST_F(TextureStoreTest, FailedLoadShowsMessageWithNameAndKeepsStore) {
    struct Case {
        const char* what;
        std::string path;
        const char* name;
    };
    // A good load first, so each failure can be shown to leave that entry in place.
    const std::string png = writePng("ok.png", solid(2, 2, Rgba{1, 2, 3, 4}));
    ASSERT_TRUE(store.loadTexture(png.c_str(), "ok.png"));
    const Case cases[] = {
        {"missing file", (dir / "absent.png").string(), "absent.png"},
        {"not a picture", writeBytes("text.png", "hello, not a PNG"), "text.png"},
        {"truncated PNG", writeBytes("cut.png", encodePng(gradient(8, 8)).substr(0, 60)), "cut.png"},
        {"unknown kind", writeBytes("notes.xyz", "plain words"), "notes.xyz"},
        {"a directory", dir.string() + "/", "folder"},
    };
    for (const Case& c : cases) {
        shownMessages().clear();
        EXPECT_FALSE(store.loadTexture(c.path.c_str(), c.name)) << c.what;
        // Exactly one message per failure, naming the given name rather than the path.
        EXPECT_EQ(shownMessages(), std::vector<std::string>{std::string("DevIL failed to load: ") + c.name})
            << c.what;
    }
    EXPECT_EQ(storedNames(), std::vector<std::string>{"ok.png"});
}

TEST_F(TextureStoreTest, LookupFindsFirstWhileBindLeavesLastBound) {
    const std::string first = writePng("Textures/dup.png", solid(1, 1, Rgba{255, 0, 0, 255}));
    const std::string second = writePng("Models/dup.png", solid(1, 1, Rgba{0, 0, 255, 255}));
    const std::string other = writePng("other.png", solid(1, 1, Rgba{0, 255, 0, 255}));
    ASSERT_TRUE(store.loadTexture(first.c_str(), "dup.png"));
    ASSERT_TRUE(store.loadTexture(other.c_str(), "other.png"));
    // Same name from two directories: the store keeps both entries, in load order.
    ASSERT_TRUE(store.loadTexture(second.c_str(), "dup.png"));
    ASSERT_EQ(storedNames(), (std::vector<std::string>{"dup.png", "other.png", "dup.png"}));
    const GLuint firstDup = store.entries()[0].texture, otherId = store.entries()[1].texture,
                 lastDup = store.entries()[2].texture;
    EXPECT_NE(firstDup, lastDup);

    // Lookup returns the first entry with the name, while bind below picks the last.
    EXPECT_EQ(store.getTextureId("dup.png"), firstDup);
    EXPECT_EQ(store.getTextureId("other.png"), otherId);
    // Unbinding first makes the binding bind sets visible.
    glBindTexture(GL_TEXTURE_2D, 0);
    store.bind("dup.png");
    EXPECT_EQ(boundTexture(), GLint(lastDup));
    // Blue proves the bound duplicate is the one loaded from Models.
    EXPECT_EQ(readLevel(lastDup, 0, 1, 1)[0], (Rgba{0, 0, 255, 255}));

    // Unknown names, including ones differing only in case or by a directory.
    store.bind("other.png");
    for (const char* name : {"DUP.png", "dup.PNG", "Models/dup.png", "", "dup"}) {
        // Matching is exact: case, a directory part or a missing extension all give 0.
        EXPECT_EQ(store.getTextureId(name), 0u) << name;
        store.bind(name);
        EXPECT_EQ(boundTexture(), GLint(otherId)) << name << ": binding unchanged";
    }
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(TextureStoreTest, LoadDirectoryLoadsJpegsThenPngsByNameAndGoesOnAfterAFailure) {
    writeJpeg("zebra.jpg");
    writeJpeg("Apple.JPG");
    writePng("b.png", solid(2, 2, Rgba{9, 9, 9, 255}));
    writePng("a.png", solid(2, 2, Rgba{8, 8, 8, 255}));
    writeBytes("broken.png", "not a picture");
    writePng("skipped.jpeg", solid(1, 1, Rgba{}));
    writePng("skipped.bmp", solid(1, 1, Rgba{}));
    writePng("nested/deeper.png", solid(1, 1, Rgba{}));
    // A directory whose name looks like a PNG must be neither loaded nor reported.
    fs::create_directories(dir / "folder.png");

    // Given with a trailing slash, as the other callers here pass directories.
    store.loadDirectory((dir.string() + "/").c_str());

    // JPEGs come before PNGs, each group sorted by byte order ("A" before "z"); ".JPG" counts as a
    // JPEG, while ".jpeg", ".bmp" and the nested file are left out.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Apple.JPG", "zebra.jpg", "a.png", "b.png"}));
    // broken.png gives one message, and the pictures that did load stay in the store.
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"DevIL failed to load: broken.png"});
    const Rgba jpeg = readLevel(store.getTextureId("zebra.jpg"), 0, 8, 8)[0];
    // A margin of 8 allows for lossy JPEG coding of the flat colour written by writeJpeg.
    EXPECT_NEAR(jpeg[0], 200, 8);
    EXPECT_NEAR(jpeg[1], 100, 8);
    EXPECT_NEAR(jpeg[2], 50, 8);
    EXPECT_EQ(jpeg[3], 255);
}

TEST_F(TextureStoreTest, LoadDirectoryWithoutPicturesChangesNothing) {
    writeBytes("readme.txt", "words");
    store.loadDirectory((dir.string() + "/").c_str());
    // A directory that does not exist behaves like one without pictures: no entry, no message.
    store.loadDirectory((dir.string() + "/absent/").c_str());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(shownMessages().empty());
}

// The PNG suite: every valid file of every colour type, bit depth and
// interlacing loads at its size; every corrupt one ("x" prefix) fails with its
// message and leaves no entry.
TEST_F(TextureStoreTest, PngSuiteValidFilesLoadAndCorruptOnesFail) {
    const fs::path suite = fs::path(EMBERWICK_TESTDATA) / "pngsuite" / "png";
    // Skipped, not failed, when the suite is not installed.
    if (!fs::is_directory(suite)) GTEST_SKIP() << "PNG suite not found at " << suite;
    int valid = 0, corrupt = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(suite)) {
        const std::string name = file.path().filename().string();
        if (file.path().extension() != ".png") continue;
        shownMessages().clear();
        const std::size_t before = store.entries().size();
        const bool ok = store.loadTexture(file.path().c_str(), name.c_str());
        // A leading 'x' marks the suite's corrupt files.
        if (name[0] == 'x') {
            ++corrupt;
            EXPECT_FALSE(ok) << name;
            EXPECT_EQ(shownMessages(), std::vector<std::string>{"DevIL failed to load: " + name});
            EXPECT_EQ(store.entries().size(), before) << name;
            continue;
        }
        ++valid;
        ASSERT_TRUE(ok) << name;
        EXPECT_TRUE(shownMessages().empty()) << name;
        // Size read from the file's own header, independent of any decoder.
        const auto [pngWidth, pngHeight] = headerSize(file.path());
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, store.entries().back().texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, pngWidth) << name;
        EXPECT_EQ(height, pngHeight) << name;
        expectSameAsDevil(file.path(), name);
    }
    // The exact counts fail the test if suite files go missing or extra ones appear.
    EXPECT_EQ(valid, 161);
    EXPECT_EQ(corrupt, 14);
}

// Every picture the production ships loads exactly as plain DevIL decodes
// it; cut short anywhere it is refused with the load message and leaves the
// store as it was (DevIL never sees an incomplete file).
TEST_F(TextureStoreTest, ProductionPicturesLoadWholeAndAreRefusedCutShort) {
    const std::vector<fs::path> pictures = productionPictures();
    // Skipped when the build has not laid out a Data tree.
    if (pictures.empty()) GTEST_SKIP() << "no Data tree in " << EMBERWICK_BINARY_DIR;
    for (const fs::path& picture : pictures) {
        const std::string name = picture.filename().string();
        shownMessages().clear();
        ASSERT_TRUE(store.loadTexture(picture.c_str(), name.c_str())) << name;
        EXPECT_TRUE(shownMessages().empty()) << name;
        expectSameAsDevil(picture, name);

        std::ifstream in(picture, std::ios::binary);
        // Whole file read once, then written back shortened under the same name.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t before = store.entries().size();
        for (std::size_t part = 0; part < 16; ++part) {
            // Part 0 writes an empty file and part 15 writes size-1 bytes; for a 1501-byte file,
            // part 1 cuts at 1500 * 1 / 15 = 100.
            const std::size_t cut = (bytes.size() - 1) * part / 15;  // from nothing to one byte short
            const std::string path = writeBytes(name, bytes.substr(0, cut));
            shownMessages().clear();
            EXPECT_FALSE(store.loadTexture(path.c_str(), name.c_str())) << name << " cut to " << cut;
            EXPECT_EQ(shownMessages(), std::vector<std::string>{"DevIL failed to load: " + name})
                << name << " cut to " << cut;
        }
        // Sixteen refused loads add no entry.
        EXPECT_EQ(store.entries().size(), before) << name;
    }
}

// Files the decoder must not see get the load message. The decoder follows
// the name's extension as ilLoadImage does (a PNG named .jpg fails), and the
// bytes when the name has none.
TEST_F(TextureStoreTest, GuardedLoadsRefuseHugeAndUnknownFilesAndFollowTheBytes) {
    // The GL's largest side, so "wide.png" below asks for one texel more than it allows.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    struct Case {
        std::string name, bytes;
        bool loads;
    };
    // Each case gives a file name, its bytes, and whether the load must succeed; the extension,
    // not the content, decides how ".jpg" is read.
    const Case cases[] = {
        // DevIL alone waits forever on these two.
        {"comment-cut.jpg", std::string("\xff\xd8\xff\xfe\x00\x10", 6), false},
        {"chunk-past-end.png", encodePng(solid(1, 1, Rgba{})).substr(0, 33) + std::string("\x00\x00\xf0\x04gAMA", 8) +
                                   std::string(200, '\0'),
         false},
        // DevIL alone overflows its picture buffer on this one.
        {"huge.png", pngAnnouncing(32768, 32769), false},
        {"wide.png", pngAnnouncing(std::uint32_t(maxSide) + 1, 1), false},
        {"picture.bmp", "BM not handed to DevIL", false},
        {"empty.png", "", false},
        {"png-inside.jpg", encodePng(gradient(3, 2)), false},
        {"no-extension", encodePng(gradient(3, 2)), true},
        {"UPPER.PNG", encodePng(gradient(3, 2)), true},
    };
    for (const Case& c : cases) {
        shownMessages().clear();
        const std::string path = writeBytes(c.name, c.bytes);
        // Files are written into the scratch directory under their case names before loading.
        EXPECT_EQ(store.loadTexture(path.c_str(), c.name.c_str()), c.loads) << c.name;
        if (c.loads) {
            EXPECT_TRUE(shownMessages().empty()) << c.name;
            expectSameAsDevil(path, c.name);
        } else {
            // Every refusal uses the same message as an unreadable file.
            EXPECT_EQ(shownMessages(), std::vector<std::string>{"DevIL failed to load: " + c.name});
        }
    }
}

// JPEGs in the layouts encoders write load as plain DevIL decodes them; CMYK
// is refused with the load message (DevIL would show K as alpha), and the
// reason, which the message box does not give, goes to standard error.
TEST_F(TextureStoreTest, EncoderJpegsLoadAndCmykIsRefusedWithItsReasonOnStandardError) {
    using jpegtest::JpegOptions;
    struct Case {
        const char* name;
        JpegOptions options;
    };
    const Case loads[] = {
        {"progressive.jpg", {3, false, true}},
        {"restarts.jpg", {3, false, false, false, 1}},
        {"grey.jpg", {1, false, true}},
        {"full-chroma.jpg", {3, false, true, false, 0, 1}},
    };
    for (const Case& c : loads) {
        // All four are 37 x 21, a size that is not a multiple of the usual 8-pixel block.
        const std::string path = writeBytes(c.name, jpegtest::encodeJpeg(37, 21, c.options));
        shownMessages().clear();
        ASSERT_TRUE(store.loadTexture(path.c_str(), c.name)) << c.name;
        EXPECT_TRUE(shownMessages().empty()) << c.name;
        expectSameAsDevil(path, c.name);
    }

    const std::size_t before = store.entries().size();
    // The options differ from the four above, and this case must be refused.
    const std::string cmyk = writeBytes("print.jpg", jpegtest::encodeJpeg(16, 16, {4}));
    shownMessages().clear();
    // Capturing stderr because the reason is printed there, not in the message box.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.loadTexture(cmyk.c_str(), "print.jpg"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"DevIL failed to load: print.jpg"});
    // The reason is the text pictureCheckReason gives for UnsupportedColours, in parentheses after
    // the usual message.
    EXPECT_NE(said.find(std::string("DevIL failed to load: print.jpg (") +
                        pictureCheckReason(PictureCheck::UnsupportedColours) + ")"),
              std::string::npos)
        << said;
    EXPECT_EQ(store.entries().size(), before);
}

// A picture the GL will not take (here wider than its largest texture, the
// one refusal a test can bring about at will; out of memory takes the same
// path) fails as a bad file does, and leaves no texture and no error behind.
// An error the GL raised earlier is not blamed on the next picture.
TEST_F(TextureStoreTest, UploadTheGlRefusesFailsLikeABadFileAndLeavesNoTexture) {
    ASSERT_TRUE(store.loadTexture(writePng("ok.png", solid(2, 2, Rgba{1, 2, 3, 4})).c_str(), "ok.png"));
    const GLint bound = boundTexture();
    // GL object count taken before, to show the refused texture is not kept.
    const gltest::GlObjectCount objects = gltest::countGlObjects();
    const DecodedPicture wide = gltest::pictureTooWideForTheGl();

    shownMessages().clear();
    testing::internal::CaptureStderr();
    // Called with DecodeFailure::None and an already decoded picture, so the only failure left is
    // the GL upload.
    EXPECT_FALSE(store.addDecoded(DecodeFailure::None, wide, "wide.png", "wide.png"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"DevIL failed to load: wide.png"});
    EXPECT_NE(said.find("DevIL failed to load: wide.png (the GL refused the upload: invalid size)"), std::string::npos)
        << said;
    EXPECT_EQ(storedNames(), std::vector<std::string>{"ok.png"});
    EXPECT_EQ(boundTexture(), bound) << "the binding stays as it was";
    EXPECT_EQ(gltest::countGlObjects(), objects) << "the refused texture is deleted";
    // The upload's error must be consumed, not left for the next GL call.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // glEnable on a name that is not a capability raises GL_INVALID_ENUM, which stays pending
    // until read.
    glEnable(GL_TEXTURE_BINDING_2D);  // not a capability: an error the next load must not take for its own
    shownMessages().clear();
    EXPECT_TRUE(store.loadTexture(writePng("next.png", solid(1, 1, Rgba{5, 6, 7, 8})).c_str(), "next.png"));
    EXPECT_TRUE(shownMessages().empty());
}

// DevIL converts palette pictures without bounding the index: an index past
// the palette is refused at the conversion instead of read past it.
TEST_F(TextureStoreTest, PaletteIndexPastThePaletteFailsTheConversion) {
    // Two palette entries of three bytes each: index 0 is red and index 1 is blue.
    const std::string palette("\xff\x00\x00\x00\x00\xff", 6);  // red, blue
    const std::string inside = writeBytes("inside.png", palettePng(palette, std::string("\x00\x01\x00", 3)));
    ASSERT_TRUE(store.loadTexture(inside.c_str(), "inside.png"));
    // Column 1 used index 1, so it is blue with alpha 255.
    EXPECT_EQ(readLevel(store.getTextureId("inside.png"), 0, 3, 1)[1], (Rgba{0, 0, 255, 255}));

    shownMessages().clear();
    // Index 7 lies past the two entries, so the conversion to RGBA must refuse it.
    const std::string past = writeBytes("past.png", palettePng(palette, std::string("\x00\x07\x01", 3)));
    EXPECT_FALSE(store.loadTexture(past.c_str(), "past.png"));
    // This failure has its own message, different from the load message.
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"Conversion to RGBA failed on image: past.png"});
    EXPECT_EQ(storedNames(), std::vector<std::string>{"inside.png"});
}

}  // namespace
