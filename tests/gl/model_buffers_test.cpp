// Uploading a model's vertex and index arrays into GL buffer objects, and what
// happens when the driver keeps fewer bytes than it was given.
#include "gl/gl_context.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "assets/model.h"
#include "doubles/recording_message_box.h"

namespace {

// A glBufferData that stores nothing on chosen calls, as a driver out of memory
// would; the others go through to the real one.
PFNGLBUFFERDATAPROC realBufferData = nullptr;
// Counts every call through the wrapper since the last reset; a case compares it with how many
// uploads a load attempted.
int bufferDataCalls = 0;
int failingCall = 0;  // 1-based; 0 for none
void GLAPIENTRY shortBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    ++bufferDataCalls;
    // The count is raised before the comparison, so failingCall 1 hits the first upload, 2 the
    // second, and 0 never matches.
    if (bufferDataCalls == failingCall) {
        // Size 0 and no data give the buffer an empty store without a GL error; only its size
        // differs from the one requested.
        realBufferData(target, 0, nullptr, usage);
    } else {
        realBufferData(target, size, data, usage);
    }
}

class ModelBuffersTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; the
        // trailing slash lets file names be appended to dir.
        char pattern[] = "/tmp/model_buffers_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        // One quad face and one triangle face give 4 + 3 = 7 emitted vertices, which the tests
        // expect as indices 0 to 6 and 7 × 8 floats.
        std::ofstream(dir + "quad.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.5 0.25\nvn 0 0 1\n"
                                           "f 1/1/1 2/1/1 3/1/1 4/1/1\nf 1/1/1 2/1/1 3/1/1\n";
        shownMessages().clear();
        realBufferData = glBufferData;
        bufferDataCalls = 0;
        failingCall = 0;
    }
    void TearDown() override {
        // Restores the real entry point even when a failed assertion left the wrapper installed.
        if (realBufferData) glBufferData = realBufferData;
        std::filesystem::remove_all(dir);
    }

    template <typename T>
    static std::vector<T> bufferContents(GLuint buffer, std::size_t count) {
        std::vector<T> data(count);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)), data.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return data;
    }

    std::string dir;
};

TEST_F(ModelBuffersTest, ConstructionUploadsBothArrays) {
    Model model(dir + "quad.obj");
    ASSERT_TRUE(model.loaded);
    ASSERT_NE(model.vertexBuffer, 0u);
    ASSERT_NE(model.indexBuffer, 0u);
    EXPECT_EQ(model.path, dir + "quad.obj");
    EXPECT_EQ(model.textureStore, nullptr);
    EXPECT_EQ(bufferContents<float>(model.vertexBuffer, 7 * 8),
              std::vector<float>(model.vertexData.begin(), model.vertexData.end()));
    EXPECT_EQ(bufferContents<std::uint32_t>(model.indexBuffer, 7),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(shownMessages().empty());

    // The handles are copied first because releaseBuffers is expected to zero the members.
    const GLuint vertexBuffer = model.vertexBuffer;
    const GLuint indexBuffer = model.indexBuffer;
    model.releaseBuffers();
    EXPECT_FALSE(glIsBuffer(vertexBuffer));
    EXPECT_FALSE(glIsBuffer(indexBuffer));
    EXPECT_EQ(model.vertexBuffer, 0u);
}

TEST_F(ModelBuffersTest, AMissingFileMakesNoBufferAndNoMessage) {
    Model model;
    EXPECT_FALSE(model.load(dir + "absent.obj"));
    EXPECT_FALSE(model.loaded);
    EXPECT_EQ(model.vertexBuffer, 0u);
    EXPECT_EQ(model.indexBuffer, 0u);
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(ModelBuffersTest, ABufferOfTheWrongSizeIsDeletedAndTheModelNotDrawn) {
    struct Case {
        int failingCall;
        const char* message;
        bool keepsVertexBuffer;
        int calls;
    };
    const Case cases[] = {
        {1, "Error generating VBO!", false, 1},  // the index buffer is not attempted
        {2, "Error generating VBO-index!", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        shownMessages().clear();
        bufferDataCalls = 0;
        failingCall = c.failingCall;
        // The wrapper is installed only for the load, so the readbacks and later cases use the
        // real upload.
        glBufferData = shortBufferData;
        Model model;
        EXPECT_FALSE(model.load(dir + "quad.obj"));
        glBufferData = realBufferData;

        EXPECT_EQ(bufferDataCalls, c.calls);
        EXPECT_EQ(shownMessages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(model.loaded) << "a model without both buffers must not be drawn";
        EXPECT_EQ(model.indexBuffer, 0u);
        // Case 1 leaves no vertex buffer; case 2 keeps the uploaded vertex buffer while the index
        // buffer stays 0.
        EXPECT_EQ(model.vertexBuffer != 0, c.keepsVertexBuffer);
        EXPECT_EQ(model.emittedVertexCount, 7) << "the arrays stay on the CPU side";
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
}

}  // namespace
