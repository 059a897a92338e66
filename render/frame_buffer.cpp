/*
 * Builds an off-screen target whose colour ends up in a mipmapped texture, optionally through a
 * multisampled framebuffer. The constructor saves the viewport before create(), and unbind()
 * restores that viewport. With `samples` set, bind() routes drawing to the multisampled
 * framebuffer and unbind() blits its colour into the texture-backed one, then rebuilds the
 * mipmaps. Callers must run bind(), draw and unbind() in that order before sampling
 * `colorTexture`.
 */
#include "render/frame_buffer.h"

#include <GL/glew.h>

#include "platform/message_box.h"

namespace {
// The multisampled renderbuffers always ask for this many samples, whatever
// non-zero value `samples` holds.
constexpr GLsizei kMultisampleCount = 2;
}  // namespace

FrameBuffer::FrameBuffer(int samplesSwitch, int pixelWidth, int pixelHeight) {
    samples = samplesSwitch;
    failed = false;
    // Captured once here: any viewport the owner sets later is not what unbind() restores.
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    width = pixelWidth;
    height = pixelHeight;
    create(pixelWidth, pixelHeight);
}

bool FrameBuffer::create(int pixelWidth, int pixelHeight) {
    // The multisampled part is built first; if it fails, the single-sample part is never made and
    // `colorTexture` stays 0.
    if (samples != 0) {
        glGenRenderbuffers(1, &msColorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, msColorBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, kMultisampleCount, GL_RGBA32F, pixelWidth, pixelHeight);

        glGenRenderbuffers(1, &msDepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepthBuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, kMultisampleCount, GL_DEPTH_COMPONENT, pixelWidth,
                                         pixelHeight);

        glGenFramebuffers(1, &msFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, msFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepthBuffer);

        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            // msFramebuffer stays bound; the single-sample part is not built.
            showMessageBox("Failed to initialize mFBO!");
            failed = true;
            return false;
        }
    }

    glGenTextures(1, &colorTexture);
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This minifying filter samples every mip level, so the levels must be filled; unbind()
    // regenerates them after each use.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    // Null data allocates storage only; the contents are undefined until something is rendered
    // into it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, pixelWidth, pixelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, pixelWidth, pixelHeight);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);

    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // `framebuffer` stays bound.
        showMessageBox("Failed to initialize FBO!");
        failed = true;
        return false;
    }

    // Only reached on success, so later drawing goes to the window again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return true;
}

void FrameBuffer::bind() const {
    // With multisampling, rendering never reaches `framebuffer` directly; only unbind()'s blit
    // brings it there.
    glBindFramebuffer(GL_FRAMEBUFFER, samples != 0 ? msFramebuffer : framebuffer);
    glViewport(0, 0, width, height);
}

void FrameBuffer::unbind() const {
    if (samples != 0) {
        // Colour only: the resolved depth is never read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // Source and destination are the same size, so GL_NEAREST is a plain sample resolve with
        // no scaling.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    // Binding GL_FRAMEBUFFER to 0 resets both the read and the draw bindings that the blit set.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // glGenerateMipmap acts on the bound texture, so the bind must come first.
    glBindTexture(GL_TEXTURE_2D, colorTexture);
    glGenerateMipmap(GL_TEXTURE_2D);
}
