#pragma once

#include <cstddef>

// The decoder (DevIL 1.7.8) cannot be trusted with a broken file: a truncated
// PNG or JPEG makes it wait for bytes forever, and a header announcing a huge
// size overflows its 32-bit size arithmetic. The guard reads the file's own
// structure first and says whether handing it to the decoder is safe.

enum class PictureCheck {
    Safe,           // a complete PNG or JPEG of a size the decoder and the GL can take
    Unreadable,     // the file cannot be opened or read
    UnknownFormat,  // neither a PNG nor a JPEG signature
    Truncated,      // the structure ends before its last chunk or marker (IEND, EOI)
    Malformed,      // a length, a field or a marker that breaks the format
    BadSize,        // width or height not positive, above maxSide, or too many bytes
};

// Checks a whole file held in memory. `maxSide` is the largest width or height
// allowed (the GL's maximum texture size).
PictureCheck checkPictureBytes(const unsigned char* data, std::size_t size, int maxSide);

// Reads the file at `path` and checks it as above.
PictureCheck checkPictureFile(const char* path, int maxSide);
