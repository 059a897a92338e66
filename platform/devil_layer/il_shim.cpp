// DevIL's calls (IL/il.h beside this file) answered from devil_layer, for
// builds without DevIL. What each call does follows DevIL 1.7.8 as far as the
// player and the capture can tell: image names, the bound image, the error
// stack, the integers they ask for, and the pictures' bytes.
#include "IL/il.h"

#include <cctype>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "devil_layer.h"

namespace {

using devil_layer::Format;
using devil_layer::Image;
using devil_layer::PaletteType;

struct ShimImage {
    // DevIL's new images are one grey byte.
    Image image = [] {
        Image fresh;
        fresh.width = fresh.height = 1;
        fresh.format = Format::Luminance;
        fresh.channels = 1;
        fresh.data.assign(1, 0);
        return fresh;
    }();
    ILenum origin = IL_ORIGIN_LOWER_LEFT;
};

// DevIL keeps at most this many errors; the oldest go first.
constexpr std::size_t kErrorStackSize = 32;

struct State {
    std::map<ILuint, ShimImage> images{{0, ShimImage()}};  // 0: the default image, always there
    ILuint bound = 0;
    ILuint nextName = 1;
    std::vector<ILenum> errors;
};

State& state() {
    static State shared;
    return shared;
}

void setError(ILenum error) {
    std::vector<ILenum>& errors = state().errors;
    if (errors.size() == kErrorStackSize) errors.erase(errors.begin());
    errors.push_back(error);
}

ShimImage& current() {
    State& s = state();
    return s.images[s.bound];
}

ILenum formatEnum(Format format) {
    switch (format) {
    case Format::ColourIndex: return IL_COLOUR_INDEX;
    case Format::Luminance: return IL_LUMINANCE;
    case Format::LuminanceAlpha: return IL_LUMINANCE_ALPHA;
    case Format::Rgb: return IL_RGB;
    case Format::Rgba: return IL_RGBA;
    }
    return IL_RGBA;
}

bool formatOf(ILenum value, Format& format, int& channels) {
    switch (value) {
    case IL_LUMINANCE: format = Format::Luminance; channels = 1; return true;
    case IL_LUMINANCE_ALPHA: format = Format::LuminanceAlpha; channels = 2; return true;
    case IL_RGB: format = Format::Rgb; channels = 3; return true;
    case IL_RGBA: format = Format::Rgba; channels = 4; return true;
    default: return false;
    }
}

// The extensions DevIL 1.7.8 knows, compared without regard to case, and the
// file type each names.
struct Extension {
    const char* name;
    ILenum type;
};
constexpr Extension kExtensions[] = {
    {"bmp", IL_BMP},    {"dib", IL_BMP},     {"cut", IL_CUT},      {"ico", IL_ICO},    {"cur", IL_ICO},
    {"jpg", IL_JPG},    {"jpe", IL_JPG},     {"jpeg", IL_JPG},     {"jif", IL_JPG},    {"jfif", IL_JPG},
    {"ilbm", IL_ILBM},  {"lbm", IL_ILBM},    {"ham", IL_ILBM},     {"pcd", IL_PCD},    {"pcx", IL_PCX},
    {"pic", IL_PIC},    {"png", IL_PNG},     {"pbm", IL_PNM},      {"pgm", IL_PNM},    {"pnm", IL_PNM},
    {"ppm", IL_PNM},    {"sgi", IL_SGI},     {"bw", IL_SGI},       {"rgb", IL_SGI},    {"rgba", IL_SGI},
    {"tga", IL_TGA},    {"vda", IL_TGA},     {"icb", IL_TGA},      {"vst", IL_TGA},    {"tif", IL_TIF},
    {"tiff", IL_TIF},   {"mdl", IL_MDL},     {"wal", IL_WAL},      {"lif", IL_LIF},    {"mng", IL_MNG},
    {"jng", IL_JNG},    {"gif", IL_GIF},     {"dds", IL_DDS},      {"psd", IL_PSD},    {"pdd", IL_PSD},
    {"psp", IL_PSP},    {"pix", IL_PIX},     {"pxr", IL_PXR},      {"xpm", IL_XPM},    {"hdr", IL_HDR},
    {"icns", IL_ICNS},  {"jp2", IL_JP2},     {"j2k", IL_JP2},      {"j2c", IL_JP2},    {"jpx", IL_JP2},
    {"exr", IL_EXR},    {"wdp", IL_WDP},     {"hdp", IL_WDP},      {"vtf", IL_VTF},    {"wbmp", IL_WBMP},
    {"sun", IL_SUN},    {"ras", IL_SUN},     {"rs", IL_SUN},       {"im1", IL_SUN},    {"im8", IL_SUN},
    {"im24", IL_SUN},   {"im32", IL_SUN},    {"iff", IL_IFF},      {"tpl", IL_TPL},    {"fits", IL_FITS},
    {"fit", IL_FITS},   {"dcm", IL_DICOM},   {"dicom", IL_DICOM},  {"iwi", IL_IWI},    {"blp", IL_BLP},
    {"ftx", IL_FTX},    {"rot", IL_ROT},     {"texture", IL_TEXTURE}, {"dpx", IL_DPX}, {"utx", IL_UTX},
    {"mp3", IL_MP3},
};

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool startsWith(const void* lump, ILuint size, const unsigned char* prefix, std::size_t length) {
    return size >= length && std::memcmp(lump, prefix, length) == 0;
}

}  // namespace

