#pragma once

// An off-screen render target: an OpenGL framebuffer object whose
// colour lands in a mipmapped GL_RGBA32F 2D texture (`colorTexture`) that can be
// drawn again, with a depth renderbuffer so 3D scenes can be rendered into it.
// With multisampling on (`samples` != 0) rendering goes to a 2-sample
// framebuffer that unbind() resolves into the texture.
//
// Ownership: created with `new` by its owner (PostProcessor, ParticleEffect)
// with the GL context current; never destroyed, its GL objects end with the
// context. Main thread only.
//
// Use: bind(); draw; unbind(); only then read `colorTexture`. Framebuffers do not
// nest: unbind() always returns to the window's framebuffer.
class FrameBuffer {
public:
    // Stores `samples`, clears `failed`, saves the current viewport (it is what
    // unbind() restores), then create(width, height). Owners test `failed`;
    // a failure has already shown its message ("Failed to initialize mFBO!"
    // or "Failed to initialize FBO!").
    FrameBuffer(int samples, int width, int height);

    // Builds the GL objects; true on success. On success leaves framebuffer 0
    // and renderbuffer 0 bound; the new texture stays bound to GL_TEXTURE_2D.
    bool create(int width, int height);

    // Makes this framebuffer the render target (the multisampled one when
    // samples != 0) with the viewport (0, 0, width, height).
    void bind() const;

    // Resolves the multisampled colour (samples != 0; depth is not resolved),
    // restores `savedViewport`, binds framebuffer 0 and renderbuffer 0, then
    // leaves `colorTexture` bound to GL_TEXTURE_2D on the active unit with its
    // mipmaps rebuilt from level 0.
    void unbind() const;

    // GL names (unsigned 32-bit), 0 where nothing was created. Read-only for users.
    unsigned int colorTexture = 0;   // GL_RGBA32F, width x height, mipmapped, GL_REPEAT
    unsigned int depthBuffer = 0;    // depth of `framebuffer`
    unsigned int msColorBuffer = 0;  // 2-sample colour, only when samples != 0
    unsigned int msDepthBuffer = 0;  // 2-sample depth, only when samples != 0
    int width = 0;
    int height = 0;
    unsigned int framebuffer = 0;    // colorTexture + depthBuffer: the result
    unsigned int msFramebuffer = 0;  // msColorBuffer + msDepthBuffer, only when samples != 0
    int savedViewport[4] = {0, 0, 0, 0};  // x, y, width, height at construction
    unsigned int status = 0;         // last glCheckFramebufferStatus result (GLenum)
    bool failed = false;             // creation failed: unusable
    int samples = 0;                 // 0 = single sample; anything else = 2 samples
};
