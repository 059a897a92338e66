#include "studio/overlay_gl_state.h"

OverlayGlState::OverlayGlState(int width, int height)
    : framebuffers(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object),
      samplers(GLEW_VERSION_3_3 || GLEW_ARB_sampler_objects),
      vertexArrays(GLEW_VERSION_3_0 || GLEW_ARB_vertex_array_object) {
    // What the pushes below do not cover, or cover only for some units.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
    if (framebuffers) glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    // The window's framebuffer before the push: the draw buffer the push saves
    // and the pop restores must be the window's, not an off-screen one's.
    if (framebuffers && drawFramebuffer) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Client arrays read client memory only with no vertex array object and
    // no buffers bound.
    if (vertexArrays) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        if (vertexArray) glBindVertexArray(0);
    }
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (elementBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glClientActiveTexture(GL_TEXTURE0);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0Texture);
    if (samplers) glGetIntegerv(GL_SAMPLER_BINDING, &unit0Sampler);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(width), double(height), 0.0, -1.0, 1.0);  // window pixels, y down
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // The fixed-function pipeline, unit 0 alone, into the window.
    if (program) glUseProgram(0);
    if (samplers && unit0Sampler) glBindSampler(0, 0);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = 1; unit < units; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        if (GLEW_VERSION_3_1 || GLEW_ARB_texture_rectangle) glDisable(GL_TEXTURE_RECTANGLE);
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_3D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    if (GLEW_VERSION_3_1 || GLEW_ARB_texture_rectangle) glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    const GLenum offs[] = {GL_DEPTH_TEST,   GL_STENCIL_TEST,   GL_SCISSOR_TEST,    GL_ALPHA_TEST,
                           GL_LIGHTING,     GL_COLOR_MATERIAL, GL_CULL_FACE,       GL_FOG,
                           GL_COLOR_SUM,    GL_COLOR_LOGIC_OP, GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH,
                           GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE};
    for (GLenum cap : offs) glDisable(cap);
    GLint clipPlanes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &clipPlanes);
    for (GLint plane = 0; plane < clipPlanes; ++plane) glDisable(GLenum(GL_CLIP_PLANE0 + plane));
    if (GLEW_ARB_vertex_program) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (GLEW_VERSION_3_0) glDisable(GL_RASTERIZER_DISCARD);
    glViewport(0, 0, width, height);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Colour over the picture; the window's alpha stays as the frame left it,
    // also under ImGui's renderer, which sets a blend function of its own.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
}

OverlayGlState::~OverlayGlState() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(unit0Texture));
    if (samplers && unit0Sampler) glBindSampler(0, GLuint(unit0Sampler));
    glPopAttrib();
    glPopClientAttrib();
    glClientActiveTexture(GLenum(clientUnit));
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    if (vertexArrays && vertexArray) glBindVertexArray(GLuint(vertexArray));
    // The element buffer belongs to the vertex array object: bound again after it.
    if (elementBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    if (program) glUseProgram(GLuint(program));
    if (framebuffers && drawFramebuffer) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    glActiveTexture(GLenum(activeUnit));
}
