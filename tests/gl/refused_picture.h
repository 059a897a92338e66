#pragma once

// A decoded picture that the GL refuses to upload: one pixel wider than its
// largest texture. The guard would keep such a file from the decoder, so the
// tests hand the store the decoded picture itself.

#include <GL/glew.h>

#include <cstddef>

#include "assets/texture_store.h"

namespace gltest {

inline DecodedPicture pictureTooWideForTheGl() {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    DecodedPicture wide;
    wide.width = maxSide + 1;
    wide.height = 1;
    wide.format = GL_RGBA;
    wide.check = PictureCheck::Safe;
    wide.pixels.resize(std::size_t(wide.width) * 4);
    return wide;
}

}  // namespace gltest
