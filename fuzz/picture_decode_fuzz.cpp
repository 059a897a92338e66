// The decoder (DevIL) behind the picture guard: bytes the guard calls safe
// are decoded as the texture store does (load, convert to RGBA bytes). A hang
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
    // The texture store names the type by the file's extension; a PNG or a
    // JPEG by its signature stands for that here.
    const ILenum type = size >= 2 && data[0] == 0xff && data[1] == 0xd8 ? IL_JPG : IL_PNG;
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (ilLoadL(type, data, ILuint(size)) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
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
