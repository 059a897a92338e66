#pragma once

class Draw2D;
class FrameBuffer;
class ShaderProgram;

// The glow of the 3D segments: the scene in `sceneBuffer` is
// filtered vertically into `workBuffer`, horizontally into `blurBuffer`, and the
// filtered image is added to the unfiltered scene, onto the window or back into
// `sceneBuffer`. Also owns the system's one Draw2D.
//
// Ownership: one instance, created with `new` by initGlState with the
// GL context current and kept in demo.postProcessor; the program never frees it.
// It owns the objects its pointers name; destroying it (tests do) deletes those
// C++ objects but no GL object: framebuffers, textures and programs end with the
// context. Main thread only.
class PostProcessor {
public:
    // samples: 0 = single-sample framebuffers, anything else = multisampled.
    // Runs init(width, height); callers test `failed`, whose message has
    // already been shown.
    PostProcessor(int samples, int width, int height);
    ~PostProcessor();
    PostProcessor(const PostProcessor&) = delete;
    PostProcessor& operator=(const PostProcessor&) = delete;

    // Builds the three window-sized framebuffers (work, blur, scene, in that
    // order), the Draw2D and the filter program "Data/Shaders/Filters.vert" /
    // "Data/Shaders/Filters.frag" with its fixed uniforms. Stops at the first
    // failure: a framebuffer's own message, "Vertex and fragment shaders not
    // supported!" or "Error compiling filter shader" (that one leaves the
    // program bound). On success no program is current.
    bool init(int width, int height);

    // Adds a copy of `sceneBuffer` filtered over `radius` pixels (vertical pass,
    // then horizontal) to the scene: into `sceneBuffer` itself when
    // toSceneBuffer (so a second call glows twice), else onto the window
    // framebuffer, which it clears first. Leaves no program current, the window
    // framebuffer bound with the viewport saved by the framebuffers.
    void apply(bool toSceneBuffer, float radius);

    ShaderProgram* filter = nullptr;
    FrameBuffer* sceneBuffer = nullptr;  // the scene; source of the filter
    FrameBuffer* workBuffer = nullptr;   // vertical pass, then a copy; the frame renderer's second scene
    FrameBuffer* blurBuffer = nullptr;   // horizontal pass: the filtered image
    Draw2D* draw2D = nullptr;
    int samples = 0;
    bool failed = false;
};

// The filter program's fixed uniforms ("filterNumber", "filterMap", "colorLine",
// "colorValue1", "colorValue2"), set on the program that is current (bind
// `filter` first). init sets them; the studio sets them again after a rebuild.
void setFilterUniforms(const ShaderProgram& filter);
