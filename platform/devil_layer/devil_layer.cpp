#include "devil_layer.h"

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

// Both libraries report errors by jumping (longjmp) back to the last setjmp.
// The jump skips C++ destructors, so every function below that calls setjmp
// holds only plain values and pointers: the vectors and the library handles'
// clean-up live in its callers, which never jump. Each such function is one
// step of the work (read the header, read the rows, ...) with its own setjmp,
// so a jump always lands in a frame that is still running.

namespace devil_layer {

namespace {

constexpr std::size_t kMessageSize = 200;

void copyMessage(char* to, const char* message) {
    std::snprintf(to, kMessageSize, "%s", message ? message : "unknown error");
}

void setError(std::string* error, const char* what) {
    if (error) *error = what;
}

bool littleEndianHost() {
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// ---- PNG ----

// libpng's view of the caller: the bytes it reads, or the buffer it writes,
// and the room for its error message.
struct PngChannel {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    std::vector<unsigned char>* out = nullptr;
    char message[kMessageSize] = {};
};

void pngError(png_structp png, png_const_charp message) {
    copyMessage(static_cast<PngChannel*>(png_get_error_ptr(png))->message, message);
    png_longjmp(png, 1);
}

// libpng's warnings (a damaged ancillary chunk, a chunk out of place...)
// change nothing it decodes; DevIL drops them too.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep to, png_size_t length) {
    PngChannel* channel = static_cast<PngChannel*>(png_get_io_ptr(png));
    if (length > channel->size - channel->position) png_error(png, "the file ends too early");
    std::memcpy(to, channel->bytes + channel->position, length);
    channel->position += length;
}

void pngWrite(png_structp png, png_bytep from, png_size_t length) {
    PngChannel* channel = static_cast<PngChannel*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        channel->out->insert(channel->out->end(), from, from + length);
    } catch (...) {
        stored = false;
    }
    // Jumps only once the exception is over.
    if (!stored) png_error(png, "out of memory");
}

void pngFlush(png_structp) {}

// A PNG's layout after DevIL's transformations, and its palette.
struct PngLayout {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int channels;
    png_size_t rowBytes;
    int paletteEntries;
    png_color palette[PNG_MAX_PALETTE_LENGTH];
    bool hasAlphaTable;
    int alphaEntries;
    png_byte alpha[PNG_MAX_PALETTE_LENGTH];
};

// Reads the chunks before the image data and sets libpng up as DevIL's loader
// does: grey below 8 bits widened to 8; tRNS made an alpha channel unless the
// picture has a palette (DevIL keeps the palette and gives it alpha); indices
// below 8 bits one byte each; 16-bit samples in the machine's byte order.
// No C++ objects: see the top.
bool readPngLayout(png_structp png, png_infop info, PngLayout* layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) && !png_get_valid(png, info, PNG_INFO_PLTE))
        png_set_tRNS_to_alpha(png);
    if (bitDepth < 8) png_set_packing(png);
    // No gamma correction: Debian's DevIL 1.7.8, the one the player runs with,
    // calls neither png_get_gAMA nor png_set_gamma, so its pictures keep the
    // samples as the file stores them, whatever gAMA, sRGB or cHRM say.
    if (bitDepth == 16 && littleEndianHost()) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    layout->width = width;
    layout->height = height;
    layout->bitDepth = bitDepth < 8 ? 8 : bitDepth;
    layout->colourType = png_get_color_type(png, info);
    layout->channels = png_get_channels(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    layout->paletteEntries = 0;
    layout->hasAlphaTable = false;
    layout->alphaEntries = 0;
    if (layout->colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &palette, &entries) && palette && entries > 0) {
            if (entries > PNG_MAX_PALETTE_LENGTH) entries = PNG_MAX_PALETTE_LENGTH;
            std::memcpy(layout->palette, palette, std::size_t(entries) * sizeof(png_color));
            layout->paletteEntries = entries;
        }
        png_bytep alpha = nullptr;
        int alphaEntries = 0;
        if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &alpha, &alphaEntries, nullptr)) {
            layout->hasAlphaTable = true;
            if (alpha && alphaEntries > 0) {
                if (alphaEntries > PNG_MAX_PALETTE_LENGTH) alphaEntries = PNG_MAX_PALETTE_LENGTH;
                std::memcpy(layout->alpha, alpha, std::size_t(alphaEntries));
                layout->alphaEntries = alphaEntries;
            }
        }
    }
    return true;
}

