#include "assets/texture_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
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

// DevIL keeps one current image for the whole process, so its calls must not
// overlap: every decoding holds this lock from the first DevIL call to the last.
std::mutex devilLock;

void showLoadMessage(const char* prefix, const char* name) {
    const std::string text = std::string(prefix) + name;
    showMessageBox(text.c_str());
}

// The load-failure text with its reason, as a reload reports it and as
// standard error gets it next to the fixed message box.
std::string loadFailureText(const std::string& name, const std::string& reason) {
    return "DevIL failed to load: " + name + " (" + reason + ")";
}

// Why a picture failed to load: the guard's verdict, or the decoder's refusal
// of a file the guard let through.
std::string loadFailureReason(const DecodedPicture& picture) {
    if (picture.check == PictureCheck::Safe) return "the decoder refused it";
    return pictureCheckReason(picture.check);
}

std::string uploadRefusalReason(GLenum error) {
    switch (error) {
    case GL_OUT_OF_MEMORY: return "the GL refused the upload: out of memory";
    case GL_INVALID_VALUE: return "the GL refused the upload: invalid size";
    default: break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", unsigned(error));
    return std::string("the GL refused the upload: error ") + code;
}

// Reads the GL's error flags until none is left, so that an error of earlier
// work is not blamed on the next upload. Bounded: a GL without a current
// context may answer with an error every time.
void clearGlErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

DecodeFailure TextureStore::decodePicture(const char* path, int maxSide, DecodedPicture& picture) {
    // The file is read once; DevIL decodes the very bytes the guard passed, so a
    // file that changes in between cannot slip past it. DevIL would otherwise
    // wait forever on a cut-off file and overflow on a huge one. Reading and
    // checking need no lock, so other threads do theirs meanwhile.
    std::vector<unsigned char> file;
    picture.check = readPictureFile(path, maxSide, file);
    const std::lock_guard<std::mutex> devil(devilLock);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const ILenum decoder = picture.check == PictureCheck::Safe ? decoderFor(path, file) : IL_TYPE_UNKNOWN;
    if (decoder == IL_TYPE_UNKNOWN || !ilLoadL(decoder, file.data(), ILuint(file.size()))) {
        ilDeleteImages(1, &image);
        return DecodeFailure::Load;
    }
    const bool indicesFit = ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX ||
                            paletteIndicesFit(ilGetData(), std::size_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)),
                                              unsigned(ilGetInteger(IL_PALETTE_NUM_COLS)));
    if (!indicesFit || !ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
        ilDeleteImages(1, &image);
        return DecodeFailure::Conversion;
    }
    picture.width = ilGetInteger(IL_IMAGE_WIDTH);
    picture.height = ilGetInteger(IL_IMAGE_HEIGHT);
    // After the conversion DevIL reports IL_RGBA, which has the value of GL_RGBA.
    picture.format = unsigned(ilGetInteger(IL_IMAGE_FORMAT));

    // Rows go in reverse: the picture's last row becomes texture row 0 (t = 0),
    // so the picture shows upright with t growing upwards.
    const std::size_t rowBytes = std::size_t(picture.width) * 4;
    picture.pixels.resize(rowBytes * std::size_t(picture.height));
    const unsigned char* decoded = ilGetData();
    for (int row = 0; row < picture.height; ++row)
        std::memcpy(picture.pixels.data() + std::size_t(row) * rowBytes,
                    decoded + std::size_t(picture.height - 1 - row) * rowBytes, rowBytes);
    ilDeleteImages(1, &image);
    return DecodeFailure::None;
}

unsigned int TextureStore::upload(unsigned int texture, const DecodedPicture& picture) {
    clearGlErrors();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Set before the upload, so the GL builds the whole mipmap chain from level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GLenum(picture.format),
                 GL_UNSIGNED_BYTE, picture.pixels.data());
    // The first error the GL raised since the flags were cleared; the rest are dropped.
    const GLenum error = glGetError();
    clearGlErrors();
    return error;
}

