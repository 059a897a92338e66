// Reloading a picture into the textures a store already has: holders of the
// texture name see the new picture; a broken file changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/texture_store.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "gl/gl_objects.h"
#include "gl/refused_picture.h"
#include "gl/png_writer.h"

namespace {

namespace fs = std::filesystem;
using gltest::Picture;
using gltest::Rgba;

// Level `level` of a texture as RGBA bytes, bottom row first.
std::vector<Rgba> texels(GLuint texture, int level = 0) {
    // Binds the texture to query the level's size and read its pixels, then leaves GL_TEXTURE_2D
    // bound to 0.
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<Rgba> data(std::size_t(width) * std::size_t(height));
    // Pack alignment 1 for the read, then back to the GL default of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return data;
}

// What the store uploads for a picture: its rows, bottom row first.
std::vector<Rgba> bottomUp(const Picture& p) {
    // Row height - 1 goes out first. For a 2 x 2 picture the order is (0,1), (1,1), (0,0), (1,0).
    std::vector<Rgba> rows;
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) rows.push_back(p.at(x, y));
    return rows;
}

class TextureReloadTest : public GlTest {
protected:
    // A folder unique to the process, no recorded messages and no queued GL errors before each
    // test.
    void SetUp() override {
        GlTest::SetUp();
        dir = fs::temp_directory_path() / ("emberwick-texture-reload-" + std::to_string(getpid()));
        fs::create_directories(dir);
        shownMessages().clear();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        if (gltest::openContext().empty()) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a reload leaves no GL error";
            gltest::setBaseline();
        }
        fs::remove_all(dir);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path dir;
    TextureStore store;
};

// a.png is loaded twice, giving entries 0 and 2 with b.png between them. A reload must refill both
// entries' existing textures and leave entry 1 alone.
TEST_F(TextureReloadTest, ANewPictureGoesIntoTheSameTexturesOfEveryEntryWithTheName) {
    const Picture first = gltest::solid(4, 4, Rgba{200, 10, 10, 255});
    const Picture other = gltest::solid(2, 2, Rgba{1, 2, 3, 4});
    const std::string path = write("a.png", gltest::encodePng(first));
    ASSERT_TRUE(store.loadTexture(path.c_str(), "a.png"));
    ASSERT_TRUE(store.loadTexture(write("b.png", gltest::encodePng(other)).c_str(), "b.png"));
    ASSERT_TRUE(store.loadTexture(path.c_str(), "a.png"));
    const std::vector<TextureEntry> before = store.entries();
    const gltest::GlObjectCount objects = gltest::countGlObjects();

    // Another size too: every level is made again from the new picture.
    const Picture second = gltest::gradient(6, 2);
    write("a.png", gltest::encodePng(second));
    // A texture the caller has bound, so the test can check that the reload puts this binding
    // back.
    GLuint unrelated = 0;
    glGenTextures(1, &unrelated);
    glBindTexture(GL_TEXTURE_2D, unrelated);

    // Pre-filled so success is seen to clear the error.
    std::string error = "stale";
    ASSERT_TRUE(store.reloadTexture(path.c_str(), "a.png", error)) << error;
    EXPECT_TRUE(error.empty());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), unrelated) << "the caller's binding stays";

    ASSERT_EQ(store.entries().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(store.entries()[i].texture, before[i].texture);
        EXPECT_EQ(store.entries()[i].name, before[i].name);
    }
    // The new 6 x 2 picture gives mip levels 6 x 2, 3 x 1 and 1 x 1, so levels 1 and 2 hold 3 and
    // 1 texels.
    for (std::size_t i : {0u, 2u}) {
        EXPECT_EQ(texels(before[i].texture), bottomUp(second)) << "entry " << i;
        EXPECT_EQ(texels(before[i].texture, 1).size(), 3u) << "level 1 is 3 x 1";
        EXPECT_EQ(texels(before[i].texture, 2).size(), 1u) << "level 2 is 1 x 1";
    }
    EXPECT_EQ(texels(before[1].texture), bottomUp(other)) << "another name is left alone";
    glDeleteTextures(1, &unrelated);
    // No texture was created or deleted by the reload.
    EXPECT_EQ(gltest::countGlObjects(), objects);
    EXPECT_TRUE(shownMessages().empty());
}

