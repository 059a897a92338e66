#include "render/frame_history.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "app/demo_state.h"
#include "platform/audio.h"
#include "render/draw2d.h"
#include "render/frame_buffer.h"
#include "render/frame_renderer.h"
#include "render/layers.h"
#include "render/post_processor.h"

namespace {

// The start of the earliest cross-fade stretch that reaches into the show
// (from 0 on), held at 0; negative when there is none.
double firstCrossfadeStart(const TimelineStretch* timeline, std::size_t stretches) {
    double first = -1.0;
    for (std::size_t i = 0; i < stretches; ++i) {
        const TimelineStretch& stretch = timeline[i];
        if (stretch.segment != TimelineSegment::Crossfade || !(stretch.end > 0.0f)) continue;
        double start = std::max(double(stretch.start), 0.0);
        if (first < 0.0 || start < first) first = start;
    }
    return first;
}

}  // namespace

FrameHistory planFrameHistory(double seconds, const TimelineStretch* timeline, std::size_t stretches,
                              const CoverOfFrame& coverOf) {
    FrameHistory history;
    // The frame itself is drawn at the time the audio clock reports for it.
    seconds = audio::wholeSampleSeconds(seconds);
    const double fadeStart = firstCrossfadeStart(timeline, stretches);
    if (fadeStart >= 0.0 && audio::wholeSampleSeconds(fadeStart) <= seconds) {
        history.crossfadeSeen = true;
        history.crossfadeStart = float(audio::wholeSampleSeconds(fadeStart));
    }

    auto clearsNothing = [&](double heard) {
        return segmentIn(timeline, stretches, float(heard)) == TimelineSegment::None;
    };
    if (!clearsNothing(seconds) || coverOf(seconds) == FrameCover::Whole) return history;

    // Back along the viewer's frames until one leaves nothing older visible.
    for (long k = 1;; ++k) {
        const double time = seconds - double(k) * kViewerFramePeriod;
        if (time < 0.0) {
            history.fromBlack = true;
            break;
        }
        const double heard = audio::wholeSampleSeconds(time);
        if (!clearsNothing(heard)) {
            history.frames.push_back(heard);
            break;
        }
        const FrameCover cover = coverOf(heard);
        if (cover != FrameCover::Nothing) history.frames.push_back(heard);
        if (cover == FrameCover::Whole) break;
    }
    std::reverse(history.frames.begin(), history.frames.end());
    return history;
}

namespace {

// The frame at `heard` drawn over a window filled with `shade`, read back as RGB.
void drawOver(float shade, double heard, std::vector<unsigned char>& pixels, const GLint viewport[4]) {
    glClearColor(shade, shade, shade, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawFrameAt(float(heard));
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
}

}  // namespace

// Blending is monotonic in what lies beneath: a frame that comes out the same
// over white and over black comes out the same over anything.
FrameCover frameCoverAt(double heard) {
    demo.currentRow = heard * kRowsPerSecond;
    if (!anyLayerShown()) return FrameCover::Nothing;

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const std::size_t size = std::size_t(std::max(viewport[2], 0)) * std::size_t(std::max(viewport[3], 0)) * 3;
    std::vector<unsigned char> overWhite(size), overBlack(size);
    drawOver(1.0f, heard, overWhite, viewport);
    drawOver(0.0f, heard, overBlack, viewport);

    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    return overWhite == overBlack ? FrameCover::Whole : FrameCover::Part;
}

void drawFrameHistory(double seconds) {
    const FrameHistory history = planFrameHistory(seconds, kTimeline, kTimelineStretches, frameCoverAt);
    const PostProcessor& post = *demo.postProcessor;
    if (history.crossfadeSeen)
        Draw2D::rememberCrossfade(post.sceneBuffer->colorTexture, post.workBuffer->colorTexture,
                                  history.crossfadeStart);
    else
        Draw2D::forgetCrossfade();

    if (history.fromBlack) {
        GLfloat clearColour[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
    for (double heard : history.frames) {
        demo.currentRow = heard * kRowsPerSecond;
        drawFrameAt(float(heard));
    }
}
