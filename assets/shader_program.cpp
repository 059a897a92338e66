#include "assets/shader_program.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <thread>

#include <GL/glew.h>

namespace {

static_assert(sizeof(GLhandleARB) == sizeof(unsigned int), "GL handles are kept as unsigned int");

// A source file that cannot be opened is tried again a few times, about a
// second in all, in case it is being rewritten; after that the build goes on
// and finds the file unreadable.
constexpr int kOpenAttempts = 10;
constexpr std::chrono::milliseconds kOpenRetryDelay(100);

void waitUntilReadable(const char* path) {
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        if (std::FILE* file = std::fopen(path, "r")) {
            std::fclose(file);
            return;
        }
        if (attempt < kOpenAttempts) std::this_thread::sleep_for(kOpenRetryDelay);
    }
}

// Looks the uniform up in the program's own namespace; the value then goes to
// whatever program is current.
GLint uniformLocation(GLhandleARB program, const char* name) { return glGetUniformLocationARB(program, name); }

}  // namespace

ShaderProgram::ShaderProgram(const char* vertexPath, const char* fragmentPath) {
    waitUntilReadable(vertexPath);
    waitUntilReadable(fragmentPath);

    vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);

    std::unique_ptr<char[]> vertexText = readTextFile(vertexPath);
    std::unique_ptr<char[]> fragmentText = readTextFile(fragmentPath);
    // Unreadable: nothing is compiled, `program` stays 0 and the fragment
    // shader's compile status stays GL_FALSE, which the caller's check reports.
    if (!vertexText || !fragmentText) return;

    const GLcharARB* vertexSource = vertexText.get();
    const GLcharARB* fragmentSource = fragmentText.get();
    glShaderSourceARB(vertexShader, 1, &vertexSource, nullptr);
    glShaderSourceARB(fragmentShader, 1, &fragmentSource, nullptr);
    vertexText.reset();
    fragmentText.reset();

    glCompileShaderARB(vertexShader);
    glCompileShaderARB(fragmentShader);

    program = glCreateProgramObjectARB();
    glAttachObjectARB(program, vertexShader);
    glAttachObjectARB(program, fragmentShader);
    glLinkProgramARB(program);
}

void ShaderProgram::bind() const { glUseProgramObjectARB(program); }

void ShaderProgram::unbind() { glUseProgramObjectARB(0); }

int ShaderProgram::compileStatus() const {
    GLint result = 0;
    glGetShaderiv(fragmentShader, GL_COMPILE_STATUS, &result);
    return result;
}

void ShaderProgram::setUniform1i(const char* name, int v) const {
    glUniform1iARB(uniformLocation(program, name), v);
}

void ShaderProgram::setUniform1f(const char* name, float x) const {
    glUniform1fARB(uniformLocation(program, name), x);
}

void ShaderProgram::setUniform2f(const char* name, float x, float y) const {
    glUniform2fARB(uniformLocation(program, name), x, y);
}

void ShaderProgram::setUniform3f(const char* name, float x, float y, float z) const {
    glUniform3fARB(uniformLocation(program, name), x, y, z);
}

void ShaderProgram::setUniform4f(const char* name, float x, float y, float z, float w) const {
    glUniform4fARB(uniformLocation(program, name), x, y, z, w);
}

std::unique_ptr<char[]> ShaderProgram::readTextFile(const char* path) {
    // A directory or a device opens but reports no meaningful length.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    std::unique_ptr<char[]> text;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        // A failed allocation or a short read (the file shrank meanwhile)
        // counts as unreadable.
        text.reset(new (std::nothrow) char[std::size_t(length) + 1]);
        if (text && std::fread(text.get(), 1, std::size_t(length), file) == std::size_t(length))
            text[std::size_t(length)] = '\0';
        else
            text.reset();
    }
    std::fclose(file);
    return text;
}
