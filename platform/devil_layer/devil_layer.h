#pragma once

// Decodes PNG and JPEG pictures held in memory exactly as DevIL 1.7.8 does on
// Linux (libpng and libjpeg set up the way its loaders set them up), and
// converts them to 8-bit RGBA exactly as its ilConvertImage(IL_RGBA,
// IL_UNSIGNED_BYTE) does; encodes RGBA frames as PNG. Where DevIL is not
// available (the Windows build) the DevIL calls of the player answer from
// here (IL/il.h and il_shim.cpp beside this file).
//
// Portable C++17 on libpng and libjpeg(-turbo) only. Nothing here throws, and
// neither library is allowed to print or to end the program: their errors
// come back as false and a message.

#include <cstddef>
#include <string>
#include <vector>

namespace devil_layer {

enum class FileType { Png, Jpeg };

// The pixel layouts a decoded picture can have, as DevIL names them after
// loading: colour indices into a palette (PNG colour type 3), grey, grey with
// alpha, RGB, RGBA.
enum class Format { ColourIndex, Luminance, LuminanceAlpha, Rgb, Rgba };

// A palette's entries: 3 bytes (RGB) or 4 bytes (RGBA, when the PNG has a
// tRNS chunk: each entry's alpha comes from it, 255 past its end).
enum class PaletteType { None, Rgb24, Rgba32 };

// Which row of the picture comes first in memory.
enum class RowOrder { TopFirst, BottomFirst };

// A picture as DevIL holds it right after ilLoadL.
struct Image {
    int width = 0;
    int height = 0;
    Format format = Format::Rgba;
    // 1, or 2 for 16-bit samples, which are held in the machine's byte order
    // (IL_UNSIGNED_SHORT), as DevIL holds them.
    int bytesPerChannel = 1;
    // Samples per pixel: 1 for colour indices and grey, 2, 3 or 4.
    int channels = 4;
    // Rows of width * channels * bytesPerChannel bytes, unpadded, top row
    // first (DevIL reports IL_ORIGIN_UPPER_LEFT for both decoders).
    std::vector<unsigned char> data;
    PaletteType paletteType = PaletteType::None;
    std::vector<unsigned char> palette;  // 3 or 4 bytes per entry

    int bytesPerPixel() const { return channels * bytesPerChannel; }
    // Entries in the palette (IL_PALETTE_NUM_COLS); 0 without one.
    unsigned paletteEntries() const;
};

// Decodes `size` bytes as `type`. False (with `error` saying why, when given)
// for whatever DevIL refuses: a PNG without the signature, an error of libpng
// or libjpeg before the last row is decoded, a JPEG of other than 1, 3 or 4
// components. The image is left empty then.
bool decode(FileType type, const unsigned char* bytes, std::size_t size, Image& image, std::string* error = nullptr);

// The picture as 8-bit RGBA, rows in the image's order, as
// ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) leaves it: grey goes to all three
// colours; alpha is 255 where the picture has none; 16-bit samples keep their
// high byte; colour indices are looked up in the palette. False when an index
// is past the palette's end (DevIL would read past its palette) or the image
// has no data.
bool convertToRgba8(const Image& image, std::vector<unsigned char>& rgba);

// decode, then convertToRgba8: the bytes the texture store receives from
// DevIL, top row first.
bool decodeToRgba8(FileType type, const unsigned char* bytes, std::size_t size, int& width, int& height,
                   std::vector<unsigned char>& rgba, std::string* error = nullptr);

// Encodes `width` x `height` RGBA pixels (4 bytes each, rows unpadded, in
// `order`) as an 8-bit RGBA PNG whose first row is the picture's top row, and
// puts the file's bytes in `png`. False with `error` when the size is not
// positive or libpng fails.
bool encodePng(const unsigned char* rgba, int width, int height, RowOrder order, std::vector<unsigned char>& png,
               std::string* error = nullptr);

}  // namespace devil_layer
