#pragma once

#include <GL/glew.h>

// What the studio draws over the finished frame (the tools UI: the HUD, the
// track lanes, the questions) draws inside one OverlayGlState: the
// constructor saves the caller's GL state and sets up the fixed-function
// pipeline into the window's framebuffer, `width` x `height` pixels, with
// window pixels as coordinates (origin at the top-left, y down), texture unit
// 0 alone active with 2D texturing on and modulating, blending colour over
// the picture, the window's alpha masked off so that it stays as the frame
// left it whatever blending the drawer sets, no buffer objects bound for
// client arrays. The destructor puts back every piece of state it saved:
// matrices and matrix mode, viewport, enables, blending, colour and its
// mask, the current program, the active texture unit and every unit's
// texture, the sampler of unit 0, the bound framebuffer, vertex array object
// and buffers, and the client arrays.
class OverlayGlState {
public:
    OverlayGlState(int width, int height);
    ~OverlayGlState();
    OverlayGlState(const OverlayGlState&) = delete;
    OverlayGlState& operator=(const OverlayGlState&) = delete;

private:
    bool framebuffers, samplers, vertexArrays;
    GLint program = 0, activeUnit = GL_TEXTURE0, clientUnit = GL_TEXTURE0, drawFramebuffer = 0;
    GLint unit0Texture = 0, unit0Sampler = 0;
    GLint vertexArray = 0, arrayBuffer = 0, elementBuffer = 0;
};
