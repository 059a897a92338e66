#include "sync/sync_track.h"

#include <cstdlib>
#include <cstring>

// loadTrack already swaps the keys in only once the file has given a valid
// count and its keys are in memory, and leaves the track untouched otherwise.
int reloadTrack(SyncDevice* device, SyncTrack* track) { return loadTrack(device, track); }

SyncTrack* findTrackByFileName(SyncDevice* device, const char* fileName) {
    const char* slash = std::strrchr(device->basePath, '/');
    const char* prefix = slash ? slash + 1 : device->basePath;
    const std::size_t prefixLength = std::strlen(prefix);
    static const char kSuffix[] = ".track";
    const std::size_t suffixLength = sizeof kSuffix - 1;
    const std::size_t length = std::strlen(fileName);

    // "<prefix>_<name>.track"
    if (length < prefixLength + 1 + suffixLength) return nullptr;
    if (std::strncmp(fileName, prefix, prefixLength) != 0 || fileName[prefixLength] != '_') return nullptr;
    if (std::strcmp(fileName + length - suffixLength, kSuffix) != 0) return nullptr;

    const std::size_t nameLength = length - prefixLength - 1 - suffixLength;
    char* name = static_cast<char*>(std::malloc(nameLength + 1));
    if (!name) return nullptr;
    std::memcpy(name, fileName + prefixLength + 1, nameLength);
    name[nameLength] = '\0';
    const int index = findTrack(device, name);
    std::free(name);
    return index >= 0 ? device->tracks[index] : nullptr;
}
