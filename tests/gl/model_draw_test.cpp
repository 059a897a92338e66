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
#include "gl/png_writer.h"

namespace {

namespace fs = std::filesystem;
using gltest::kWindowHeight;
using gltest::kWindowWidth;

struct Rect {
    int x0, y0, x1, y1;  // pixels x0..x1-1, y0..y1-1
    bool operator==(const Rect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "[" << r.x0 << "," << r.x1 << ")x[" << r.y0 << "," << r.y1 << ")";
}

// The window's pixels, bottom row first.
struct Frame {
    std::vector<unsigned char> rgba;
    static Frame read() {
        Frame f;
        f.rgba.resize(std::size_t(kWindowWidth * kWindowHeight * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return f;
    }
    const unsigned char* at(int x, int y) const { return &rgba[std::size_t((y * kWindowWidth + x) * 4)]; }
    bool lit(int x, int y) const { return at(x, y)[0] || at(x, y)[1] || at(x, y)[2]; }
    // Bounding box and count of the lit pixels.
    std::pair<Rect, int> litArea() const {
        Rect box{kWindowWidth, kWindowHeight, 0, 0};
        int count = 0;
        for (int y = 0; y < kWindowHeight; ++y)
            for (int x = 0; x < kWindowWidth; ++x)
                if (lit(x, y)) {
                    ++count;
                    box = Rect{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
                }
        return {box, count};
    }
};

void expectColour(const Frame& f, int x, int y, int r, int g, int b, const std::string& what) {
    const unsigned char* p = f.at(x, y);
    EXPECT_NEAR(p[0], r, 2) << what;
    EXPECT_NEAR(p[1], g, 2) << what;
    EXPECT_NEAR(p[2], b, 2) << what;
}

// Models drawn in window pixel units (an orthographic frame), fixed-function
// with lighting off, so a batch shows in the current colour.
class ModelDrawTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        dir = fs::temp_directory_path() / ("emberwick-models-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        shownMessages().clear();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, kWindowWidth, 0, kWindowHeight, -50, 50);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        clear(0, 0, 0);
    }
    void TearDown() override {
        if (gltest::openContext().empty()) {
            for (GLuint texture : textures) glDeleteTextures(1, &texture);
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            for (GLenum unit = GL_TEXTURE1; unit <= GL_TEXTURE7; ++unit) {
                glActiveTexture(unit);
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            gltest::setBaseline();
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_BLEND);
            glColor4f(1, 1, 1, 1);
        }
        fs::remove_all(dir);
    }

    static void clear(float r, float g, float b) {
        glClearColor(r, g, b, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream((dir / name).string(), std::ios::binary) << text;
        return (dir / name).string();
    }
    std::unique_ptr<Model> load(const std::string& name, const std::string& obj) {
        auto model = std::make_unique<Model>(write(name, obj));
        EXPECT_TRUE(model->loaded) << name;
        EXPECT_NE(model->vertexBuffer, 0u) << name;
        return model;
    }
    // A texture made by the store from a one-pixel PNG.
    GLuint addTexture(TextureStore& store, const std::string& name, gltest::Rgba colour) {
        const std::string path = write(name, gltest::encodePng(gltest::solid(1, 1, colour)));
        EXPECT_TRUE(store.loadTexture(path.c_str(), name.c_str()));
        const GLuint id = store.getTextureId(name);
        textures.push_back(id);
        return id;
    }

    static GLint integer(GLenum what) {
        GLint v = -1;
        glGetIntegerv(what, &v);
        return v;
    }
    static GLint boundOn(GLenum unit) {
        glActiveTexture(unit);
        const GLint bound = integer(GL_TEXTURE_BINDING_2D);
        glActiveTexture(GL_TEXTURE0);
        return bound;
    }

    std::vector<GLuint> textures;  // deleted after the test
    fs::path dir;
};

// An axis-aligned quad face over pixels x0..x1 x y0..y1 at depth z.
std::string quad(int x0, int y0, int x1, int y1, int firstVertex, float z = 0) {
    std::string s;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
        s += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    s += "f";
    for (int i = 0; i < 4; ++i) s += " " + std::to_string(firstVertex + i);
    return s + "\n";
}

const char* const kMaterials =
    "newmtl opaque\nKd 1 0 0\nd 1\n"
    "newmtl half\nKa 0.1 0.2 0.3\nKd 0 1 0\nKs 0.4 0.5 0.6\nKe 0.7 0.8 0.9\nNs 33\nd 0.5\n"
    "newmtl over\nKd 0 0 1\nd 1.5\n";

// Three quads side by side: alpha 1 on the left, 1.5 on the right and 0.5 in
// the middle, drawn last.
std::string threeAlphas() {
    return std::string("mtllib alphas.mtl\n") + "usemtl opaque\n" + quad(10, 40, 50, 80, 1) + "usemtl over\n" +
           quad(110, 40, 150, 80, 5) + "usemtl half\n" + quad(60, 40, 100, 80, 9);
}

TEST_F(ModelDrawTest, PassesSelectBatchesByAlphaAndBlendOnlyBelowOne) {
    write("alphas.mtl", kMaterials);
    std::unique_ptr<Model> model = load("alphas.obj", threeAlphas());
    ASSERT_EQ(model->batches.size(), 3u);

    // A texture the caller left on unit 0: batches without maps must not use it.
    TextureStore store;
    const GLuint blue = addTexture(store, "blue.png", gltest::Rgba{0, 0, 255, 255});
    struct Case {
        bool transparentPass;
        float background[3];
        int left[3], middle[3], right[3];
    };
    const Case cases[] = {
        {false, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
        {true, {0, 0, 0}, {0, 0, 0}, {0, 128, 0}, {255, 255, 255}},
        {true, {1, 0, 0}, {255, 0, 0}, {128, 128, 0}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.transparentPass ? "transparent" : "opaque") + " pass on " +
                                 (c.background[0] ? "red" : "black");
        clear(c.background[0], c.background[1], c.background[2]);
        glBindTexture(GL_TEXTURE_2D, blue);
        model->draw(c.transparentPass);
        const Frame f = Frame::read();
        expectColour(f, 30, 60, c.left[0], c.left[1], c.left[2], what + ", alpha 1");
        expectColour(f, 80, 60, c.middle[0], c.middle[1], c.middle[2], what + ", alpha 0.5");
        expectColour(f, 130, 60, c.right[0], c.right[1], c.right[2], what + ", alpha 1.5");

        // What a pass leaves behind.
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << what;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << what;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << what;
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << what;
        EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0) << what;
        EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0) << what;
        for (GLenum array : {GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY, GL_VERTEX_ARRAY})
            EXPECT_FALSE(glIsEnabled(array)) << what;
        float colour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 1, 1, 1})) << what;
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The transparent pass ended with the alpha 0.5 material, which now carries
    // its alpha in the diffuse colour.
    struct Expected {
        GLenum name;
        std::vector<float> value;
    };
    for (const Expected& e : {Expected{GL_AMBIENT, {0.1f, 0.2f, 0.3f, 1}}, Expected{GL_DIFFUSE, {0, 1, 0, 0.5f}},
                              Expected{GL_SPECULAR, {0.4f, 0.5f, 0.6f, 1}}, Expected{GL_EMISSION, {0.7f, 0.8f, 0.9f, 1}},
                              Expected{GL_SHININESS, {33}}}) {
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            float got[4] = {};
            glGetMaterialfv(face, e.name, got);
            for (std::size_t i = 0; i < e.value.size(); ++i)
                EXPECT_FLOAT_EQ(got[i], e.value[i]) << "material 0x" << std::hex << e.name << " face 0x" << face;
        }
    }
    EXPECT_EQ(model->batches[2].material->diffuse[3], 0.5f);
}

TEST_F(ModelDrawTest, MapsGoToTheirUnitsAndUnknownNamesGiveTextureZero) {
    write("maps.mtl",
          "newmtl diffuseOnly\nmap_Kd kd.png\n"
          "newmtl all\nmap_Ka ka.png\nmap_Kd kd.png\nmap_Ks ks.png\nmap_Ke ke.png\nmap_Ns ns.png\nmap_d d.png\n"
          "bump missing.png\n");
    TextureStore store;
    const GLuint kd = addTexture(store, "kd.png", gltest::Rgba{255, 0, 0, 255});
    const GLuint ka = addTexture(store, "ka.png", gltest::Rgba{1, 0, 0, 255});
    const GLuint ks = addTexture(store, "ks.png", gltest::Rgba{2, 0, 0, 255});
    const GLuint ke = addTexture(store, "ke.png", gltest::Rgba{3, 0, 0, 255});
    const GLuint ns = addTexture(store, "ns.png", gltest::Rgba{4, 0, 0, 255});
    const GLuint d = addTexture(store, "d.png", gltest::Rgba{5, 0, 0, 255});
    const GLuint sentinel = addTexture(store, "sentinel.png", gltest::Rgba{9, 9, 9, 255});

    struct Case {
        const char* material;
        std::vector<GLint> units;  // expected bindings of units 1 to 7
    };
    const Case cases[] = {
        {"diffuseOnly", {0, 0, GLint(kd), 0, 0, 0, 0}},
        {"all", {GLint(ka), 0, GLint(kd), GLint(ke), GLint(ns), GLint(ks), GLint(d)}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Model> model =
            load(std::string(c.material) + ".obj",
                 std::string("mtllib maps.mtl\nusemtl ") + c.material + "\n" + quad(10, 10, 50, 50, 1));
        model->setTextureStore(&store);
        for (GLenum unit = GL_TEXTURE1; unit <= GL_TEXTURE7; ++unit) {
            glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, sentinel);
        }
        glActiveTexture(GL_TEXTURE0);
        model->draw(false);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(boundOn(GL_TEXTURE1 + GLenum(i)), c.units[std::size_t(i)]) << c.material << " unit " << i + 1;
        // The enable after the first textured batch went to the caller's unit 0.
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    }

    // Without maps nothing is bound: the units keep what they held.
    std::unique_ptr<Model> plain = load("plain.obj", quad(10, 10, 50, 50, 1));
    plain->setTextureStore(&store);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, sentinel);
    glActiveTexture(GL_TEXTURE0);
    plain->draw(false);
    EXPECT_EQ(boundOn(GL_TEXTURE3), GLint(sentinel));

