// Sync tracks: a track file read from memory through the device's file
// callbacks, then evaluated at rows chosen by the input and at rows around
// every key, the extremes of the double and int ranges included.
//
// Input: one byte c, then (c % 9) rows as 8-byte doubles, then the track file.
//
// Checked: no undefined behaviour anywhere; the loader calls open once with
// the composed path and closes what it opened; the keys are those of the
// file's whole 9-byte records, at most the announced count; and where the keys
// sit on distinct ascending rows, a finite row before the first key gives the
// first key's value, one at or after the last key the last key's value, and a
// linear segment between finite values stays within them.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sync/sync_track.h"

namespace {

// The track file the callbacks serve: one open file at a time.
struct MemoryFile {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    int opens = 0;
    int closes = 0;
    bool isOpen = false;
};
MemoryFile memoryFile;

const char* const kBase = "Data/Rocket/sync";
const char* const kName = "camview.x";

void fail(const char* what) {
    std::fprintf(stderr, "track invariant broken: %s\n", what);
    std::abort();
}

FILE* openMemory(const char* path, const char* mode) {
    if (std::strcmp(path, "Data/Rocket/sync_camview.x.track") != 0) fail("the loader opened another path");
    if (std::strcmp(mode, "rb") != 0) fail("the loader opened the file in another mode");
    if (memoryFile.isOpen) fail("the file was opened twice");
    memoryFile.isOpen = true;
    memoryFile.position = 0;
    ++memoryFile.opens;
    return reinterpret_cast<FILE*>(&memoryFile);
}

// fread's contract: copies as many bytes as there are (partial elements too)
// and returns the number of whole elements.
std::size_t readMemory(void* destination, std::size_t size, std::size_t count, FILE* file) {
    if (file != reinterpret_cast<FILE*>(&memoryFile) || !memoryFile.isOpen) fail("read from a file that is not open");
    if (size == 0 || count == 0) return 0;
    if (count > SIZE_MAX / size) fail("read size overflows");
    const std::size_t left = memoryFile.size - memoryFile.position;
    const std::size_t bytes = size * count < left ? size * count : left;
    if (bytes) std::memcpy(destination, memoryFile.data + memoryFile.position, bytes);
    memoryFile.position += bytes;
    return bytes / size;
}

int closeMemory(FILE* file) {
    if (file != reinterpret_cast<FILE*>(&memoryFile) || !memoryFile.isOpen) fail("closed a file that is not open");
    memoryFile.isOpen = false;
    ++memoryFile.closes;
    return 0;
}

std::int32_t littleEndian32(const unsigned char* b) {
    std::uint32_t v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    std::int32_t s;
    std::memcpy(&s, &v, 4);
    return s;
}

// The keys are exactly the file's whole records, at most as many as announced.
void checkKeys(const SyncTrack* track, const unsigned char* file, std::size_t size) {
    if (track->keyCount < 0) fail("negative key count");
    if (track->keyCount > 0 && !track->keys) fail("keys missing");
    if (size < 4) {
        if (track->keyCount != 0) fail("keys from a file without a key count");
        return;
    }
    const std::int32_t announced = littleEndian32(file);
    const std::size_t whole = (size - 4) / 9;
    const std::size_t expected = announced <= 0 ? 0 : std::size_t(announced) < whole ? std::size_t(announced) : whole;
    if (std::size_t(track->keyCount) != expected) fail("key count is not the number of whole announced keys");
    for (std::size_t k = 0; k < expected; ++k) {
        const unsigned char* record = file + 4 + 9 * k;
        const SyncKey& key = track->keys[k];
        std::uint32_t valueBits;
        std::memcpy(&valueBits, &key.value, 4);
        if (key.row != littleEndian32(record) || valueBits != std::uint32_t(littleEndian32(record + 4)) ||
            key.type != static_cast<signed char>(record[8]))
            fail("a key differs from its record");
    }
}

bool sameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The value a correct evaluation must give, where the invariants say it; the
// result is checked only for the cases named in the file comment.
void checkValue(const SyncTrack* track, bool ascending, double row, double value) {
    if (!ascending || !std::isfinite(row) || track->keyCount == 0) return;
    const SyncKey* keys = track->keys;
    const int count = track->keyCount;
    if (row < keys[0].row) {
        if (!sameValue(value, keys[0].value)) {
            std::fprintf(stderr, "row %.17g before the first key (row %d) gave %.17g, not %.9g\n", row, keys[0].row, value,
                         keys[0].value);
            fail("a row before the first key gives the first key's value");
        }
        return;
    }
    if (row >= keys[count - 1].row) {
        if (!sameValue(value, keys[count - 1].value)) {
            std::fprintf(stderr, "row %.17g at or after the last key (row %d) gave %.17g, not %.9g\n", row,
                         keys[count - 1].row, value, keys[count - 1].value);
            fail("a row at or after the last key gives the last key's value");
        }
        return;
    }
    // The segment holding the row: the last key at or before it.
    int lo = 0, hi = count - 1;  // keys[lo].row <= row < keys[hi].row
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (keys[mid].row <= row ? lo : hi) = mid;
    }
    const SyncKey& a = keys[lo];
    const SyncKey& b = keys[lo + 1];
    if (a.type != Linear || !std::isfinite(a.value) || !std::isfinite(b.value)) return;
    const double low = std::fmin(a.value, b.value), high = std::fmax(a.value, b.value);
    // A few units of rounding in the last place of the larger magnitude.
    const double slack = 4 * DBL_EPSILON * std::fmax(std::fabs(low), std::fabs(high));
    if (!(value >= low - slack && value <= high + slack)) {
        std::fprintf(stderr, "row %.17g between keys (%d, %.9g) and (%d, %.9g) gave %.17g\n", row, a.row, a.value, b.row,
                     b.value, value);
        fail("a linear segment leaves the range of its two values");
    }
}