// Decodes every row (all passes of an interlaced picture). DevIL stops here:
// it never reads the chunks after the image data, so their faults go unseen.
bool readPngRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// The read structures, destroyed however the decoding ends.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool formatOfPng(const PngLayout& layout, Format& format) {
    switch (layout.colourType) {
    case PNG_COLOR_TYPE_PALETTE: format = Format::ColourIndex; return layout.channels == 1;
    case PNG_COLOR_TYPE_GRAY: format = Format::Luminance; return layout.channels == 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: format = Format::LuminanceAlpha; return layout.channels == 2;
    case PNG_COLOR_TYPE_RGB: format = Format::Rgb; return layout.channels == 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: format = Format::Rgba; return layout.channels == 4;
    default: return false;
    }
}

bool decodePng(const unsigned char* bytes, std::size_t size, Image& image, std::string* error) {
    // DevIL checks the signature itself before it starts libpng.
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        setError(error, "not a PNG: the signature is wrong");
        return false;
    }
    PngChannel channel;
    channel.bytes = bytes;
    channel.size = size;
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &channel, pngError, pngWarning);
    if (!reader.png || !(reader.info = png_create_info_struct(reader.png))) {
        setError(error, "libpng could not start");
        return false;
    }
    png_set_read_fn(reader.png, &channel, pngRead);

    PngLayout layout;
    Format format = Format::Rgba;
    if (!readPngLayout(reader.png, reader.info, &layout)) {
        setError(error, channel.message);
        return false;
    }
    const std::size_t bytesPerChannel = layout.bitDepth == 16 ? 2 : 1;
    const std::size_t rowBytes = std::size_t(layout.width) * std::size_t(layout.channels) * bytesPerChannel;
    if (!formatOfPng(layout, format) || layout.rowBytes != rowBytes || layout.width > INT_MAX ||
        layout.height > INT_MAX) {
        setError(error, "libpng gave an unexpected layout");
        return false;
    }
    std::vector<png_bytep> rows;
    try {
        image.data.assign(rowBytes * layout.height, 0);
        rows.resize(layout.height);
        if (format == Format::ColourIndex)
            image.palette.resize(std::size_t(layout.paletteEntries) * (layout.hasAlphaTable ? 4 : 3));
    } catch (const std::bad_alloc&) {
        setError(error, "out of memory");
        return false;
    }
    for (png_uint_32 row = 0; row < layout.height; ++row) rows[row] = image.data.data() + row * rowBytes;
    if (!readPngRows(reader.png, rows.data())) {
        setError(error, channel.message);
        return false;
    }

    image.width = int(layout.width);
    image.height = int(layout.height);
    image.format = format;
    image.bytesPerChannel = int(bytesPerChannel);
    image.channels = layout.channels;
    if (format == Format::ColourIndex) {
        const int entrySize = layout.hasAlphaTable ? 4 : 3;
        image.paletteType = layout.hasAlphaTable ? PaletteType::Rgba32 : PaletteType::Rgb24;
        for (int i = 0; i < layout.paletteEntries; ++i) {
            unsigned char* entry = image.palette.data() + std::size_t(i) * std::size_t(entrySize);
            entry[0] = layout.palette[i].red;
            entry[1] = layout.palette[i].green;
            entry[2] = layout.palette[i].blue;
            if (layout.hasAlphaTable) entry[3] = i < layout.alphaEntries ? layout.alpha[i] : 255;
        }
    }
    return true;
}

// ---- JPEG ----

// libjpeg's error manager, first so that the pointer libjpeg hands back to
// the handlers is also this structure's.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[kMessageSize];
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    copyMessage(errors->message, message);
    std::longjmp(errors->jump, 1);
}

// libjpeg's warnings (corrupt data it decodes past) are dropped, as DevIL
// drops them.
void jpegQuiet(j_common_ptr) {}

