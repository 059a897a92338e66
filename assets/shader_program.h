#pragma once

#include <memory>
#include <string>
#include <vector>

// A GLSL program built from one vertex-shader file and one fragment-shader
// file through the GL_ARB_shader_objects entry points. Built once at start-up
// with the GL context current; the player never deletes the shader and program
// objects, they live until the process ends. Only rebuild() (the studio's live
// reload) replaces them, deleting the ones it replaces.
//
// Use: construct; bind(); set the fixed uniforms; check compileStatus() == 1
// (the caller shows its own message otherwise); ShaderProgram::unbind().
// Compile and link errors are not looked at during construction.
class ShaderProgram {
public:
    // Waits a short while for each source file to become readable (an editor
    // may be rewriting it), then compiles both shaders and links them. When a
    // file cannot be read, nothing is compiled and `program` stays 0, so
    // compileStatus() reports 0 and bind() selects the fixed-function pipeline.
    ShaderProgram(const char* vertexPath, const char* fragmentPath);
    // Leaves the reloadable programs; the GL objects are not deleted.
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Sets the uniforms a program keeps for the whole run; acts on the
    // current program, like the uniform setters.
    using FixedUniforms = void (*)(const ShaderProgram&);

    // Gives this program (which must be current) its fixed uniforms with `set`
    // and keeps `set`, making the program reloadable: the studio rebuilds the
    // programs that did this and gives them the same values again. So every
    // program the show keeps reloads by being set up, with no list elsewhere.
    void keepFixedUniforms(FixedUniforms set);
    FixedUniforms fixedUniforms() const { return fixedSetter; }

    // The programs that called keepFixedUniforms and still exist, in the
    // order of those calls. Main thread only.
    static const std::vector<ShaderProgram*>& reloadable();

    // Builds the program again from the two files as they are now, without
    // waiting for them. Both shaders must compile and the program must link;
    // then the old shader and program objects are deleted and the new handles
    // take their place (this object stays where it is, so pointers to it stay
    // valid), and when the old program was current the new one is made current.
    // The new program has no uniform values yet: the owner sets its fixed ones.
    // Otherwise every object made here is deleted, the old program stays as it
    // was, and `log` tells why, one entry per failing part, each starting with
    // the file name ("NormalMap.frag: 0:12(3): error: ...") or "link: ". On
    // success `log` is cleared. Needs the GL context current. Main thread only.
    bool rebuild(std::string& log);

    // The paths the program was built from, as given to the constructor.
    const std::string& vertexPath() const { return vertexFile; }
    const std::string& fragmentPath() const { return fragmentFile; }

    // Makes this program current.
    void bind() const;
    // Back to the fixed-function pipeline; harmless when no program is current.
    static void unbind();

    // GL_COMPILE_STATUS of the fragment shader: 1 when it compiled. A vertex
    // shader that failed or a failed link are not reported here.
    int compileStatus() const;

    // Uniform setters. They act on the program that is current (they do not bind
    // this one) and look the location up by name on every call; a name the
    // program does not use gives location -1, which GL ignores.
    void setUniform1i(const char* name, int v) const;
    void setUniform1f(const char* name, float x) const;
    void setUniform2f(const char* name, float x, float y) const;
    void setUniform3f(const char* name, float x, float y, float z) const;
    void setUniform4f(const char* name, float x, float y, float z, float w) const;

    // The whole file, byte for byte (binary mode, so carriage returns stay),
    // followed by a NUL. Null when the file cannot be opened or read, or is
    // no regular file (a FIFO or a directory is refused without waiting).
    static std::unique_ptr<char[]> readTextFile(const char* path);

    // GL handles (GLhandleARB), 0 where nothing was created. Read-only for users.
    unsigned int vertexShader = 0;
    unsigned int fragmentShader = 0;
    unsigned int program = 0;

private:
    std::string vertexFile;
    std::string fragmentFile;
    FixedUniforms fixedSetter = nullptr;
};
