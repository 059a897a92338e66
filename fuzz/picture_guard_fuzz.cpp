// The picture guard (checkPictureBytes) on arbitrary bytes.
//
// Checked: no undefined behaviour and no read outside the bytes (the input
// lies in a buffer of its exact size); the answer is one of the guard's and
// the same when asked twice; a picture called safe starts with a PNG or JPEG
// signature the format reading agrees with, and stays safe when the largest
// side allowed grows; the file checks give the same answer as the check in
// memory and leave the bytes they checked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/picture_guard.h"
#include "png_crc_repair.h"
#include "scratch_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "picture guard invariant broken: %s\n", what);
    std::abort();
}

const int kMaxSide = 4096;

bool hasSignature(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return (size >= 8 && std::memcmp(data, png, 8) == 0) || (size >= 2 && data[0] == 0xff && data[1] == 0xd8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PictureCheck check = checkPictureBytes(data, size, kMaxSide);
    switch (check) {
        case PictureCheck::Safe:
        case PictureCheck::Unreadable:
        case PictureCheck::UnknownFormat:
        case PictureCheck::Truncated:
        case PictureCheck::Malformed:
        case PictureCheck::BadSize:
        case PictureCheck::DataTooShort:
        case PictureCheck::TooManyScans:
        case PictureCheck::UnsupportedColours:
        case PictureCheck::UnsupportedCoding:
            break;
        default:
            fail("an answer that is not one of the guard's");
    }
    if (check == PictureCheck::Unreadable) fail("bytes in memory called unreadable");
    if (checkPictureBytes(data, size, kMaxSide) != check) fail("two answers for the same bytes");
    if (check == PictureCheck::Safe) {
        if (!hasSignature(data, size) || pictureFormat(data, size) == PictureFormat::Unknown)
            fail("a safe picture without a PNG or JPEG signature");
        if (checkPictureBytes(data, size, 4 * kMaxSide) != PictureCheck::Safe) fail("a safe picture is unsafe with a larger side allowed");
    }
    // The file check reads the same bytes (one input in sixteen, it costs a file).
    if (size % 16 == 0) {
        const std::string path = fuzz::writeScratchFile("picture", data, size);
        if (checkPictureFile(path.c_str(), kMaxSide) != check) fail("the file check and the memory check differ");
        std::vector<unsigned char> bytes;
        if (readPictureFile(path.c_str(), kMaxSide, bytes) != check) fail("reading the file and the memory check differ");
        if (check == PictureCheck::Safe && (bytes.size() != size || (size && std::memcmp(bytes.data(), data, size) != 0)))
            fail("the bytes read are not the file's");
    }
    return 0;
}