// Starts libjpeg on the bytes with its default decoding settings, which are
// DevIL's: the accurate integer DCT, fancy upsampling, block smoothing, and
// the colour space libjpeg picks (RGB for YCbCr and for RGB pictures, grey for
// grey). A file that ends early gets an end marker added (DevIL's source
// would wait for more bytes; the picture guard lets no such file through).
// No C++ objects: see the top.
bool startJpeg(jpeg_decompress_struct* jpeg, JpegErrors* errors, const unsigned char* bytes, unsigned long size) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(jpeg);
    jpeg_mem_src(jpeg, bytes, size);
    jpeg_read_header(jpeg, TRUE);
    jpeg_start_decompress(jpeg);
    return true;
}

bool readJpegRows(jpeg_decompress_struct* jpeg, JpegErrors* errors, unsigned char* data, std::size_t rowBytes) {
    if (setjmp(errors->jump)) return false;
    while (jpeg->output_scanline < jpeg->output_height) {
        JSAMPROW row = data + std::size_t(jpeg->output_scanline) * rowBytes;
        if (jpeg_read_scanlines(jpeg, &row, 1) == 0) break;
    }
    return true;
}

// Reads on to the end marker. A fault in the markers after the last scan
// fails the picture, as it fails DevIL's, although every row is decoded.
bool finishJpeg(jpeg_decompress_struct* jpeg, JpegErrors* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_finish_decompress(jpeg);
    return true;
}

struct JpegReader {
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    JpegReader() {
        jpeg.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegErrorExit;
        errors.manager.output_message = jpegQuiet;
    }
    ~JpegReader() { jpeg_destroy_decompress(&jpeg); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
};

bool decodeJpeg(const unsigned char* bytes, std::size_t size, Image& image, std::string* error) {
    if (size > ULONG_MAX) {
        setError(error, "the file is too large");
        return false;
    }
    JpegReader reader;
    if (!startJpeg(&reader.jpeg, &reader.errors, bytes, static_cast<unsigned long>(size))) {
        setError(error, reader.errors.message);
        return false;
    }
    const jpeg_decompress_struct& jpeg = reader.jpeg;
    Format format = Format::Rgb;
    switch (jpeg.output_components) {
    case 1: format = Format::Luminance; break;
    case 3: format = Format::Rgb; break;
    // CMYK and YCCK come out as four channels, which DevIL calls RGBA.
    case 4: format = Format::Rgba; break;
    default: setError(error, "a JPEG of other than 1, 3 or 4 components"); return false;
    }
    if (jpeg.output_width > INT_MAX || jpeg.output_height > INT_MAX) {
        setError(error, "the picture is too large");
        return false;
    }
    const std::size_t rowBytes = std::size_t(jpeg.output_width) * std::size_t(jpeg.output_components);
    try {
        image.data.assign(rowBytes * jpeg.output_height, 0);
    } catch (const std::bad_alloc&) {
        setError(error, "out of memory");
        return false;
    }
    if (!readJpegRows(&reader.jpeg, &reader.errors, image.data.data(), rowBytes) ||
        !finishJpeg(&reader.jpeg, &reader.errors)) {
        setError(error, reader.errors.message);
        return false;
    }
    image.width = int(jpeg.output_width);
    image.height = int(jpeg.output_height);
    image.format = format;
    image.bytesPerChannel = 1;
    image.channels = jpeg.output_components;
    return true;
}

// ---- PNG encoding ----

bool writePngRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

}  // namespace

unsigned Image::paletteEntries() const {
    switch (paletteType) {
    case PaletteType::Rgb24: return unsigned(palette.size() / 3);
    case PaletteType::Rgba32: return unsigned(palette.size() / 4);
    case PaletteType::None: break;
    }
    return 0;
}

bool decode(FileType type, const unsigned char* bytes, std::size_t size, Image& image, std::string* error) {
    image = Image();
    if (!bytes) size = 0;
    const bool decoded =
        type == FileType::Png ? decodePng(bytes, size, image, error) : decodeJpeg(bytes, size, image, error);
    if (!decoded) image = Image();
    return decoded;
}

