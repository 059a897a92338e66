#include "assets/texture_store.h"

#include <algorithm>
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

// Why the guard kept a file from the decoder, in a reload's error text.
const char* describe(PictureCheck check) {
    switch (check) {
    case PictureCheck::Safe: return "the decoder refused it";
    case PictureCheck::Unreadable: return "the file cannot be read";
    case PictureCheck::UnknownFormat: return "neither a PNG nor a JPEG";
    case PictureCheck::Truncated: return "the file ends too early";
    case PictureCheck::Malformed: return "the file is damaged";
    case PictureCheck::BadSize: return "the picture's size is out of range";
    }
    return "unknown reason";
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

void TextureStore::upload(unsigned int texture, const DecodedPicture& picture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Set before the upload, so the GL builds the whole mipmap chain from level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GLenum(picture.format),
                 GL_UNSIGNED_BYTE, picture.pixels.data());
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
        showLoadMessage("DevIL failed to load: ", name);
        return false;
    case DecodeFailure::Conversion:
        showLoadMessage("Conversion to RGBA failed on image: ", name);
        return false;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    upload(texture, picture);
    loaded.push_back(TextureEntry{name, texture, path});
    return true;
}

bool TextureStore::reloadTexture(const char* path, const std::string& name, std::string& error) {
    error.clear();
    const auto fromPath = [&](const TextureEntry& entry) { return entry.name == name && entry.path == path; };
    if (std::none_of(loaded.begin(), loaded.end(), fromPath)) {
        error = "No texture is named " + name + " from " + path;
        return false;
    }
    DecodedPicture picture;
    switch (decodePicture(path, maxSide(), picture)) {
    case DecodeFailure::None:
        break;
    case DecodeFailure::Load:
        error = "DevIL failed to load: " + name + " (" + describe(picture.check) + ")";
        return false;
    case DecodeFailure::Conversion:
        error = "Conversion to RGBA failed on image: " + name;
        return false;
    }
    // The pictures go into the textures the entries already have, so whoever
    // holds a texture name sees the new picture; the binding is put back.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    for (const TextureEntry& entry : loaded)
        if (fromPath(entry)) upload(entry.texture, picture);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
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
