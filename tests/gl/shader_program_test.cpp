/*
 * Checks ShaderProgram against a live GL context. Each test writes GLSL sources into a folder
 * unique to the process, builds a program from the file paths, and reads the resulting state back
 * from the GL itself. SetUp makes the folder, and TearDown unbinds and deletes it, so no test sees
 * another's files. The checks cover building and setting uniforms, which program the setters
 * reach, whose compile status is reported, unreadable or late files, byte-exact source,
 * readTextFile and unbinding.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "assets/shader_program.h"
#include "gl/gl_context.h"

namespace {

namespace fs = std::filesystem;

// Uses only fixed-function built-ins, so it links with every fragment source in this file.
const char* const kVertexSource =
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n";

// Every uniform reaches the colour, so none is optimised away.
const char* const kFragmentSource =
    "uniform int count;\n"
    "uniform float scale;\n"
    "uniform vec2 pair;\n"
    "uniform vec3 triple;\n"
    "uniform vec4 colour;\n"
    "void main() {\n"
    "  gl_FragColor = colour + vec4(triple, float(count) + scale + pair.x + pair.y) * 1.0e-6;\n"
    "}\n";

// Fails to compile in either stage, so one shader at a time can be broken.
const char* const kBrokenSource = "void main() { this is not GLSL }\n";

class ShaderProgramTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The process id in the name keeps test processes that run side by side from writing or
        // removing each other's files.
        dir = fs::temp_directory_path() / ("emberwick-shaders-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // GL is touched only when openContext() returns an empty result; otherwise only the folder
        // is removed.
        if (gltest::openContext().empty()) ShaderProgram::unbind();
        fs::remove_all(dir);
    }

    // Binary mode keeps line endings byte for byte, which the CRLF test relies on. The temporary
    // stream is closed at the end of the statement, before the returned path is used.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }


    // Starts at -1, so a query that writes nothing fails the comparison instead of looking like
    // program 0.
    static GLint currentProgram() {
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        return current;
    }

    fs::path dir;
};

TEST_F(ShaderProgramTest, BuildsProgramWhoseUniformsReachTheDrawing) {
    ShaderProgram shader(write("a.vert", kVertexSource).c_str(), write("a.frag", kFragmentSource).c_str());
    ASSERT_NE(shader.program, 0u);
    EXPECT_EQ(shader.compileStatus(), 1);

    shader.bind();
    EXPECT_EQ(currentProgram(), GLint(shader.program));
    shader.setUniform1i("count", 7);
    shader.setUniform1f("scale", 0.5f);
    shader.setUniform2f("pair", 1.5f, 2.5f);
    shader.setUniform3f("triple", 3.0f, 4.0f, 5.0f);
    shader.setUniform4f("colour", 0.0f, 1.0f, 0.0f, 1.0f);
    // A name the program lacks changes nothing and raises no GL error.
    while (glGetError() != GL_NO_ERROR) {
    }
    shader.setUniform4f("absent", 1.0f, 0.0f, 0.0f, 1.0f);
    // Earlier errors were drained above, so an error here can only come from the setter with the
    // absent name.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GLint count = 0;
    // Values are read from the program through the GL, so the check covers what reached it, not
    // what the class kept.
    glGetUniformivARB(shader.program, glGetUniformLocationARB(shader.program, "count"), &count);
    EXPECT_EQ(count, 7);
    struct Expected {
        const char* name;
        int size;
        float values[4];
    };
    // Only the first size of the four read-back floats are compared; the -1 fill exposes a
    // component the query did not write.
    for (const Expected& e : {Expected{"scale", 1, {0.5f}}, Expected{"pair", 2, {1.5f, 2.5f}},
                              Expected{"triple", 3, {3, 4, 5}}, Expected{"colour", 4, {0, 1, 0, 1}}}) {
        float got[4] = {-1, -1, -1, -1};
        glGetUniformfvARB(shader.program, glGetUniformLocationARB(shader.program, e.name), got);
        for (int i = 0; i < e.size; ++i) EXPECT_EQ(got[i], e.values[i]) << e.name << "[" << i << "]";
    }

    // The other uniforms add (7 + 0.5 + 1.5 + 2.5) * 1e-6 = 1.15e-5, under 0.003 of an 8-bit step,
    // so the centre must be exactly pure green.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gltest::drawWindowQuad();
    const gltest::Pixel p = gltest::readPixel(gltest::kWindowWidth / 2, gltest::kWindowHeight / 2);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);

    ShaderProgram::unbind();
    EXPECT_EQ(currentProgram(), 0);
}

TEST_F(ShaderProgramTest, SettersActOnTheCurrentProgramNotTheirOwn) {
    ShaderProgram current(write("c.vert", kVertexSource).c_str(), write("c.frag", kFragmentSource).c_str());
    ShaderProgram other(write("o.vert", kVertexSource).c_str(), write("o.frag", kFragmentSource).c_str());
    // Both programs must give "scale" the same location, or the test could not tell which program
    // a location-based call reached.
    ASSERT_EQ(glGetUniformLocationARB(current.program, "scale"), glGetUniformLocationARB(other.program, "scale"));

    current.bind();
    current.setUniform1f("scale", 1.0f);
    // Current is bound, so this call writes 2.0 into current's "scale" and leaves other's at its
    // default 0, as the checks below expect.
    other.setUniform1f("scale", 2.0f);
    EXPECT_EQ(currentProgram(), GLint(current.program));

    float inCurrent = 0, inOther = 0;
    glGetUniformfvARB(current.program, glGetUniformLocationARB(current.program, "scale"), &inCurrent);
    glGetUniformfvARB(other.program, glGetUniformLocationARB(other.program, "scale"), &inOther);
    EXPECT_EQ(inCurrent, 2.0f);
    EXPECT_EQ(inOther, 0.0f);
}

// Only the fragment shader's compile status is reported.
TEST_F(ShaderProgramTest, CompileStatusLooksAtTheFragmentShaderOnly) {
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
        int expected;
    };
    const Case cases[] = {
        {"both fine", kVertexSource, kFragmentSource, 1},
        {"fragment broken", kVertexSource, kBrokenSource, 0},
        {"vertex broken", kBrokenSource, kFragmentSource, 1},
        {"both broken", kBrokenSource, kBrokenSource, 0},
    };
    // "vertex broken" still expects 1, and the program is non-zero in every case, so a failed
    // compile does not stop the program object from being made.
    for (const Case& c : cases) {
        ShaderProgram shader(write("s.vert", c.vertex).c_str(), write("s.frag", c.fragment).c_str());
        EXPECT_EQ(shader.compileStatus(), c.expected) << c.what;
        EXPECT_NE(shader.program, 0u) << c.what;
    }
}

TEST_F(ShaderProgramTest, UnreadableSourceLeavesProgramUnbuiltAndReportsFailure) {
    const std::string vertex = write("u.vert", kVertexSource);
    const std::string fragment = write("u.frag", kFragmentSource);
    const std::string missing = (dir / "missing.glsl").string();
    struct Case {
        const char* what;
        std::string vertex, fragment;
    };
    const Case cases[] = {
        {"vertex missing", missing, fragment},
        {"fragment missing", vertex, missing},
        {"vertex is a directory", dir.string(), fragment},
    };
    // A missing file and a directory given as a file both leave program at 0. Binding that unbuilt
    // object must leave no program current.
    for (const Case& c : cases) {
        ShaderProgram shader(c.vertex.c_str(), c.fragment.c_str());
        EXPECT_EQ(shader.program, 0u) << c.what;
        EXPECT_NE(shader.compileStatus(), 1) << c.what;
        shader.bind();
        EXPECT_EQ(currentProgram(), 0) << c.what;
    }
}

// The writer writes to a .part file and then renames it, so the file appears whole about 150 ms
// after construction starts. The constructor must wait at least that long for it to pass.
TEST_F(ShaderProgramTest, WaitsForASourceFileThatAppearsShortlyAfter) {
    const std::string vertex = write("late.vert", kVertexSource);
    const std::string fragment = (dir / "late.frag").string();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const std::string partial = fragment + ".part";
        std::ofstream(partial, std::ios::binary) << kFragmentSource;
        fs::rename(partial, fragment);
    });
    ShaderProgram shader(vertex.c_str(), fragment.c_str());
    writer.join();
    EXPECT_NE(shader.program, 0u);
    EXPECT_EQ(shader.compileStatus(), 1);
}

// The CRLF line endings must survive into the GL. The returned length leaves out the terminator,
// so the comparison is exact.
TEST_F(ShaderProgramTest, SourceReachesTheGlByteForByte) {
    const std::string crlf = "void main()\r\n{\r\n  gl_FragColor = vec4(1.0);\r\n}\r\n";
    ShaderProgram shader(write("crlf.vert", kVertexSource).c_str(), write("crlf.frag", crlf).c_str());
    EXPECT_EQ(shader.compileStatus(), 1);
    char source[256] = {};
    GLsizei length = 0;
    glGetShaderSourceARB(shader.fragmentShader, sizeof source, &length, source);
    EXPECT_EQ(std::string(source, std::size_t(length)), crlf);
}

// The buffer holds the file's bytes plus a trailing NUL. An empty file still gives a buffer, while
// an absent path or a directory gives null.
TEST_F(ShaderProgramTest, ReadTextFileReturnsWholeFileWithTerminatorOrNull) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"crlf kept", "line one\r\nline two\r\n"},
        {"embedded bytes", std::string("a\0b\x1a\xff", 5)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<char[]> text = ShaderProgram::readTextFile(write("t.txt", c.bytes).c_str());
        ASSERT_TRUE(text) << c.what;
        // memcmp rather than a string compare, because the "embedded bytes" case holds a NUL in
        // the middle.
        EXPECT_EQ(std::memcmp(text.get(), c.bytes.data(), c.bytes.size()), 0) << c.what;
        EXPECT_EQ(text[c.bytes.size()], '\0') << c.what;
    }
    EXPECT_FALSE(ShaderProgram::readTextFile((dir / "absent.txt").c_str()));
    EXPECT_FALSE(ShaderProgram::readTextFile(dir.c_str()));
}

// Unbinding with nothing bound, twice in a row, must raise no error.
TEST_F(ShaderProgramTest, UnbindWithoutCurrentProgramIsHarmless) {
    while (glGetError() != GL_NO_ERROR) {
    }
    ShaderProgram::unbind();
    ShaderProgram::unbind();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(currentProgram(), 0);
}

}  // namespace
