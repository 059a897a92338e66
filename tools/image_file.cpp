/*
 * Turns an in-memory Image into PNG or JPEG files, and turns cairo surface memory into an Image.
 * Both writers read rows from the top, each row width × 4 bytes into rgba, which is the layout
 * Image::at uses. The PNG keeps alpha, while the JPEG keeps only red, green and blue. Pixels from
 * cairo need imageFromCairo first, since cairo stores them as premultiplied words.
 */
#include "image_file.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>

bool writePng(const std::string& path, const Image& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by a longjmp back to this setjmp, so this one branch handles both a
    // failed allocation and any later libpng error.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        std::fprintf(stderr, "libpng failed on %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rgba.data() + std::size_t(y) * std::size_t(image.width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool writeJpeg(const std::string& path, const Image& image, int quality) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    jpeg_compress_struct jpeg;
    jpeg_error_mgr errors;
    // With the standard error manager, a libjpeg failure ends the process through its default
    // error exit rather than returning false here.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = JDIMENSION(image.width);
    jpeg.image_height = JDIMENSION(image.height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before it.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg.optimize_coding = TRUE;
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<JSAMPLE> row(std::size_t(image.width) * 3);
    while (jpeg.next_scanline < jpeg.image_height) {
        const std::uint8_t* source = image.rgba.data() + std::size_t(jpeg.next_scanline) * std::size_t(image.width) * 4;
        // Copies the first three bytes of each RGBA pixel into the row and drops alpha.
        for (int x = 0; x < image.width; ++x)
            std::memcpy(&row[std::size_t(x) * 3], source + std::size_t(x) * 4, 3);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return std::fclose(file) == 0;
}

Image imageFromCairo(const unsigned char* data, int width, int height, int stride) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        // Each pixel is one native-endian 32-bit word, so the shifts find alpha, red, green and
        // blue whatever the byte order.
        const std::uint32_t* words = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = words[x];
            // Example: a = 128 with premultiplied r = 64 gives (64 × 255 + 64) / 128 = 128, and a
            // channel equal to an alpha of 200 gives (51000 + 100) / 200 = 255.
            unsigned a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
            std::uint8_t* out = image.at(x, y);
            // Zero alpha carries no colour and would divide by zero below, so the pixel becomes
            // all zeros.
            if (a == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            // Undo the premultiplication, rounding to nearest.
            out[0] = std::uint8_t((r * 255 + a / 2) / a);
            out[1] = std::uint8_t((g * 255 + a / 2) / a);
            out[2] = std::uint8_t((b * 255 + a / 2) / a);
            out[3] = std::uint8_t(a);
        }
    }
    return image;
}
