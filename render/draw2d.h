#pragma once

// Full-screen textured quads in a temporary orthographic frame, in
// which the bound target spans x 0..1 left to right and y 0..1 top to bottom.
// Every 2D composite goes through the one instance, owned by the PostProcessor
// and reached through demo.postProcessor->draw2D.
//
// All drawing is fixed-function immediate mode into whatever framebuffer is
// bound, with the current viewport and whatever shader program is current
// (only drawCrossfade unbinds the program). Textures are GL texture names; a
// name that names no texture is bound and drawn all the same.
//
// GL state left behind by every operation except drawQuad: projection and
// modelview matrices as they were, GL_MODELVIEW the current matrix mode,
// GL_TEXTURE_2D enabled (drawAdditive leaves it as found), the last texture
// drawn bound on the active unit. drawLayer, drawAdditive and drawCrossfade
// leave the colour (1, 1, 1, 1) and GL_BLEND disabled; drawFullscreen leaves
// colour and blending as it found them. Depth testing is not touched; each
// operation clears the depth buffer first so its quads always pass.
//
// Main thread only, with the GL context current.
class Draw2D {
public:
    // Does nothing; `fontListBase` stays unset until buildFont().
    Draw2D() = default;

    // One GL_QUADS of the unit square, texture coordinate (0, 0) on (0, 1) ...
    // so a texture's first row lands at the bottom of the target. No state change.
    void drawQuad() const;

    // Clears colour and depth, then fills the target with `texture`.
    void drawFullscreen(unsigned int texture) const;

    // A target-sized layer moved by (x, y) fractions of the target (y downward),
    // alpha-blended over the target with colour (1, 1, 1, alpha).
    void drawLayer(unsigned int texture, float x, float y, float alpha) const;

    // Adds `texture` to the target (blend GL_SRC_ALPHA, GL_ONE) at colour alpha
    // `alpha`. Expects GL_TEXTURE_2D already enabled (drawFullscreen just before).
    void drawAdditive(unsigned int texture, float alpha) const;

    // Clears colour and depth and shows A fading into B over `duration` seconds
    // (> 0) of the caller's clock `time`. The start of the fade is remembered
    // process-wide (one memory for all instances) and reset only when the pair
    // (A, B) differs from the previous call's pair: the same pair again keeps
    // its start, so a finished fade stays finished. Unbinds the shader program.
    void drawCrossfade(unsigned int textureA, unsigned int textureB, float time, float duration) const;

    // The cross-fade's memory, for tools that start drawing in the middle of
    // the show: forgetCrossfade() empties it as at start-up (the next call
    // starts a fade); rememberCrossfade() makes the next drawCrossfade of the
    // pair (A, B) count its fade from `start`.
    static void forgetCrossfade();
    static void rememberCrossfade(unsigned int textureA, unsigned int textureB, float start);

    // The loading screen's extruded outline font (render/draw2d_font.cpp).
    // buildFont() makes 256 glyph display lists starting at `fontListBase`;
    // printText() calls one list per byte of `text` (null: nothing) and leaves
    // the modelview matrix moved by the text's advance.
    void buildFont();
    void printText(const char* text) const;

    // First of the 256 glyph display lists; written by buildFont() only.
    unsigned int fontListBase = 0;
};
