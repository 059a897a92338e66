#pragma once

// Pictures for texture tests and a minimal PNG writer (8-bit RGBA, one stored
// deflate block), so fixtures do not depend on the decoder under test.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gltest {

using Rgba = std::array<unsigned char, 4>;

// A picture as rows from top to bottom, as a PNG file stores them.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;  // row-major, top row first
    Rgba at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// Every pixel different, so any mix-up of rows or columns shows.
inline Picture gradient(int width, int height) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(Rgba{(unsigned char)(40 * x + 1), (unsigned char)(30 * y + 2),
                                    (unsigned char)(7 * (x + y) + 3), (unsigned char)(255 - 10 * y)});
    return p;
}

inline Picture solid(int width, int height, Rgba colour) {
    return Picture{width, height, std::vector<Rgba>(std::size_t(width * height), colour)};
}

// Chunk checksum (CRC-32 as PNG defines it).
inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

inline void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, std::uint32_t(data.size()));
    const std::string typed = std::string(type) + data;
    out += typed;
    putBigEndian(out, crc32(typed));
}

// A zlib stream holding `raw` in one stored (uncompressed) block, at most
// 65535 bytes.
inline std::string storedZlib(const std::string& raw) {
    std::string zlib = "\x78\x01";
    zlib.push_back('\x01');  // final block, stored
    const std::uint16_t len = std::uint16_t(raw.size());
    zlib.push_back(char(len & 0xFF));
    zlib.push_back(char(len >> 8));
    zlib.push_back(char(~len & 0xFF));
    zlib.push_back(char((~len >> 8) & 0xFF));
    zlib += raw;
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(zlib, (b << 16) | a);
    return zlib;
}

// The file's bytes. One stored block holds at most 65535 bytes, enough for
// pictures of up to about 16000 pixels.
inline std::string encodePng(const Picture& p) {
    std::string raw;
    for (int y = 0; y < p.height; ++y) {
        raw.push_back('\0');  // filter: none
        for (int x = 0; x < p.width; ++x)
            for (unsigned char c : p.at(x, y)) raw.push_back(char(c));
    }
    const std::string zlib = storedZlib(raw);

    std::string header;
    putBigEndian(header, std::uint32_t(p.width));
    putBigEndian(header, std::uint32_t(p.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    return png;
}

}  // namespace gltest
