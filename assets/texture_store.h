#pragma once

#include <string>
#include <vector>

#include "assets/bulk_allocator.h"
#include "assets/picture_guard.h"

// A picture decoded and ready for the GL: RGBA bytes, bottom row first.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    unsigned format = 0;  // GL_RGBA, as DevIL reports it after the conversion
    // width * height * 4 bytes. Not cleared when made (decoding writes every
    // byte; clearing 8 MB pictures was a third of the time), mapped from the
    // system and given back to it when freed, so pictures decoded on worker
    // threads leave no memory behind in those threads' heaps.
    BulkArray<unsigned char> pixels;
    PictureCheck check = PictureCheck::Unreadable;  // the guard's verdict on the file
};

// How decoding a picture ended. Load: the guard or the decoder refused the
// file; Conversion: its colours could not be made RGBA.
enum class DecodeFailure { None, Load, Conversion };

// One loaded picture: the key it was stored under, its GL texture and the
// file it was read from.
struct TextureEntry {
    std::string name;  // bare file name with extension, compared byte for byte
    unsigned int texture = 0;  // GL texture name
    std::string path;  // as given to the load, so that a reload reads the same file
};

// GL textures made from JPEG and PNG files, found again by file name. Decoding
// goes through DevIL; every picture becomes an 8-bit RGBA, mipmapped,
// repeating 2D texture whose first row is the picture's bottom row.
//
// A store only grows. Names need not be unique: the same name loaded twice
// gives two entries, getTextureId() finds the first and bind() leaves the last
// bound. The GL textures of entries are never deleted; they end with the
// context (only a texture whose upload the GL refused is deleted at once). A
// reload puts a new picture into the textures an entry already has.
// Main thread only, with the GL context current for the loads and binds;
// decodePicture alone may run on any thread.
class TextureStore {
public:
    // Checks the DevIL version (too old: message "Initialization of DevIL
    // failed!", DevIL left uninitialised) and initialises DevIL. Needs no GL.
    TextureStore();

    // Decodes `path` and stores the texture under `name`. Only a complete PNG
    // or JPEG file no larger than the GL's maximum texture size reaches the
    // decoder (see picture_guard.h); any other file fails, and so does a
    // picture whose upload the GL refuses (out of memory, say). On failure
    // shows "DevIL failed to load: <name>" or "Conversion to RGBA failed on
    // image: <name>", writes "DevIL failed to load: <name> (<reason>)" to
    // standard error when it has a reason, leaves the store and the binding
    // unchanged and returns false. On success the new texture stays bound to
    // GL_TEXTURE_2D on the active unit.
    bool loadTexture(const char* path, const char* name);

    // loadTexture in two steps, so that decoding can happen elsewhere first.
    //
    // Reads `path` once, lets it through the picture guard (see
    // picture_guard.h; `maxSide` is the GL's largest texture side, maxSide()),
    // decodes it with DevIL and converts it to RGBA. Needs no GL and may run
    // on any thread: the DevIL calls of every thread take turns under one lock.
    static DecodeFailure decodePicture(const char* path, int maxSide, DecodedPicture& picture);
    // What loadTexture does with a decoding's outcome: on failure shows its
    // message ("DevIL failed to load: <name>" or "Conversion to RGBA failed on
    // image: <name>") and returns false; otherwise makes the texture (left
    // bound) and stores it under `name`, read from `path`. When the GL refuses
    // the upload, deletes the texture, puts the binding back and fails as a
    // file the decoder refused. Main thread, GL context current.
    bool addDecoded(DecodeFailure failure, const DecodedPicture& picture, const char* path, const char* name);

    // The GL's largest texture side, asked once a context answers (the fallback
    // 2048 until then); pictures above it are refused before decoding.
    int maxSide();

    // Live reload (the studio's): decodes `path` through the same guard and
    // decoder as loadTexture and, when that succeeds, puts the picture into the
    // texture of every entry named `name` that was read from `path`, in place
    // (same texture names, new level 0 and mipmaps), so whoever holds those
    // names draws the new picture; entries of that name read from other files
    // are left alone.
    // Shows no message. False, with every texture as it was and `error` saying
    // why ("DevIL failed to load: <name> (<reason>)", the reason being the
    // guard's (pictureCheckReason), the decoder's or the GL's refusal of the
    // upload; "Conversion to RGBA failed on image: <name>"; "No texture is
    // named <name> from <path>" when no entry of that name was read from that
    // file, which is then not read). The texture bound to GL_TEXTURE_2D on the
    // active unit stays bound.
    bool reloadTexture(const char* path, const std::string& name, std::string& error);
    // reloadTexture's second step, after decodePicture: what it does with the
    // decoding's outcome. The new picture goes into a texture of its own first,
    // and into the entries' textures only once the GL has taken it, so that a
    // refusal (out of memory) leaves their old pictures alone.
    bool reloadDecoded(DecodeFailure failure, const DecodedPicture& picture, const char* path,
                       const std::string& name, std::string& error);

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

    // The files the entries named `name` were read from, each once, in load order.
    std::vector<std::string> pathsNamed(const std::string& name) const;

    // Every entry, in load order.
    const std::vector<TextureEntry>& entries() const { return loaded; }

private:
    // Binds `texture` to GL_TEXTURE_2D on the active unit, gives it the
    // store's parameters (repeat, linear, generated mipmaps) and the picture.
    // The GL's error flags are cleared first, so the result is the error the
    // upload itself raised: GL_NO_ERROR when the GL took the picture.
    static unsigned int upload(unsigned int texture, const DecodedPicture& picture);

    // Whether an entry named `name` was read from `path`.
    bool hasEntry(const std::string& name, const char* path) const;

    std::vector<TextureEntry> loaded;
    int maxTextureSide = 0;
};