extern "C" {

void ilInit(void) { state(); }

void ilGenImages(ILsizei Num, ILuint* Images) {
    if (!Images) {
        setError(IL_INVALID_PARAM);
        return;
    }
    State& s = state();
    for (ILsizei i = 0; i < Num; ++i) {
        while (s.nextName == 0 || s.images.count(s.nextName)) ++s.nextName;
        Images[i] = s.nextName;
        s.images[s.nextName] = ShimImage();
    }
}

ILuint ilGenImage(void) {
    ILuint name = 0;
    ilGenImages(1, &name);
    return name;
}

// Binding a name that was never generated makes the image, as DevIL does.
void ilBindImage(ILuint Image) {
    State& s = state();
    s.images.emplace(Image, ShimImage());
    s.bound = Image;
}

// Deleting the bound image binds the default one. The default image stays.
void ilDeleteImages(ILsizei Num, const ILuint* Images) {
    if (!Images) {
        setError(IL_INVALID_PARAM);
        return;
    }
    State& s = state();
    for (ILsizei i = 0; i < Num; ++i) {
        if (Images[i] == 0) continue;
        s.images.erase(Images[i]);
        if (s.bound == Images[i]) s.bound = 0;
    }
}

// The type the name's extension (all after the last dot) announces.
ILenum ilTypeFromExt(ILconst_string FileName) {
    if (!FileName) {
        setError(IL_INVALID_PARAM);
        return IL_TYPE_UNKNOWN;
    }
    const char* dot = std::strrchr(FileName, '.');
    if (!dot) return IL_TYPE_UNKNOWN;
    for (const Extension& extension : kExtensions)
        if (sameIgnoringCase(dot + 1, extension.name)) return extension.type;
    return IL_TYPE_UNKNOWN;
}

// Decodes a PNG or JPEG into the bound image. IL_TYPE_UNKNOWN takes the type
// from the bytes' signature. On failure the image is left as it was.
ILboolean ilLoadL(ILenum Type, const void* Lump, ILuint Size) {
    if (!Lump || Size == 0) {
        setError(IL_INVALID_PARAM);
        return IL_FALSE;
    }
    static const unsigned char jpegStart[2] = {0xff, 0xd8};
    if (Type == IL_TYPE_UNKNOWN) {
        if (startsWith(Lump, Size, kPngSignature, sizeof kPngSignature))
            Type = IL_PNG;
        else if (startsWith(Lump, Size, jpegStart, sizeof jpegStart))
            Type = IL_JPG;
        else {
            setError(IL_INVALID_FILE_HEADER);
            return IL_FALSE;
        }
    }
    if (Type != IL_PNG && Type != IL_JPG) {
        setError(Type >= IL_BMP && Type <= IL_MP3 ? IL_FORMAT_NOT_SUPPORTED : IL_INVALID_ENUM);
        return IL_FALSE;
    }
    if (Type == IL_PNG && !startsWith(Lump, Size, kPngSignature, sizeof kPngSignature)) {
        setError(IL_INVALID_VALUE);  // DevIL's answer to a PNG without its signature
        return IL_FALSE;
    }
    Image decoded;
    const devil_layer::FileType fileType = Type == IL_PNG ? devil_layer::FileType::Png : devil_layer::FileType::Jpeg;
    if (!devil_layer::decode(fileType, static_cast<const unsigned char*>(Lump), Size, decoded)) {
        setError(Type == IL_PNG ? IL_LIB_PNG_ERROR : IL_LIB_JPEG_ERROR);
        return IL_FALSE;
    }
    ShimImage& image = current();
    image.image = std::move(decoded);
    image.origin = IL_ORIGIN_UPPER_LEFT;
    return IL_TRUE;
}

ILint ilGetInteger(ILenum Mode) {
    const ShimImage& shim = current();
    const Image& image = shim.image;
    const unsigned entries = image.paletteEntries();
    const int entrySize = image.paletteType == PaletteType::Rgba32  ? 4
                          : image.paletteType == PaletteType::Rgb24 ? 3
                                                                    : 0;
    switch (Mode) {
    case IL_VERSION_NUM: return IL_VERSION;
    case IL_IMAGE_WIDTH: return image.width;
    case IL_IMAGE_HEIGHT: return image.height;
    case IL_IMAGE_DEPTH: return 1;
    case IL_IMAGE_SIZE_OF_DATA: return ILint(image.data.size());
    case IL_IMAGE_BYTES_PER_PIXEL: return image.bytesPerPixel();
    case IL_IMAGE_BITS_PER_PIXEL: return image.bytesPerPixel() * 8;
    case IL_IMAGE_FORMAT: return ILint(formatEnum(image.format));
    case IL_IMAGE_TYPE: return image.bytesPerChannel == 2 ? IL_UNSIGNED_SHORT : IL_UNSIGNED_BYTE;
    case IL_IMAGE_BPC: return image.bytesPerChannel;
    case IL_IMAGE_CHANNELS: return image.channels;
    case IL_IMAGE_ORIGIN: return ILint(shim.origin);
    case IL_PALETTE_TYPE:
        return image.paletteType == PaletteType::Rgba32 ? IL_PAL_RGBA32
               : image.paletteType == PaletteType::Rgb24 ? IL_PAL_RGB24
                                                         : IL_PAL_NONE;
    case IL_PALETTE_NUM_COLS: return ILint(entries);
    case IL_PALETTE_BPP: return entrySize;
    case IL_PALETTE_SIZE: return ILint(image.palette.size());
    default: setError(IL_INVALID_ENUM); return 0;
    }
}

ILubyte* ilGetData(void) {
    Image& image = current().image;
    return image.data.empty() ? nullptr : image.data.data();
}

// Only to 8-bit RGBA, the one conversion the player asks for. Unlike DevIL,
// which reads past its palette, a colour index past the palette's end fails
// the conversion.
ILboolean ilConvertImage(ILenum DestFormat, ILenum DestType) {
    if (DestFormat != IL_RGBA || DestType != IL_UNSIGNED_BYTE) {
        setError(IL_INVALID_CONVERSION);
        return IL_FALSE;
    }
    Image& image = current().image;
    if (image.format == Format::Rgba && image.bytesPerChannel == 1) return IL_TRUE;
    Image converted;
    if (!devil_layer::convertToRgba8(image, converted.data)) {
        setError(IL_INVALID_CONVERSION);
        return IL_FALSE;
    }
    converted.width = image.width;
    converted.height = image.height;
    converted.format = Format::Rgba;
    converted.bytesPerChannel = 1;
    converted.channels = 4;
    image = std::move(converted);
    return IL_TRUE;
}

// Makes the bound image Width x Height of the given grey, grey-alpha, RGB or
// RGBA samples (8 or 16 bits), copied from Data or zero without it; its
// origin is DevIL's default, the lower left.
ILboolean ilTexImage(ILuint Width, ILuint Height, ILuint Depth, ILubyte NumChannels, ILenum Format, ILenum Type,
                     void* Data) {
    devil_layer::Format format = devil_layer::Format::Rgba;
    int channels = 0;
    if (Width == 0 || Height == 0 || Depth != 1 || !formatOf(Format, format, channels) || NumChannels != channels ||
        (Type != IL_UNSIGNED_BYTE && Type != IL_UNSIGNED_SHORT) || Width > 65535 || Height > 65535) {
        setError(IL_INVALID_PARAM);
        return IL_FALSE;
    }
    Image made;
    made.width = int(Width);
    made.height = int(Height);
    made.format = format;
    made.channels = channels;
    made.bytesPerChannel = Type == IL_UNSIGNED_SHORT ? 2 : 1;
    const std::size_t size = std::size_t(Width) * Height * std::size_t(made.bytesPerPixel());
    try {
        if (Data)
            made.data.assign(static_cast<const unsigned char*>(Data), static_cast<const unsigned char*>(Data) + size);
        else
            made.data.assign(size, 0);
    } catch (const std::bad_alloc&) {
        setError(IL_OUT_OF_MEMORY);
        return IL_FALSE;
    }
    ShimImage& image = current();
    image.image = std::move(made);
    image.origin = IL_ORIGIN_LOWER_LEFT;
    return IL_TRUE;
}

void ilRegisterOrigin(ILenum Origin) {
    if (Origin != IL_ORIGIN_LOWER_LEFT && Origin != IL_ORIGIN_UPPER_LEFT) {
        setError(IL_INVALID_ENUM);
        return;
    }
    current().origin = Origin;
}

// Encodes the bound image as PNG into Lump and answers the bytes written; with
// no Lump and a Size of 0, the bytes it needs. A PNG larger than Size is cut
// at Size with IL_FILE_WRITE_ERROR set, as DevIL does.
ILuint ilSaveL(ILenum Type, void* Lump, ILuint Size) {
    if (Type != IL_PNG) {
        setError(IL_INVALID_ENUM);
        return 0;
    }
    if (!Lump && Size != 0) {
        setError(IL_INVALID_PARAM);
        return 0;
    }
    const ShimImage& shim = current();
    std::vector<unsigned char> rgba;
    const std::vector<unsigned char>* pixels = &shim.image.data;
    if (shim.image.format != Format::Rgba || shim.image.bytesPerChannel != 1) {
        if (!devil_layer::convertToRgba8(shim.image, rgba)) {
            setError(IL_INVALID_CONVERSION);
            return 0;
        }
        pixels = &rgba;
    }
    std::vector<unsigned char> png;
    const devil_layer::RowOrder order =
        shim.origin == IL_ORIGIN_LOWER_LEFT ? devil_layer::RowOrder::BottomFirst : devil_layer::RowOrder::TopFirst;
    if (!devil_layer::encodePng(pixels->data(), shim.image.width, shim.image.height, order, png) ||
        png.size() > 0xffffffffu) {
        setError(IL_LIB_PNG_ERROR);
        return 0;
    }
    if (!Lump) return ILuint(png.size());
    if (png.size() > Size) {
        std::memcpy(Lump, png.data(), Size);
        setError(IL_FILE_WRITE_ERROR);
        return Size;
    }
    std::memcpy(Lump, png.data(), png.size());
    return ILuint(png.size());
}

// The most recent error, taken off the stack; IL_NO_ERROR when none is left.
ILenum ilGetError(void) {
    std::vector<ILenum>& errors = state().errors;
    if (errors.empty()) return IL_NO_ERROR;
    const ILenum error = errors.back();
    errors.pop_back();
    return error;
}

}  // extern "C"