bool convertToRgba8(const Image& image, std::vector<unsigned char>& rgba) {
    if (image.width <= 0 || image.height <= 0) return false;
    const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
    const int channels = image.format == Format::ColourIndex || image.format == Format::Luminance ? 1
                         : image.format == Format::LuminanceAlpha                                 ? 2
                         : image.format == Format::Rgb                                            ? 3
                                                                                                  : 4;
    if (image.channels != channels || (image.bytesPerChannel != 1 && image.bytesPerChannel != 2) ||
        image.data.size() != pixels * std::size_t(image.bytesPerPixel()))
        return false;
    if (image.format == Format::ColourIndex && image.bytesPerChannel != 1) return false;
    try {
        rgba.resize(pixels * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // DevIL narrows a 16-bit sample to its high byte (no rounding).
    const unsigned char* data = image.data.data();
    auto sample = [&](std::size_t index) -> unsigned char {
        if (image.bytesPerChannel == 1) return data[index];
        std::uint16_t wide = 0;
        std::memcpy(&wide, data + 2 * index, 2);
        return static_cast<unsigned char>(wide >> 8);
    };
    unsigned char* out = rgba.data();
    switch (image.format) {
    case Format::ColourIndex: {
        const unsigned entries = image.paletteEntries();
        const std::size_t entrySize = image.paletteType == PaletteType::Rgba32 ? 4 : 3;
        for (std::size_t i = 0; i < pixels; ++i, out += 4) {
            if (data[i] >= entries) return false;
            const unsigned char* entry = image.palette.data() + data[i] * entrySize;
            out[0] = entry[0];
            out[1] = entry[1];
            out[2] = entry[2];
            out[3] = entrySize == 4 ? entry[3] : 255;
        }
        break;
    }
    case Format::Luminance:
        for (std::size_t i = 0; i < pixels; ++i, out += 4) {
            out[0] = out[1] = out[2] = sample(i);
            out[3] = 255;
        }
        break;
    case Format::LuminanceAlpha:
        for (std::size_t i = 0; i < pixels; ++i, out += 4) {
            out[0] = out[1] = out[2] = sample(2 * i);
            out[3] = sample(2 * i + 1);
        }
        break;
    case Format::Rgb:
        for (std::size_t i = 0; i < pixels; ++i, out += 4) {
            out[0] = sample(3 * i);
            out[1] = sample(3 * i + 1);
            out[2] = sample(3 * i + 2);
            out[3] = 255;
        }
        break;
    case Format::Rgba:
        for (std::size_t i = 0; i < pixels * 4; ++i) out[i] = sample(i);
        break;
    }
    return true;
}

bool decodeToRgba8(FileType type, const unsigned char* bytes, std::size_t size, int& width, int& height,
                   std::vector<unsigned char>& rgba, std::string* error) {
    Image image;
    width = height = 0;
    rgba.clear();
    if (!decode(type, bytes, size, image, error)) return false;
    if (!convertToRgba8(image, rgba)) {
        setError(error, "a colour index is past the palette's end");
        rgba.clear();
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

bool encodePng(const unsigned char* rgba, int width, int height, RowOrder order, std::vector<unsigned char>& png,
               std::string* error) {
    png.clear();
    if (!rgba || width <= 0 || height <= 0) {
        setError(error, "the picture has no pixels");
        return false;
    }
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<png_bytep> rows;
    try {
        rows.resize(std::size_t(height));
    } catch (const std::bad_alloc&) {
        setError(error, "out of memory");
        return false;
    }
    // libpng takes the rows top first.
    for (int row = 0; row < height; ++row) {
        const int from = order == RowOrder::BottomFirst ? height - 1 - row : row;
        rows[std::size_t(row)] = const_cast<png_bytep>(rgba + std::size_t(from) * rowBytes);
    }
    PngChannel channel;
    channel.out = &png;
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &channel, pngError, pngWarning);
    if (!writer.png || !(writer.info = png_create_info_struct(writer.png))) {
        setError(error, "libpng could not start");
        return false;
    }
    png_set_write_fn(writer.png, &channel, pngWrite, pngFlush);
    if (!writePngRows(writer.png, writer.info, png_uint_32(width), png_uint_32(height), rows.data())) {
        setError(error, channel.message);
        png.clear();
        return false;
    }
    return true;
}

}  // namespace devil_layer
