#include "sync/sync_track.h"

#include "platform/regular_file.h"

#include <cstdlib>
#include <cstring>

// Track files are only ever read ("rb"), and only a regular file is opened:
// a FIFO or a directory at a track's path is refused at once, like a missing
// file, instead of waiting for a writer.
static FILE* openTrackFile(const char* path, const char*) { return openRegularFileStream(path); }

static char* copyText(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

SyncDevice* createSyncDevice(const char* basePath) {
    SyncDevice* device = static_cast<SyncDevice*>(std::malloc(sizeof(SyncDevice)));
    if (!device) return nullptr;
    device->basePath = copyText(basePath);
    if (!device->basePath) {
        std::free(device);
        return nullptr;
    }
    device->tracks = nullptr;
    device->trackCount = 0;
    device->open = openTrackFile;
    device->read = std::fread;
    device->close = std::fclose;
    return device;
}

int findTrack(const SyncDevice* device, const char* name) {
    for (int i = 0; i < device->trackCount; ++i)
        if (std::strcmp(device->tracks[i]->name, name) == 0) return i;
    return -1;
}

SyncTrack* getTrack(SyncDevice* device, const char* name) {
    int index = findTrack(device, name);
    if (index >= 0) return device->tracks[index];

    SyncTrack* track = static_cast<SyncTrack*>(std::malloc(sizeof(SyncTrack)));
    if (!track) return nullptr;
    track->name = copyText(name);
    track->keys = nullptr;
    track->keyCount = 0;
    SyncTrack** grown = static_cast<SyncTrack**>(
        std::realloc(device->tracks, sizeof(SyncTrack*) * (device->trackCount + 1)));
    if (!track->name || !grown) {
        std::free(track->name);
        std::free(track);
        if (grown) device->tracks = grown;
        return nullptr;
    }
    device->tracks = grown;
    device->tracks[device->trackCount++] = track;

    loadTrack(device, track);  // a track whose file cannot be read simply has no keys
    return track;
}

void destroySyncDevice(SyncDevice* device) {
    if (!device) return;
    std::free(device->basePath);
    for (int i = 0; i < device->trackCount; ++i) {
        std::free(device->tracks[i]->name);
        std::free(device->tracks[i]->keys);
        std::free(device->tracks[i]);
    }
    std::free(device->tracks);
    std::free(device);
}
