#pragma once

#include <string>
#include <vector>

// One loaded picture: the key it was stored under and its GL texture.
struct TextureEntry {
    std::string name;  // bare file name with extension, compared byte for byte
    unsigned int texture = 0;  // GL texture name
};

// GL textures made from JPEG and PNG files, found again by file name. Decoding
// goes through DevIL; every picture becomes an 8-bit RGBA, mipmapped,
// repeating 2D texture whose first row is the picture's bottom row.
//
// A store only grows. Names need not be unique: the same name loaded twice
// gives two entries, getTextureId() finds the first and bind() leaves the last
// bound. GL textures are never deleted; they end with the context.
// Main thread only, with the GL context current for the loads and binds.
class TextureStore {
public:
    // Checks the DevIL version (too old: message "Initialization of DevIL
    // failed!", DevIL left uninitialised) and initialises DevIL. Needs no GL.
    TextureStore();

    // Decodes `path` and stores the texture under `name`. Only a complete PNG
    // or JPEG file no larger than the GL's maximum texture size reaches the
    // decoder (see picture_guard.h); any other file fails. On failure shows
    // "DevIL failed to load: <name>" or "Conversion to RGBA failed on image:
    // <name>", leaves the store unchanged and returns false. On success the new
    // texture stays bound to GL_TEXTURE_2D on the active unit.
    bool loadTexture(const char* path, const char* name);

    // Loads every .jpg file directly inside `directory`, then every .png file,
    // each in name order (extensions compared without regard to case). The
    // directory ends with a separator; each path is directory + file name and
    // each key the file name. A file that fails shows its message and the scan
    // goes on.
    void loadDirectory(const char* directory);

    // Binds to GL_TEXTURE_2D the texture of the last entry named `name`;
    // with no such entry the binding stays as it was.
    void bind(const std::string& name) const;

    // The texture of the first entry named `name`, 0 (the GL default texture)
    // when there is none.
    unsigned int getTextureId(const std::string& name) const;

    // Every entry, in load order.
    const std::vector<TextureEntry>& entries() const { return loaded; }

private:
    // The GL's largest texture side, asked once a context answers; pictures
    // above it are refused before decoding.
    int maxSide();

    std::vector<TextureEntry> loaded;
    int maxTextureSide = 0;
};
