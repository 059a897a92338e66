#include "render/post_processor.h"

#include <GL/glew.h>

#include "assets/shader_program.h"
#include "platform/message_box.h"
#include "render/draw2d.h"
#include "render/frame_buffer.h"
#include "render/shader_files.h"

namespace {
// "filterNumber" 1 selects the one-dimensional glow kernel of Filters.frag.
constexpr int kGlowFilter = 1;
}  // namespace

void setFilterUniforms(const ShaderProgram& program) {
    program.setUniform1i("filterNumber", kGlowFilter);
    program.setUniform1i("filterMap", 0);
    program.setUniform1f("colorLine", 0.5f);
    program.setUniform4f("colorValue1", 1.0f, 1.0f, 1.0f, 1.0f);
    program.setUniform4f("colorValue2", 0.0f, 0.0f, 0.0f, 1.0f);
}

PostProcessor::PostProcessor(int samplesSwitch, int width, int height) {
    samples = samplesSwitch;
    failed = false;
    init(width, height);
}

PostProcessor::~PostProcessor() {
    delete filter;
    delete sceneBuffer;
    delete workBuffer;
    delete blurBuffer;
    delete draw2D;
}

bool PostProcessor::init(int width, int height) {
    // Each framebuffer has shown its own message when it failed.
    workBuffer = new FrameBuffer(samples, width, height);
    if (workBuffer->failed) {
        failed = true;
        return false;
    }
    blurBuffer = new FrameBuffer(samples, width, height);
    if (blurBuffer->failed) {
        failed = true;
        return false;
    }
    sceneBuffer = new FrameBuffer(samples, width, height);
    if (sceneBuffer->failed) {
        failed = true;
        return false;
    }

    draw2D = new Draw2D;

    if (!GLEW_ARB_vertex_shader || !GLEW_ARB_fragment_shader) {
        showMessageBox("Vertex and fragment shaders not supported!");
        failed = true;
        return false;
    }

    filter = new ShaderProgram(kFilterShaderFiles.vertex, kFilterShaderFiles.fragment);
    filter->bind();
    filter->keepFixedUniforms(setFilterUniforms);

    if (filter->compileStatus() == 1) {
        ShaderProgram::unbind();
        return true;
    }
    // The program stays bound.
    showMessageBox("Error compiling filter shader");
    failed = true;
    return false;
}

void PostProcessor::apply(bool toSceneBuffer, float radius) {
    // Step sizes in texture coordinates: radius pixels of the window viewport
    // saved when the framebuffers were made.
    const int viewportWidth = sceneBuffer->savedViewport[2];
    const int viewportHeight = sceneBuffer->savedViewport[3];
    const float stepY = radius / static_cast<float>(viewportHeight);
    const float stepX = radius / static_cast<float>(viewportWidth);

    // Vertical pass: scene -> work.
    workBuffer->bind();
    filter->bind();
    filter->setUniform1i("filterNumber", kGlowFilter);
    filter->setUniform2f("filterVec2", 0.0f, stepY);
    draw2D->drawFullscreen(sceneBuffer->colorTexture);
    workBuffer->unbind();

    // Horizontal pass: work -> blur.
    blurBuffer->bind();
    filter->setUniform2f("filterVec2", stepX, 0.0f);
    draw2D->drawFullscreen(workBuffer->colorTexture);
    blurBuffer->unbind();

    // The composite is fixed-function.
    ShaderProgram::unbind();

    if (toSceneBuffer) {
        // sceneBuffer cannot be read while it is the target: copy it first.
        workBuffer->bind();
        draw2D->drawFullscreen(sceneBuffer->colorTexture);
        workBuffer->unbind();

        sceneBuffer->bind();
        draw2D->drawFullscreen(workBuffer->colorTexture);
        draw2D->drawAdditive(blurBuffer->colorTexture, 1.0f);
        sceneBuffer->unbind();
    } else {
        // Onto the window: every framebuffer has been unbound.
        draw2D->drawFullscreen(sceneBuffer->colorTexture);
        draw2D->drawAdditive(blurBuffer->colorTexture, 1.0f);
    }
}