TextureStore::TextureStore() {
    if (ilGetInteger(IL_VERSION_NUM) < kOldestDevilVersion) {
        showMessageBox("Initialization of DevIL failed!");
        return;
    }
    ilInit();
}

bool TextureStore::loadTexture(const char* path, const char* name) {
    DecodedPicture picture;
    const DecodeFailure failure = decodePicture(path, maxSide(), picture);
    return addDecoded(failure, picture, path, name);
}

bool TextureStore::addDecoded(DecodeFailure failure, const DecodedPicture& picture, const char* path,
                              const char* name) {
    switch (failure) {
    case DecodeFailure::None:
        break;
    case DecodeFailure::Load:
        std::fprintf(stderr, "%s\n", loadFailureText(name, loadFailureReason(picture)).c_str());
        showLoadMessage("DevIL failed to load: ", name);
        return false;
    case DecodeFailure::Conversion:
        showLoadMessage("Conversion to RGBA failed on image: ", name);
        return false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const GLenum refused = upload(texture, picture);
    if (refused != GL_NO_ERROR) {
        // A texture the GL would not take is not kept: it would draw black.
        glDeleteTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        std::fprintf(stderr, "%s\n", loadFailureText(name, uploadRefusalReason(refused)).c_str());
        showLoadMessage("DevIL failed to load: ", name);
        return false;
    }
    loaded.push_back(TextureEntry{name, texture, path});
    return true;
}

bool TextureStore::hasEntry(const std::string& name, const char* path) const {
    return std::any_of(loaded.begin(), loaded.end(),
                       [&](const TextureEntry& entry) { return entry.name == name && entry.path == path; });
}

bool TextureStore::reloadTexture(const char* path, const std::string& name, std::string& error) {
    error.clear();
    if (!hasEntry(name, path)) {
        error = "No texture is named " + name + " from " + path;
        return false;
    }
    DecodedPicture picture;
    const DecodeFailure failure = decodePicture(path, maxSide(), picture);
    return reloadDecoded(failure, picture, path, name, error);
}

bool TextureStore::reloadDecoded(DecodeFailure failure, const DecodedPicture& picture, const char* path,
                                 const std::string& name, std::string& error) {
    error.clear();
    if (!hasEntry(name, path)) {
        error = "No texture is named " + name + " from " + path;
        return false;
    }
    switch (failure) {
    case DecodeFailure::None:
        break;
    case DecodeFailure::Load:
        error = loadFailureText(name, loadFailureReason(picture));
        return false;
    case DecodeFailure::Conversion:
        error = "Conversion to RGBA failed on image: " + name;
        return false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The GL may lose a texture's old picture when it fails to take a new one
    // (out of memory), so the picture goes into a texture of its own first and
    // the entries' textures are touched only once the GL has taken it. Each of
    // them then gives its old picture's memory back before taking the new one.
    GLuint trial = 0;
    glGenTextures(1, &trial);
    GLenum refused = upload(trial, picture);
    glDeleteTextures(1, &trial);
    // The pictures go into the textures the entries already have, so whoever
    // holds a texture name sees the new picture; the binding is put back.
    for (const TextureEntry& entry : loaded) {
        if (refused != GL_NO_ERROR) break;
        if (entry.name == name && entry.path == path) refused = upload(entry.texture, picture);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    if (refused != GL_NO_ERROR) {
        error = loadFailureText(name, uploadRefusalReason(refused));
        return false;
    }
    return true;
}

std::vector<std::string> TextureStore::pathsNamed(const std::string& name) const {
    std::vector<std::string> paths;
    for (const TextureEntry& entry : loaded)
        if (entry.name == name && std::find(paths.begin(), paths.end(), entry.path) == paths.end())
            paths.push_back(entry.path);
    return paths;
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
