// DevIL's ilSave does not report failed writes (a full disk leaves a
// truncated picture and IL_TRUE), so DevIL only encodes, into memory
// (ilSaveL), and the checked atomic write puts the bytes on disk.
#include "capture/frame_writer.h"

#include <GL/glew.h>
#include <IL/il.h>

#include "platform/atomic_file.h"

namespace {

// Room for any PNG of these pixels: deflate may grow data it cannot shrink by
// a few bytes per block, and every row has a filter byte; the rest is chunk
// headers.
std::size_t pngBound(int width, int height) {
    std::size_t raw = std::size_t(width) * std::size_t(height) * 4;
    return raw + raw / 256 + std::size_t(height) + 4096;
}

void clearErrors() {
    while (ilGetError() != IL_NO_ERROR) {
    }
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba,
              std::string& error) {
    static const bool ready = (ilInit(), true);
    (void)ready;
    clearErrors();
    ILuint image = ilGenImage();
    ilBindImage(image);
    bool ok = ilTexImage(ILuint(width), ILuint(height), 1, 4, IL_RGBA, IL_UNSIGNED_BYTE,
                         const_cast<unsigned char*>(rgba.data())) == IL_TRUE;
    // The rows are as GL reads them: bottom first.
    if (ok) ilRegisterOrigin(IL_ORIGIN_LOWER_LEFT);
    std::vector<unsigned char> png(pngBound(width, height));
    // The number of bytes written; a picture that does not fit ends at the
    // buffer's end with an error set.
    ILuint size = ok ? ilSaveL(IL_PNG, png.data(), ILuint(png.size())) : 0;
    ILenum encodeError = ilGetError();
    ilDeleteImages(1, &image);
    if (!ok || size == 0 || size >= png.size() || encodeError != IL_NO_ERROR) {
        error = "cannot write " + path + ": the picture could not be encoded as PNG";
        return false;
    }
    return writeFileAtomically(path, png.data(), size, error);
}

void readBackBuffer(int width, int height, std::vector<unsigned char>& rgba) {
    rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    GLint readBuffer = GL_BACK, alignment = 4;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glReadBuffer(GLenum(readBuffer));
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}