    // A model given no store draws its maps as texture 0.
    std::unique_ptr<Model> storeless =
        load("storeless.obj", std::string("mtllib maps.mtl\nusemtl diffuseOnly\n") + quad(10, 10, 50, 50, 1));
    storeless->draw(false);
    EXPECT_EQ(boundOn(GL_TEXTURE3), 0);
}

TEST_F(ModelDrawTest, DrawWithModeReplacesEveryBatchPrimitive) {
    // Corners on pixel centres, so each line segment lights exactly one row.
    const std::string obj = "v 20.5 20.5 0\nv 100.5 20.5 0\nv 100.5 80.5 0\nv 20.5 80.5 0\nf 1 2 3 4\n";
    ModelStore store;
    store.add(load("square.obj", obj), "square.obj", (dir / "square.obj").string());

    store.draw("square.obj");
    EXPECT_TRUE(Frame::read().lit(60, 50)) << "filled as a quad";

    clear(0, 0, 0);
    store.drawWithMode(GL_LINES, "square.obj");
    const Frame f = Frame::read();
    // Indices 0-1 and 2-3: the bottom and top edges, not the sides.
    EXPECT_FALSE(f.lit(60, 50));
    EXPECT_TRUE(f.lit(60, 20));
    EXPECT_TRUE(f.lit(60, 80));
    EXPECT_FALSE(f.lit(20, 50));
    EXPECT_FALSE(f.lit(100, 50));
}

