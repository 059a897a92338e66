// Reloading the models of a store from their OBJ files, or because a material
// library they read changed: a model is replaced only by one that loaded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assets/model.h"
#include "assets/model_store.h"
#include "assets/texture_store.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "gl/gl_objects.h"

namespace {

namespace fs = std::filesystem;

// Four positions in one quad face give emittedVertexCount 4, and kTriangle's three give 3; the
// tests tell old and new models apart by these counts.
const char* const kQuad =
    "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl paint\nf 1 2 3 4\n";
const char* const kTriangle = "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl paint\nf 1 2 3\n";

// A glBufferData that stores nothing, as a driver out of memory would.
PFNGLBUFFERDATAPROC realBufferData = nullptr;
// Every call stores zero bytes whatever size was asked, so the first upload, the vertex one,
// already fails the load.
void GLAPIENTRY emptyBufferData(GLenum target, GLsizeiptr, const void*, GLenum usage) {
    realBufferData(target, 0, nullptr, usage);
}

class ModelReloadTest : public GlTest {
protected:
    // Entries 0 and 2 come from quad.obj and entry 1 from plain.obj, each model pointing at the
    // fixture's texture store.
    void SetUp() override {
        GlTest::SetUp();
        dir = fs::temp_directory_path() / ("emberwick-model-reload-" + std::to_string(getpid()));
        fs::create_directories(dir);
        write("quad.obj", kQuad);
        write("quad.mtl", "newmtl paint\nKd 1 0 0\n");
        write("plain.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
        // Two entries of the same file, as two loads of one name would make.
        add("quad.obj");
        add("plain.obj");
        add("quad.obj");
        shownMessages().clear();
        // Each glGetError call returns and clears one flag, so looping until GL_NO_ERROR empties
        // the queue and TearDown's check sees only errors raised by the test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        if (gltest::openContext().empty()) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a reload leaves no GL error";
        }
        fs::remove_all(dir);
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    void add(const std::string& name) {
        const std::string path = (dir / name).string();
        auto model = std::make_unique<Model>(path);
        model->setTextureStore(&textures);
        store.add(std::move(model), name, path);
    }

    fs::path dir;
    // Declared before store, so it is destroyed after it, since members go in reverse order and
    // the store's models keep a pointer to textures.
    TextureStore textures;
    ModelStore store;
};

TEST_F(ModelReloadTest, AGoodObjReplacesEveryModelReadFromIt) {
    const Model* plain = &store.modelAt(1);
    std::vector<GLuint> oldBuffers;
    for (std::size_t i : {0u, 2u}) {
        oldBuffers.push_back(store.modelAt(i).vertexBuffer);
        oldBuffers.push_back(store.modelAt(i).indexBuffer);
    }
    // Equal counts after the reload, with the old buffers gone, mean each new model's buffers
    // replaced the old ones one for one.
    const gltest::GlObjectCount objects = gltest::countGlObjects();

    write("quad.obj", kTriangle);
    // One outcome per entry with that name, in list order; the plain.obj entry is not touched.
    const std::vector<ReloadOutcome> outcomes = store.reloadModelsNamed("quad.obj");

    ASSERT_EQ(outcomes.size(), 2u);
    for (const ReloadOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.file, "quad.obj");
        EXPECT_TRUE(outcome.ok) << outcome.message;
        EXPECT_EQ(outcome.message, "reloaded");
    }
    for (std::size_t i : {0u, 2u}) {
        const Model& model = store.modelAt(i);
        EXPECT_TRUE(model.loaded);
        EXPECT_EQ(model.emittedVertexCount, 3) << "the triangle";
        // A reload carries the texture store over to the new model.
        EXPECT_EQ(model.textureStore, &textures);
        EXPECT_EQ(store.nameAt(i), "quad.obj");
        EXPECT_EQ(store.pathAt(i), (dir / "quad.obj").string());
    }
    for (GLuint buffer : oldBuffers) EXPECT_FALSE(glIsBuffer(buffer)) << buffer;
    EXPECT_EQ(&store.modelAt(1), plain) << "another file's model is left alone";
    EXPECT_EQ(gltest::countGlObjects(), objects);
    // A name no entry carries yields an empty outcome list rather than a failure.
    EXPECT_TRUE(store.reloadModelsNamed("absent.obj").empty());
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(ModelReloadTest, ABrokenObjKeepsTheOldModelAndSaysWhy) {
    const Model* first = &store.modelAt(0);
    const GLuint vertexBuffer = first->vertexBuffer;
    const gltest::GlObjectCount objects = gltest::countGlObjects();
    struct Case {
        const char* what;
        bool present;
        std::string text;
        bool emptyBuffers;  // the driver keeps no bytes
        std::string message;
    };
    // Each case fails at a different step (reading, finding faces or uploading), and the message
    // names the cause.
    const Case cases[] = {
        {"missing", false, "", false, "cannot be read"},
        {"empty, as while an editor rewrites it", true, "", false, "holds no faces"},
        {"no faces", true, "# only a comment\nv 0 0 0\n", false, "holds no faces"},
        {"buffer refused", true, kTriangle, true, "Error generating VBO!"},
    };
    for (const Case& c : cases) {
        // Removed first so the missing case really has no file; the other cases write it back.
        fs::remove(dir / "quad.obj");
        if (c.present) write("quad.obj", c.text);
        realBufferData = glBufferData;
        if (c.emptyBuffers) glBufferData = emptyBufferData;
        const std::vector<ReloadOutcome> outcomes = store.reloadModelsNamed("quad.obj");
        glBufferData = realBufferData;

        ASSERT_EQ(outcomes.size(), 2u) << c.what;
        EXPECT_FALSE(outcomes[0].ok) << c.what;
        EXPECT_EQ(outcomes[0].message, c.message) << c.what;
        // The very same Model object stays, with its old buffer, loaded flag and four vertices,
        // and the GL object count shows the failed attempt left nothing behind.
        EXPECT_EQ(&store.modelAt(0), first) << c.what;
        EXPECT_EQ(first->vertexBuffer, vertexBuffer) << c.what;
        EXPECT_TRUE(first->loaded) << c.what;
        EXPECT_EQ(first->emittedVertexCount, 4) << c.what;
        EXPECT_EQ(gltest::countGlObjects(), objects) << c.what;
    }
    // Failures are reported through the outcomes; nothing goes to the message box.
    EXPECT_TRUE(shownMessages().empty()) << shownMessages().front();
}

TEST_F(ModelReloadTest, AChangedMaterialLibraryReloadsTheModelsThatReadIt) {
    const Model* plain = &store.modelAt(1);
    ASSERT_EQ(store.modelAt(0).materials.size(), 1u);
    EXPECT_EQ(store.modelAt(0).materials[0]->diffuse[1], 0.0f);

    write("quad.mtl", "newmtl paint\nKd 0 1 0\n");
    const std::vector<ReloadOutcome> outcomes = store.reloadModelsUsingLibrary("quad.mtl");

    ASSERT_EQ(outcomes.size(), 2u);
    for (std::size_t i : {0u, 2u}) {
        // Entries 0 and 2 map to outcomes 0 and 1 via i / 2.
        EXPECT_TRUE(outcomes[i / 2].ok) << outcomes[i / 2].message;
        EXPECT_EQ(outcomes[i / 2].file, "quad.obj");
        ASSERT_EQ(store.modelAt(i).materials.size(), 1u);
        EXPECT_EQ(store.modelAt(i).materials[0]->diffuse[1], 1.0f) << "green now";
        // The batch points into the new model's own material list, not the replaced one.
        EXPECT_EQ(store.modelAt(i).batches[0].material, store.modelAt(i).materials[0].get());
    }
    EXPECT_EQ(&store.modelAt(1), plain);
    EXPECT_TRUE(store.reloadModelsUsingLibrary("other.mtl").empty());
    // Library names must match whole: "quad" does not select the models that read quad.mtl.
    EXPECT_TRUE(store.reloadModelsUsingLibrary("quad").empty());
}

}  // namespace