void evaluate(const SyncTrack* track, bool ascending, double row) {
    const double value = trackValue(track, row);
    checkValue(track, ascending, row, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t rowCount = data[0] % 9;
    if (size < 1 + 8 * rowCount) return 0;
    std::vector<double> rows(rowCount);
    if (rowCount) std::memcpy(rows.data(), data + 1, 8 * rowCount);
    memoryFile = MemoryFile();
    memoryFile.data = data + 1 + 8 * rowCount;
    memoryFile.size = size - 1 - 8 * rowCount;

    SyncDevice* device = createSyncDevice(kBase);
    if (!device) return 0;
    device->open = openMemory;
    device->read = readMemory;
    device->close = closeMemory;

    SyncTrack* track = getTrack(device, kName);
    if (!track) fail("no track");
    if (getTrack(device, kName) != track || device->trackCount != 1) fail("a second request made another track");
    if (memoryFile.opens != 1) fail("the file was not opened exactly once");
    if (memoryFile.isOpen) fail("the file was left open");
    if (std::strcmp(track->name, kName) != 0) fail("the track's name differs");
    checkKeys(track, memoryFile.data, memoryFile.size);

    bool ascending = true;
    for (int k = 1; k < track->keyCount; ++k) ascending = ascending && track->keys[k - 1].row < track->keys[k].row;

    for (double row : rows) evaluate(track, ascending, row);

    static const double kSpecialRows[] = {
        NAN, -NAN, INFINITY, -INFINITY, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, 4.9e-324, 0.0, -0.0, 1e300, -1e300,
        double(INT_MAX), double(INT_MAX) + 0.5, double(INT_MAX) + 1.0, double(INT_MAX) - 0.5, double(INT_MAX) + 2.0,
        double(INT_MIN), double(INT_MIN) + 0.5, double(INT_MIN) - 0.5, double(INT_MIN) - 1.0, double(INT_MIN) - 2.0,
        9.3e18, -9.3e18, 1e19, -1e19, 0.5, -0.5, 1.0 - DBL_EPSILON / 2};
    for (double row : kSpecialRows) evaluate(track, ascending, row);

    // On, just after, halfway past and just before each key (the first and
    // last keys of long tracks only, to keep each run short).
    const int count = track->keyCount;
    for (int k = 0; k < count; ++k) {
        if (k == 64 && count > 128) k = count - 64;
        const double row = track->keys[k].row;
        const double around[] = {row, row + 0.25, row + 0.5, row + 1.0 - 1.0 / 1024, row - 1.0 / 1024, row - 1.0,
                                 std::nextafter(row, -INFINITY), std::nextafter(row + 1.0, -INFINITY)};
        for (double r : around) evaluate(track, ascending, r);
        if (k + 1 < count) evaluate(track, ascending, (row + double(track->keys[k + 1].row)) / 2);
    }

    destroySyncDevice(device);
    if (memoryFile.closes != memoryFile.opens - (memoryFile.isOpen ? 1 : 0)) fail("opens and closes differ");
    return 0;
}