// The same name read from two folders (a layer picture and a model's map):
// each entry remembers its own file, and a reload reads only that one.
TEST_F(TextureReloadTest, EachEntryReloadsFromTheFileItWasReadFrom) {
    fs::create_directories(dir / "Textures");
    fs::create_directories(dir / "Models");
    const std::string textures = write("Textures/x.png", gltest::encodePng(gltest::solid(2, 2, Rgba{1, 1, 1, 255})));
    const std::string models = write("Models/x.png", gltest::encodePng(gltest::solid(2, 2, Rgba{2, 2, 2, 255})));
    ASSERT_TRUE(store.loadTexture(textures.c_str(), "x.png"));
    ASSERT_TRUE(store.loadTexture(models.c_str(), "x.png"));
    // pathsNamed lists every path loaded under the name, in load order, and nothing for an unknown
    // name.
    EXPECT_EQ(store.pathsNamed("x.png"), (std::vector<std::string>{textures, models}));
    EXPECT_TRUE(store.pathsNamed("y.png").empty());

    const Picture changed = gltest::solid(2, 2, Rgba{7, 77, 177, 255});
    write("Models/x.png", gltest::encodePng(changed));
    std::string error;
    // Reloading by the Models path refills only entry 1; entry 0 keeps its picture.
    ASSERT_TRUE(store.reloadTexture(models.c_str(), "x.png", error)) << error;
    EXPECT_EQ(texels(store.entries()[1].texture), bottomUp(changed));
    EXPECT_EQ(texels(store.entries()[0].texture), bottomUp(gltest::solid(2, 2, Rgba{1, 1, 1, 255})));
}

TEST_F(TextureReloadTest, ABrokenFileKeepsTheOldPictureAndSaysWhy) {
    const Picture first = gltest::gradient(4, 4);
    const std::string good = gltest::encodePng(first);
    const std::string path = write("a.png", good);
    ASSERT_TRUE(store.loadTexture(path.c_str(), "a.png"));
    const GLuint texture = store.getTextureId("a.png");
    const gltest::GlObjectCount objects = gltest::countGlObjects();

    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        std::string name;
        std::string error;
    };
    // Error texts are compared whole. The last case reads a good file under a name the store does
    // not hold for that path.
    const Case cases[] = {
        {"cut short", true, good.substr(0, good.size() / 2), "a.png", "DevIL failed to load: a.png (the file ends too early)"},
        {"not a picture", true, "hello", "a.png", "DevIL failed to load: a.png (neither a PNG nor a JPEG)"},
        {"empty", true, "", "a.png", "DevIL failed to load: a.png (the file ends too early)"},
        {"missing", false, "", "a.png", "DevIL failed to load: a.png (the file cannot be read)"},
        {"name not in the store", true, good, "c.png", "No texture is named c.png from " + path},
    };
    for (const Case& c : cases) {
        // Removed first, so the "missing" case really has no file.
        fs::remove(path);
        if (c.present) write("a.png", c.bytes);
        std::string error;
        EXPECT_FALSE(store.reloadTexture(path.c_str(), c.name, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(store.getTextureId("a.png"), texture) << c.what;
        EXPECT_EQ(texels(texture), bottomUp(first)) << c.what;
    }
    // No failure adds an entry or a GL object.
    EXPECT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(gltest::countGlObjects(), objects);
    EXPECT_TRUE(shownMessages().empty()) << shownMessages().front();

    // A picture the GL refuses (wider than its largest texture) changes
    // nothing either, and says why.
    const DecodedPicture wide = gltest::pictureTooWideForTheGl();
    std::string refused;
    // reloadDecoded is handed an already decoded picture with no decode failure, so only the GL's
    // refusal of the upload can fail it.
    EXPECT_FALSE(store.reloadDecoded(DecodeFailure::None, wide, path.c_str(), "a.png", refused));
    EXPECT_EQ(refused, "DevIL failed to load: a.png (the GL refused the upload: invalid size)");
    EXPECT_EQ(texels(texture), bottomUp(first));
    EXPECT_EQ(gltest::countGlObjects(), objects);

    // The file fixed: the same texture recovers.
    const Picture fixed = gltest::solid(4, 4, Rgba{9, 99, 199, 255});
    // The same texture id takes the fixed picture after all the failures.
    write("a.png", gltest::encodePng(fixed));
    std::string error;
    EXPECT_TRUE(store.reloadTexture(path.c_str(), "a.png", error)) << error;
    EXPECT_EQ(texels(texture), bottomUp(fixed));
}

}  // namespace
