#include "assets/texture_store.h"

#include <cstring>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <IL/il.h>

#include "assets/picture_guard.h"
#include "platform/directory_listing.h"
#include "platform/message_box.h"

namespace {

// The oldest DevIL whose loading and conversion the store relies on.
constexpr ILint kOldestDevilVersion = 168;

// The side limit the pictures are checked against when the GL reports none
// (no current context): every GL since 2.0 takes textures this large, and
// DevIL's arithmetic is safe far beyond it.
constexpr int kFallbackMaxSide = 2048;

// The DevIL decoder for a checked file, chosen as ilLoadImage chooses it: by
// the name's extension, and by the contents when the extension names no
// picture type. Only the PNG and JPEG decoders are ever used: when the name
// asks for another decoder, or for the other one of the two, the result is
// IL_TYPE_UNKNOWN and the file is not decoded (ilLoadImage fails such a file
// too).
ILenum decoderFor(const char* path, const std::vector<unsigned char>& bytes) {
    const ILenum byContents = pictureFormat(bytes.data(), bytes.size()) == PictureFormat::Png ? IL_PNG : IL_JPG;
    const ILenum byName = ilTypeFromExt(path);
    if (byName == IL_TYPE_UNKNOWN || byName == byContents) return byContents;
    return IL_TYPE_UNKNOWN;
}

void showLoadMessage(const char* prefix, const char* name) {
    const std::string text = std::string(prefix) + name;
    showMessageBox(text.c_str());
}

}  // namespace

TextureStore::TextureStore() {
    if (ilGetInteger(IL_VERSION_NUM) < kOldestDevilVersion) {
        showMessageBox("Initialization of DevIL failed!");
        return;
    }
    ilInit();
}

bool TextureStore::loadTexture(const char* path, const char* name) {
    // The file is read once; DevIL decodes the very bytes the guard passed, so a
    // file that changes in between cannot slip past it. DevIL would otherwise
    // wait forever on a cut-off file and overflow on a huge one.
    std::vector<unsigned char> file;
    const PictureCheck check = readPictureFile(path, maxSide(), file);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const ILenum decoder = check == PictureCheck::Safe ? decoderFor(path, file) : IL_TYPE_UNKNOWN;
    if (decoder == IL_TYPE_UNKNOWN || !ilLoadL(decoder, file.data(), ILuint(file.size()))) {
        ilDeleteImages(1, &image);
        showLoadMessage("DevIL failed to load: ", name);
        return false;
    }
    const bool indicesFit = ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX ||
                            paletteIndicesFit(ilGetData(), std::size_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)),
                                              unsigned(ilGetInteger(IL_PALETTE_NUM_COLS)));
    if (!indicesFit || !ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
        ilDeleteImages(1, &image);
        showLoadMessage("Conversion to RGBA failed on image: ", name);
        return false;
    }
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
    const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);

    // Rows go in reverse: the picture's last row becomes texture row 0 (t = 0),
    // so the picture shows upright with t growing upwards.
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * std::size_t(height));
    const unsigned char* decoded = ilGetData();
    for (ILint row = 0; row < height; ++row)
        std::memcpy(pixels.data() + std::size_t(row) * rowBytes, decoded + std::size_t(height - 1 - row) * rowBytes,
                    rowBytes);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Set before the upload, so the GL builds the whole mipmap chain from level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    // After the conversion DevIL reports IL_RGBA, which has the value of GL_RGBA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GLenum(ilGetInteger(IL_IMAGE_FORMAT)),
                 GL_UNSIGNED_BYTE, pixels.data());

    ilDeleteImages(1, &image);
    loaded.push_back(TextureEntry{name, texture});
    return true;
}

int TextureStore::maxSide() {
    if (maxTextureSide == 0) {
        GLint side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        if (side <= 0) return kFallbackMaxSide;  // asked again next time
        maxTextureSide = side;
    }
    return maxTextureSide;
}

void TextureStore::loadDirectory(const char* directory) {
    for (const char* extension : {"jpg", "png"})
        for (const std::string& file : listFiles(directory, extension))
            loadTexture((std::string(directory) + file).c_str(), file.c_str());
}

void TextureStore::bind(const std::string& name) const {
    for (const TextureEntry& entry : loaded)
        if (entry.name == name) glBindTexture(GL_TEXTURE_2D, entry.texture);
}

unsigned int TextureStore::getTextureId(const std::string& name) const {
    for (const TextureEntry& entry : loaded)
        if (entry.name == name) return entry.texture;
    return 0;
}
