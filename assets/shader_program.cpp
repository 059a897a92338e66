#include "assets/shader_program.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>

#include "assets/file_name.h"
#include "platform/regular_file.h"

namespace {

static_assert(sizeof(GLhandleARB) == sizeof(unsigned int), "GL handles are kept as unsigned int");

// A source file that cannot be opened is tried again a few times, about a
// second in all, in case it is being rewritten; after that the build goes on
// and finds the file unreadable. Something that is there but is no regular
// file (a FIFO, a directory) is not waited for.
constexpr int kOpenAttempts = 10;
constexpr std::chrono::milliseconds kOpenRetryDelay(100);

void waitUntilReadable(const char* path) {
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        RegularFile file = openRegularFile(path);
        closeRegularFile(file);
        if (file.refusal != FileRefusal::CannotOpen) return;
        if (attempt < kOpenAttempts) std::this_thread::sleep_for(kOpenRetryDelay);
    }
}

// Looks the uniform up in the program's own namespace; the value then goes to
// whatever program is current.
GLint uniformLocation(GLhandleARB program, const char* name) { return glGetUniformLocationARB(program, name); }

// A rebuild's report keeps the first lines of each info log: the first errors
// are the ones that matter, and a broken file can make the compiler write
// thousands.
constexpr int kLogLinesKept = 8;

// The first kLogLinesKept lines of an info log, without the trailing newline.
std::string firstLines(const std::string& text) {
    std::size_t end = 0;
    for (int line = 0; line < kLogLinesKept && end != std::string::npos; ++line) {
        end = text.find('\n', end);
        if (end != std::string::npos) ++end;
    }
    std::string kept = text.substr(0, end);
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    return kept;
}

// Appends "<label>: <first lines of the log>" as an entry of its own.
void appendLogEntry(std::string& log, const std::string& label, const std::string& text) {
    if (!log.empty()) log += '\n';
    log += label;
    log += ": ";
    log += text.empty() ? std::string("failed without a log") : firstLines(text);
}

// The info log of a shader or program object, read with that kind's own
// queries (glGetShaderiv and glGetShaderInfoLog, or the program ones).
template <typename GetParameter, typename GetLog>
std::string infoLog(GLuint object, GetParameter getParameter, GetLog getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(std::size_t(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, &text[0]);
    text.resize(std::size_t(written));
    return text;
}

std::string shaderInfoLog(GLuint shader) { return infoLog(shader, glGetShaderiv, glGetShaderInfoLog); }

std::string programInfoLog(GLuint program) { return infoLog(program, glGetProgramiv, glGetProgramInfoLog); }

// Creates and compiles one shader from `source`; its compile status is left
// for the caller to ask.
GLhandleARB compileShader(GLenum type, const char* source) {
    const GLhandleARB shader = glCreateShaderObjectARB(type);
    const GLcharARB* text = source;
    glShaderSourceARB(shader, 1, &text, nullptr);
    glCompileShaderARB(shader);
    return shader;
}

bool compiled(GLhandleARB shader) {
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// Deletes the objects that exist. The program goes first, so that shaders
// attached only to it are deleted at once rather than flagged.
void deleteObjects(GLhandleARB program, GLhandleARB vertexShader, GLhandleARB fragmentShader) {
    if (program != 0) glDeleteObjectARB(program);
    if (vertexShader != 0) glDeleteObjectARB(vertexShader);
    if (fragmentShader != 0) glDeleteObjectARB(fragmentShader);
}

// The programs that keep their fixed uniforms, in the order they asked to.
std::vector<ShaderProgram*> reloadablePrograms;

}  // namespace

ShaderProgram::~ShaderProgram() {
    reloadablePrograms.erase(std::remove(reloadablePrograms.begin(), reloadablePrograms.end(), this),
                             reloadablePrograms.end());
}

void ShaderProgram::keepFixedUniforms(FixedUniforms set) {
    if (!fixedSetter) reloadablePrograms.push_back(this);
    fixedSetter = set;
    set(*this);
}

const std::vector<ShaderProgram*>& ShaderProgram::reloadable() { return reloadablePrograms; }

ShaderProgram::ShaderProgram(const char* vertexPath, const char* fragmentPath)
    : vertexFile(vertexPath), fragmentFile(fragmentPath) {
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

bool ShaderProgram::rebuild(std::string& log) {
    log.clear();
    const std::unique_ptr<char[]> vertexText = readTextFile(vertexFile.c_str());
    const std::unique_ptr<char[]> fragmentText = readTextFile(fragmentFile.c_str());
    if (!vertexText) appendLogEntry(log, fileNameOf(vertexFile), "cannot be read");
    if (!fragmentText) appendLogEntry(log, fileNameOf(fragmentFile), "cannot be read");
    if (!vertexText || !fragmentText) return false;

    const GLhandleARB newVertex = compileShader(GL_VERTEX_SHADER_ARB, vertexText.get());
    const GLhandleARB newFragment = compileShader(GL_FRAGMENT_SHADER_ARB, fragmentText.get());
    if (!compiled(newVertex)) appendLogEntry(log, fileNameOf(vertexFile), shaderInfoLog(newVertex));
    if (!compiled(newFragment)) appendLogEntry(log, fileNameOf(fragmentFile), shaderInfoLog(newFragment));
    if (!log.empty()) {
        deleteObjects(0, newVertex, newFragment);
        return false;
    }

    const GLhandleARB newProgram = glCreateProgramObjectARB();
    glAttachObjectARB(newProgram, newVertex);
    glAttachObjectARB(newProgram, newFragment);
    glLinkProgramARB(newProgram);
    GLint linked = GL_FALSE;
    glGetProgramiv(newProgram, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        appendLogEntry(log, "link", programInfoLog(newProgram));
        deleteObjects(newProgram, newVertex, newFragment);
        return false;
    }

    // A current program is only flagged when deleted; switching to the new one
    // first lets the old one go at once, and the caller keeps drawing with this
    // object as before.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (program != 0 && GLuint(current) == program) glUseProgramObjectARB(newProgram);
    deleteObjects(program, vertexShader, fragmentShader);
    vertexShader = newVertex;
    fragmentShader = newFragment;
    program = newProgram;
    return true;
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
    // Only a regular file is read; a FIFO or a directory is refused at once.
    std::vector<unsigned char> bytes;
    std::string reason;
    if (readRegularFile(path, bytes, reason) != FileRefusal::None) return nullptr;
    // A failed allocation counts as unreadable.
    std::unique_ptr<char[]> text(new (std::nothrow) char[bytes.size() + 1]);
    if (!text) return nullptr;
    if (!bytes.empty()) std::memcpy(text.get(), bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return text;
}
