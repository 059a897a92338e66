/*
 * Renders one frame: the camera is read from sync tracks at demo.currentRow, and the timeline
 * segment of `t` picks which passes run. Scene passes render the model into the post-processor's
 * off-screen buffers, followed by glow and, in the cross-fade stretch, a fade between two of those
 * buffers. Layers are drawn last, in every segment. Each PassScope times the work from its
 * creation to the end of its scope.
 */
#include "render/frame_renderer.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL/SDL.h>

#include <cmath>
#include <string>

#include "app/demo_state.h"
#include "assets/shader_program.h"
#include "render/draw2d.h"
#include "render/frame_buffer.h"
#include "render/layers.h"
#include "render/pass_timer.h"
#include "render/post_processor.h"

namespace {

const std::string kModel = kShowModelName;
constexpr float kGlowRadius = 3.0f;
constexpr float kCrossfadeSeconds = 10.0f;

struct Camera {
    float centerX, centerY, centerZ, distance, rotation;
};

// Five consecutive tracks from kCameraTracks give the centre x, y, z, the distance and the
// rotation, all read at the row rather than at `t`.
Camera readCamera() {
    SyncTrack* const* tracks = &demo.tracks[kCameraTracks];
    Camera camera;
    camera.centerX = static_cast<float>(trackValue(tracks[0], demo.currentRow));
    camera.centerY = static_cast<float>(trackValue(tracks[1], demo.currentRow));
    camera.centerZ = static_cast<float>(trackValue(tracks[2], demo.currentRow));
    camera.distance = static_cast<float>(trackValue(tracks[3], demo.currentRow));
    camera.rotation = static_cast<float>(trackValue(tracks[4], demo.currentRow));
    return camera;
}

void lookFrom(const Camera& camera) {
    lookFromOrbit(camera.centerX, camera.centerY, camera.centerZ, camera.distance, camera.rotation);
}

enum class ModelDraw { Transformed, Plain, Lines };

void drawModel(ModelDraw how) {
    switch (how) {
        case ModelDraw::Transformed:
            demo.modelStore.drawTransformed(kModel, 0, 0, 0, 0, 0, 0, 1, 1, 1);
            break;
        case ModelDraw::Plain: demo.modelStore.draw(kModel); break;
        // The same model as GL_LINES; the cross-fade uses this as its second picture.
        case ModelDraw::Lines: demo.modelStore.drawWithMode(GL_LINES, kModel); break;
    }
}

// The model into `target` with the normal-map program, which stays bound.
// The camera is set up before the program is bound.
void scenePassCameraFirst(const FrameBuffer& target, const Camera& camera, float seconds, ModelDraw how) {
    // The scope also covers unbind()'s resolve and mipmap rebuild.
    const PassScope timed(Pass::Scene);
    target.bind();
    // The clear comes after bind() so it clears the target, not the window.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // lookFromOrbit multiplies onto the current matrix, so without the reset each pass would stack
    // the previous camera.
    glLoadIdentity();
    lookFrom(camera);
    // The program stays bound after the pass; drawGroup unbinds it before the layers.
    demo.normalMapShader->bind();
    demo.normalMapShader->setUniform1f("Time", seconds);
    drawModel(how);
    target.unbind();
}

// The same picture, with the program bound before the clear and the camera.
void scenePassProgramFirst(const FrameBuffer& target, const Camera& camera, float seconds, ModelDraw how) {
    const PassScope timed(Pass::Scene);
    target.bind();
    demo.normalMapShader->bind();
    demo.normalMapShader->setUniform1f("Time", seconds);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    lookFrom(camera);
    drawModel(how);
    target.unbind();
}

void glow(PostProcessor& post, bool toSceneBuffer) {
    const PassScope timed(Pass::Glow);
    // The Glow segment passes false and the Crossfade segment passes true.
    post.apply(toSceneBuffer, kGlowRadius);
}

}  // namespace

void lookFromOrbit(float centerX, float centerY, float centerZ, float distance, float rotation) {
    const float sine = std::sin(rotation);
    const float cosine = std::cos(rotation);
    // Example: rotation 0 and distance 5 put the eye at (0, 0, 5); rotation pi/2 puts it at (5, 0,
    // 0). The eye's height is always 0, whatever centerY is.
    gluLookAt(sine * distance, 0.0, cosine * distance, centerX, centerY, centerZ, 0.0, 1.0, 0.0);
}

void drawFrame() { drawFrameAt(demo.music.seconds()); }

void drawFrameAt(float t) {
    const Camera camera = readCamera();
    PostProcessor& post = *demo.postProcessor;

    switch (timelineSegment(t)) {
        case TimelineSegment::Glow:
            scenePassCameraFirst(*post.sceneBuffer, camera, t, ModelDraw::Transformed);
            glow(post, false);
            break;
        case TimelineSegment::Crossfade:
            scenePassProgramFirst(*post.sceneBuffer, camera, t, ModelDraw::Plain);
            glow(post, true);
            scenePassProgramFirst(*post.workBuffer, camera, t, ModelDraw::Lines);
            {
                const PassScope timed(Pass::Crossfade);
                // The pair (sceneBuffer, workBuffer) is the same one drawFrameHistory remembers,
                // so a replayed fade keeps its start.
                post.draw2D->drawCrossfade(post.sceneBuffer->colorTexture, post.workBuffer->colorTexture, t,
                                           kCrossfadeSeconds);
            }
            break;
        case TimelineSegment::Black:
            // Black wipes the window; None leaves the previous frame's pixels for the layers to
            // draw over.
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glLoadIdentity();
            break;
        case TimelineSegment::None: break;
    }

    // Layers run in every segment, underlays before overlays.
    const PassScope timed(Pass::Layers);
    drawUnderlays();
    drawOverlays();
}

void renderFrame() {
    // The swap presents only after the whole frame is in the back buffer.
    drawFrame();
    SDL_GL_SwapBuffers();
}