TEST_F(ModelDrawTest, StoreDrawsEveryLoadedEntryOfTheNameInListOrder) {
    write("tints.mtl", "newmtl green\nKd 0 1 0\nd 0.5\nnewmtl red\nKd 1 0 0\nd 0.5\n");
    ModelStore store;
    store.add(load("g.obj", "mtllib tints.mtl\nusemtl green\n" + quad(40, 40, 80, 80, 1)), "shape.obj", "g");
    store.add(std::make_unique<Model>((dir / "absent.obj").string()), "shape.obj", "absent");
    store.add(load("r.obj", "mtllib tints.mtl\nusemtl red\n" + quad(40, 40, 80, 80, 1)), "shape.obj", "r");
    store.add(load("other.obj", quad(100, 40, 140, 80, 1)), "other.obj", "other");
    ASSERT_EQ(store.size(), 4u);
    EXPECT_EQ(store.nameAt(1), "shape.obj");
    EXPECT_EQ(store.pathAt(2), "r");
    EXPECT_FALSE(store.modelAt(1).loaded);

    store.draw("shape.obj");
    Frame f = Frame::read();
    // Green blended first, then red over it: red 128, green 64.
    expectColour(f, 60, 60, 128, 64, 0, "both entries, green first");
    EXPECT_FALSE(f.lit(120, 60)) << "another name is not drawn";

    // Names that no entry carries draw nothing and leave the state untouched.
    clear(0, 0, 0);
    glActiveTexture(GL_TEXTURE5);
    glEnable(GL_BLEND);
    for (const char* name : {"Shape.obj", "shape", "", "absent.obj"}) {
        store.draw(name);
        store.drawWithMode(GL_LINES, name);
        store.drawTransformed(name, 0, 0, 0, 0, 0, 0, 1, 1, 1);
    }
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(Frame::read().litArea().second, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// drawTransformed turns the model about z, then y, then x, moves it, then
// scales the result, translation included. "bar" covers x 0..10, y 0..20 at
// z 0; "slab" covers x 0..10, z 0..20 at y 0 and shows only when turned.
TEST_F(ModelDrawTest, DrawTransformedAppliesRotationsThenTranslationThenScale) {
    ModelStore store;
    store.add(load("bar.obj", quad(0, 0, 10, 20, 1)), "bar.obj", "bar");
    store.add(load("slab.obj", "v 0 0 0\nv 10 0 0\nv 10 0 20\nv 0 0 20\nf 1 2 3 4\n"), "slab.obj", "slab");
    struct Case {
        const char* what;
        const char* model;
        float t[3], r[3], s[3];
        Rect expected;
    };
    const Case cases[] = {
        {"moved", "bar.obj", {50, 40, 0}, {0, 0, 0}, {1, 1, 1}, {50, 40, 60, 60}},
        {"scale applies to the translation", "bar.obj", {20, 10, 0}, {0, 0, 0}, {2, 3, 1}, {40, 30, 60, 90}},
        {"z then x", "bar.obj", {50, 40, 0}, {180, 0, 90}, {1, 1, 1}, {30, 30, 50, 40}},
        {"z then y", "bar.obj", {50, 40, 0}, {0, 180, 90}, {1, 1, 1}, {50, 40, 70, 50}},
        {"y alone", "bar.obj", {50, 40, 0}, {0, 180, 0}, {1, 1, 1}, {40, 40, 50, 60}},
        {"y then x", "slab.obj", {50, 40, 0}, {90, 90, 0}, {1, 1, 1}, {50, 40, 70, 50}},
    };
    GLfloat before[16], after[16];
    for (const Case& c : cases) {
        clear(0, 0, 0);
        glGetFloatv(GL_MODELVIEW_MATRIX, before);
        store.drawTransformed(c.model, c.t[0], c.t[1], c.t[2], c.r[0], c.r[1], c.r[2], c.s[0], c.s[1], c.s[2]);
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        const auto [box, count] = Frame::read().litArea();
        EXPECT_EQ(box, c.expected) << c.what;
        EXPECT_EQ(count, (c.expected.x1 - c.expected.x0) * (c.expected.y1 - c.expected.y0)) << c.what;
        EXPECT_EQ(std::vector<float>(before, before + 16), std::vector<float>(after, after + 16)) << c.what;
    }

    // The neutral transform draws what the plain draw does.
    clear(0, 0, 0);
    store.draw("bar.obj");
    const Frame plain = Frame::read();
    clear(0, 0, 0);
    store.drawTransformed("bar.obj", 0, 0, 0, 0, 0, 0, 1, 1, 1);
    EXPECT_EQ(Frame::read().rgba, plain.rgba);
}

// A model whose buffers are missing (never loaded, or an upload that failed)
// is not drawn from them.
TEST_F(ModelDrawTest, ModelWithoutBuffersDrawsNothing) {
    std::unique_ptr<Model> model = load("gone.obj", quad(40, 40, 80, 80, 1));
    for (int missing = 0; missing < 2; ++missing) {
        std::unique_ptr<Model> broken = load("gone.obj", quad(40, 40, 80, 80, 1));
        broken->releaseBuffers();
        if (missing == 0) broken->indexBuffer = model->indexBuffer;  // only the vertex buffer gone
        broken->draw(false);
        broken->drawWithMode(GL_POINTS, true);
        broken->drawTransformed(0, 0, 0, 0, 0, 0, 1, 1, 1);
        broken->indexBuffer = 0;
        EXPECT_EQ(Frame::read().litArea().second, 0);
        EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    }
}

TEST_F(ModelDrawTest, StoreDestructionDeletesBuffersWhileTheContextLives) {
    auto store = std::make_unique<ModelStore>();
    store->add(load("kept.obj", quad(0, 0, 10, 10, 1)), "kept.obj", "kept");
    const GLuint vertex = store->modelAt(0).vertexBuffer, index = store->modelAt(0).indexBuffer;
    ASSERT_TRUE(glIsBuffer(vertex));
    store.reset();
    EXPECT_FALSE(glIsBuffer(vertex));
    EXPECT_FALSE(glIsBuffer(index));
}

int deleteCalls = 0;
void GLAPIENTRY countDeletes(GLsizei, const GLuint*) { ++deleteCalls; }

// At exit SDL_Quit has taken the context before the globals go: destroying
// the store then makes no GL call. Runs in a process of its own.
TEST_F(ModelDrawTest, StoreDestructionAfterSdlQuitMakesNoGlCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* store = new ModelStore;
            store->add(load("late.obj", quad(0, 0, 10, 10, 1)), "late.obj", "late");
            SDL_Quit();
            // GLEW's entry points are plain function pointers: count the calls.
            __glewDeleteBuffers = countDeletes;
            __glewDeleteBuffersARB = countDeletes;
            delete store;
            // _exit: the verdict is the exit code, and SDL 1.2 leaves X11 visual
            // information unfreed after SDL_Quit, which a leak checker run at
            // exit would report in place of it.
            _exit(deleteCalls == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
