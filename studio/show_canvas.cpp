/*
 * Keeps a copy of the show's frame in an offscreen RGBA8 framebuffer: keep copies the default
 * framebuffer into it and restore copies it back, both over the same width x height at the origin.
 * create must have succeeded before either is called; release deletes the GL objects.
 */
#include "studio/show_canvas.h"

#include <GL/glew.h>

bool ShowCanvas::create(int frameWidth, int frameHeight) {
    width = frameWidth;
    height = frameHeight;
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    // Checked while bound; on failure the half-made objects are released and both handles end up
    // zero.
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) release();
    return complete;
}

void ShowCanvas::keep() const { blit(0, framebuffer); }

void ShowCanvas::restore() const { blit(framebuffer, 0); }

void ShowCanvas::blit(unsigned int from, unsigned int to) const {
    // A copy is clipped by the scissor box like any drawing.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds the default framebuffer for both reading and drawing again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void ShowCanvas::release() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
    // Zeroed so a second release deletes nothing.
    framebuffer = colorBuffer = 0;
}
