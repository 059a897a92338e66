#pragma once

// The SDL window with its OpenGL context and the GL state every drawing step
// starts from. Called in this order, each only when the one before succeeded;
// each failure has already shown its message when false comes back.

// Opens the window (full screen when settings.fullscreen is exactly 1) with a
// pixel format following the settings.
bool openWindow(int width, int height);

// Initialises GLEW so extension entry points can be used.
bool initGlew();

// Sets the baseline GL state (viewport, perspective projection, depth test
// less-or-equal, smooth shading, 2D texturing), shows one black frame, then
// creates the objects the loading screen needs: demo.postProcessor (false when
// it failed, after its own message) and demo.startupTextures.
//
// Baseline left behind: GL_MODELVIEW current and identity, viewport = window.
bool initGlState();
