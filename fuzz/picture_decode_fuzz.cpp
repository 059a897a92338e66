// The decoder (DevIL) behind the picture guard: bytes the guard calls safe
// are decoded as the texture store does (load from memory, check the palette
// indices of a colour-index picture, convert to RGBA bytes). A hang
// (libFuzzer's -timeout) or a crash here is a picture the guard let through
// that it should have refused. Bytes the guard refuses are not decoded.
//
// Checked beyond that: a picture that decodes has the size bounds the guard
// promised and pixel data.
#include <IL/il.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/picture_guard.h"
#include "png_crc_repair.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "picture decode invariant broken: %s\n", what);
    std::abort();
}

// Smaller than a GL's usual limit, so that each decode stays quick.
const int kMaxSide = 2048;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ilInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (checkPictureBytes(data, size, kMaxSide) != PictureCheck::Safe) return 0;
    // The texture store decodes a file only with the decoder its signature
    // names (a name with the other extension is refused).
    const ILenum type = pictureFormat(data, size) == PictureFormat::Png ? IL_PNG : IL_JPG;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (ilLoadL(type, data, ILuint(size)) &&
        (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX ||
         paletteIndicesFit(ilGetData(), std::size_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)),
                           unsigned(ilGetInteger(IL_PALETTE_NUM_COLS)))) &&
        ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
        const ILint width = ilGetInteger(IL_IMAGE_WIDTH);
        const ILint height = ilGetInteger(IL_IMAGE_HEIGHT);
        if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) fail("a decoded size outside the guard's bounds");
        if (!ilGetData()) fail("a decoded picture without pixels");
    }
    ilDeleteImages(1, &image);
    while (ilGetError() != IL_NO_ERROR) {
    }
    return 0;
}
