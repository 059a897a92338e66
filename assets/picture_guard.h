#pragma once

#include <cstddef>
#include <vector>

// The decoder (DevIL 1.7.8) cannot be trusted with a broken file: a truncated
// PNG or JPEG makes it wait for bytes forever, and a header announcing a huge
// size overflows its 32-bit size arithmetic; a small file whose header
// announces a large picture costs it memory and time out of all proportion to
// the file. The guard reads the file's own structure first and says whether
// handing it to the decoder is safe.

enum class PictureCheck {
    Safe,                // a complete PNG or JPEG of a size the decoder and the GL can take
    Unreadable,          // the file cannot be opened or read
    UnknownFormat,       // neither a PNG nor a JPEG signature
    Truncated,           // the structure ends before its last chunk or marker (IEND, EOI)
    Malformed,           // a length, a field or a marker that breaks the format
    BadSize,             // width or height not positive, above maxSide, or too many bytes
    DataTooShort,        // a PNG's image data or a JPEG's coded data too short for its picture
    TooManyScans,        // a JPEG with more scans of one component than any encoder writes
    UnsupportedColours,  // a JPEG of other than one (grey) or three (YCbCr, RGB) components: CMYK, YCCK
    UnsupportedCoding,   // a JPEG frame other than Huffman-coded baseline, extended sequential or
                         // progressive: arithmetic-coded, lossless, hierarchical
};

// Why the guard gave its verdict, as a short phrase for people ("the file ends
// too early"); for Safe, that the guard found nothing wrong. The one wording
// of each verdict: error lines and logs take it from here.
const char* pictureCheckReason(PictureCheck check);

// Checks a whole file held in memory. `maxSide` is the largest width or height
// allowed (the GL's maximum texture size).
//
// Safe means: PNG: the signature, IHDR first and well formed, every chunk
// whole with a length below 2^31, critical chunks with matching CRCs, at least
// one IDAT, enough image data to inflate to the whole picture, and IEND; JPEG:
// SOI, every marker segment whole, one Huffman-coded baseline, extended or
// progressive frame of one or three components before the first scan, scans
// whose components the decoder finds in the frame (components may share an
// id, as the decoder allows), each scan's entropy-coded data followed by a
// marker, every component's DC coefficients coded with at least one bit per
// block, at least one bit of coded data for every 64 pixels whatever the
// sampling factors, at most 64 scans per component, and EOI. Width and height
// are between 1 and maxSide, and the file, the picture as DevIL holds it after
// decoding and the picture as RGBA bytes each take at most 1 GiB. Bytes after
// IEND or EOI are never read by the decoder and are ignored.
PictureCheck checkPictureBytes(const unsigned char* data, std::size_t size, int maxSide);

// Reads the file at `path` and checks it as above.
PictureCheck checkPictureFile(const char* path, int maxSide);

// As checkPictureFile, and leaves the bytes that were checked in `bytes`, so
// that the caller decodes exactly those (the file may change afterwards).
PictureCheck readPictureFile(const char* path, int maxSide, std::vector<unsigned char>& bytes);

enum class PictureFormat { Png, Jpeg, Unknown };

// The kind of picture the bytes' signature announces.
PictureFormat pictureFormat(const unsigned char* data, std::size_t size);

// True when every colour index is below `paletteEntries`. DevIL keeps a PNG's
// palette indices as they are and looks them up without a bound when it
// converts the picture, so an index past the palette would read past it.
bool paletteIndicesFit(const unsigned char* indices, std::size_t count, unsigned paletteEntries);
