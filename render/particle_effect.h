#pragma once

class FrameBuffer;
class ShaderProgram;

// The resources of the particle effect: the Particles program and three
// multisampled off-screen targets. Nothing draws it yet; building it still
// compiles "Data/Shaders/Particles.vert" / "Data/Shaders/Particles.frag" and
// allocates the framebuffers, and can show their messages.
//
// Ownership: one instance, created with `new` at the end of the loading screen
// with the GL context current and kept in demo.particleEffect; it and
// everything it points to live until the process ends. Main thread only.
class ParticleEffect {
public:
    // Runs init(width, height); a failure has shown its message and is
    // otherwise ignored (there is no failure flag).
    ParticleEffect(int width, int height);

    // Builds the three framebuffers (multisampled whatever the viewer chose;
    // their own failures show their own messages and are not looked at), then
    // the program with its fixed uniforms. Returns false after "Vertex and
    // fragment shaders not supported!" (no program built) or "Error compiling
    // filter shader" (the fragment shader did not compile). Leaves no program
    // current either way.
    bool init(int width, int height);

    ShaderProgram* particleShader = nullptr;
    FrameBuffer* firstBuffer = nullptr;
    FrameBuffer* secondBuffer = nullptr;
    FrameBuffer* thirdBuffer = nullptr;
};

// The particle program's fixed uniforms (the filter's names and values), set on
// the program that is current (bind `particleShader` first). init sets them;
// the studio sets them again after a rebuild.
void setParticleUniforms(const ShaderProgram& particleShader);
