#include "sync/sync_track.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Reads one little-endian field of `size` bytes; false when the file ends first.
static bool readBytes(SyncDevice* device, FILE* file, unsigned char* bytes, std::size_t size) {
    return device->read(bytes, 1, size, file) == size;
}

static std::int32_t littleEndian32(const unsigned char* b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Reads key k's three fields; false when the file ends inside the key.
static bool readKey(SyncDevice* device, FILE* file, SyncKey* key) {
    unsigned char row[4], value[4], type[1];
    if (!readBytes(device, file, row, 4) || !readBytes(device, file, value, 4) || !readBytes(device, file, type, 1))
        return false;
    key->row = littleEndian32(row);
    std::uint32_t bits = static_cast<std::uint32_t>(littleEndian32(value));
    std::memcpy(&key->value, &bits, sizeof key->value);
    key->type = static_cast<signed char>(type[0]);  // widened with its sign
    return true;
}

int loadTrack(SyncDevice* device, SyncTrack* track) {
    // basePath + "_" + name + ".track", sized to fit whatever the lengths are.
    std::size_t baseLength = std::strlen(device->basePath), nameLength = std::strlen(track->name);
    char* path = static_cast<char*>(std::malloc(baseLength + 1 + nameLength + 7));
    if (!path) return -1;
    std::memcpy(path, device->basePath, baseLength);
    path[baseLength] = '_';
    std::memcpy(path + baseLength + 1, track->name, nameLength);
    std::memcpy(path + baseLength + 1 + nameLength, ".track", 7);
    FILE* file = device->open(path, "rb");
    std::free(path);
    if (!file) return -1;

    unsigned char countBytes[4];
    int announced = readBytes(device, file, countBytes, 4) ? littleEndian32(countBytes) : -1;
    if (announced < 0) {
        device->close(file);
        return -1;
    }

    // The announced count is not trusted for the allocation: the array grows
    // with the keys actually read, so a short file keeps only its whole keys.
    SyncKey* keys = nullptr;
    int count = 0, capacity = 0;
    while (count < announced) {
        if (count == capacity) {
            int grownCapacity = capacity == 0 ? 256 : capacity > announced / 2 ? announced : capacity * 2;
            if (grownCapacity > announced) grownCapacity = announced;
            SyncKey* grown = static_cast<SyncKey*>(std::realloc(keys, sizeof(SyncKey) * static_cast<std::size_t>(grownCapacity)));
            if (!grown) {
                std::free(keys);
                device->close(file);
                return -1;
            }
            keys = grown;
            capacity = grownCapacity;
        }
        if (!readKey(device, file, &keys[count])) break;
        ++count;
    }
    device->close(file);

    std::free(track->keys);
    track->keys = keys;
    track->keyCount = count;
    return 0;
}
