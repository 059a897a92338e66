#include "render/draw2d.h"

#include <GL/glew.h>

#include "assets/shader_program.h"

namespace {

// The cross-fade's memory: one for the whole process, not per instance.
struct CrossfadeMemory {
    bool seen = false;
    unsigned int textureA = 0;
    unsigned int textureB = 0;
    float start = 0.0f;  // seconds on the caller's clock
};
CrossfadeMemory crossfade;

// Opens the orthographic frame: x 0..1 rightward, y 0..1 downward, depth 0..1,
// with an identity modelview. Both matrices are pushed.
void beginFrame() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 1.0, 0.0, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Pops both matrices; GL_MODELVIEW is the current mode afterwards.
void endFrame() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// What drawLayer, drawAdditive and drawCrossfade leave behind.
void restoreOpaqueUnblended() {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

}  // namespace

void Draw2D::drawQuad() const {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glEnd();
}

void Draw2D::drawFullscreen(unsigned int texture) const {
    beginFrame();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, texture);
    drawQuad();
    endFrame();
}

void Draw2D::drawLayer(unsigned int texture, float x, float y, float alpha) const {
    beginFrame();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glTranslatef(x, y, 0.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    drawQuad();
    endFrame();
    restoreOpaqueUnblended();
}

void Draw2D::drawAdditive(unsigned int texture, float alpha) const {
    beginFrame();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, texture);
    drawQuad();
    endFrame();
    restoreOpaqueUnblended();
}

void Draw2D::forgetCrossfade() { crossfade = CrossfadeMemory(); }

void Draw2D::rememberCrossfade(unsigned int textureA, unsigned int textureB, float start) {
    crossfade.seen = true;
    crossfade.textureA = textureA;
    crossfade.textureB = textureB;
    crossfade.start = start;
}

void Draw2D::drawCrossfade(unsigned int textureA, unsigned int textureB, float time, float duration) const {
    ShaderProgram::unbind();

    if (!crossfade.seen || textureA != crossfade.textureA || textureB != crossfade.textureB) {
        crossfade.seen = true;
        crossfade.textureA = textureA;
        crossfade.textureB = textureB;
        crossfade.start = time;
    }
    // No lower bound: a time before the start gives a negative f, which GL's
    // colour clamping turns into A fully shown.
    float f = (time - crossfade.start) / duration;
    if (f > 1.0f) f = 1.0f;

    beginFrame();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f - f);
    glEnable(GL_TEXTURE_2D);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, textureA);
    drawQuad();
    glColor4f(1.0f, 1.0f, 1.0f, f);
    glBindTexture(GL_TEXTURE_2D, textureB);
    drawQuad();
    endFrame();
    restoreOpaqueUnblended();
}
