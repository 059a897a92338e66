#pragma once

// Writing the production's pictures: 8-bit RGBA PNG files (straight alpha) and
// RGB JPEG files. Both writers are deterministic: the same pixels give the same
// bytes (no time stamps, fixed compression settings).

#include <cstdint>
#include <string>
#include <vector>

// Pixels in rows from the top, 4 bytes each (red, green, blue, alpha).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * std::size_t(h) * 4, 0) {}
    std::uint8_t* at(int x, int y) { return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; }
};

// False (with a message on standard error) when the file cannot be written.
bool writePng(const std::string& path, const Image& image);
// Alpha is dropped; quality 0-100.
bool writeJpeg(const std::string& path, const Image& image, int quality);

// A cairo ARGB32 surface's pixels (premultiplied, native-endian words, rows
// `stride` bytes apart) as straight RGBA.
Image imageFromCairo(const unsigned char* data, int width, int height, int stride);
