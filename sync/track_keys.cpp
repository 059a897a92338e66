#include "sync/sync_track.h"

#include <cstdlib>
#include <cstring>

int replaceTrackKeys(SyncTrack* track, const SyncKey* keys, int count) {
    if (count < 0) return -1;
    // The copy is made before the old array is freed, so `keys` may point into it.
    SyncKey* copy = nullptr;
    if (count > 0) {
        copy = static_cast<SyncKey*>(std::malloc(sizeof(SyncKey) * static_cast<std::size_t>(count)));
        if (!copy) return -1;
        std::memcpy(copy, keys, sizeof(SyncKey) * static_cast<std::size_t>(count));
    }
    std::free(track->keys);
    track->keys = copy;
    track->keyCount = count;
    return 0;
}
