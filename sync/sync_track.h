#pragma once

// Sync tracks: named curves over the sync row, one binary file per track,
// written by the tracker editor. Plain records with free functions; results are
// 0 for success and -1 for failure, or a null pointer when there is no object.
//
// Track file: little-endian, packed, no header. A 32-bit signed key count N,
// then N keys of 9 bytes each: 32-bit signed row, 32-bit float value, 8-bit
// signed interpolation type. Bytes after the last key are ignored.

#include <cstddef>
#include <cstdio>

enum SyncKeyType { Hold = 0, Linear = 1, Smooth = 2, Quadratic = 3 };

struct SyncKey {
    int row;
    float value;
    int type;  // SyncKeyType; any other value makes its segment evaluate to 0
};

struct SyncTrack {
    char* name;     // owned
    SyncKey* keys;  // owned, in file order (ascending rows expected, not checked)
    int keyCount;   // 0 for a track without a readable file
};

using SyncOpenFn = FILE* (*)(const char* path, const char* mode);
using SyncReadFn = std::size_t (*)(void* destination, std::size_t size, std::size_t count, FILE* file);
using SyncCloseFn = int (*)(FILE* file);

struct SyncDevice {
    char* basePath;      // owned; prefix of every track file path
    SyncTrack** tracks;  // owned array of owned tracks, in creation order
    int trackCount;
    // All file access goes through these, so track data can come from elsewhere.
    SyncOpenFn open;
    SyncReadFn read;
    SyncCloseFn close;
};

// A new device reading "<basePath>_<name>.track" files with the standard file
// functions, opening only regular files (anything else reads as a missing
// file, without waiting); null when memory runs out.
SyncDevice* createSyncDevice(const char* basePath);

// The track of that name, created and read from its file on the first request;
// later requests return the same pointer without reading again. A missing or
// unreadable file leaves the track without keys. Null only when memory runs out.
// The pointer stays valid until the device is destroyed.
SyncTrack* getTrack(SyncDevice* device, const char* name);

// Frees the device with all its tracks and keys.
void destroySyncDevice(SyncDevice* device);

// Index of the track with exactly that name, or -1.
int findTrack(const SyncDevice* device, const char* name);

// Reads the track's file into its keys: 0 on success, -1 when the file cannot be
// opened or holds no valid key count. A file that ends before its announced keys
// keeps the keys that were read whole.
int loadTrack(SyncDevice* device, SyncTrack* track);

// Live reload (the studio's; the player reads each track once). Reads the
// track's file again into fresh keys: 0 with the old keys freed and replaced
// when the file reads as loadTrack reads it (a valid count, then the whole keys
// that follow); -1 with the old keys kept when the file cannot be opened,
// holds no valid key count or the keys cannot be allocated. The track record
// stays where it is, so pointers to it stay valid.
int reloadTrack(SyncDevice* device, SyncTrack* track);

// The studio's editor: the track's keys replaced by a copy of `count` keys
// (which may be the track's own), so the next evaluation sees them. 0 on
// success with the old keys freed; -1 with the old keys kept when `count` is
// negative or the copy cannot be allocated. The track record stays where it
// is, so pointers to it stay valid; the copy is owned by the track and freed
// with its device.
int replaceTrackKeys(SyncTrack* track, const SyncKey* keys, int count);

// The track read from the file of that name (no directory): "<last component
// of basePath>_<track name>.track", "sync_camview.x.track" for the base path
// "Data/Rocket/sync". Null when the name has another form or no track of the
// device has that name.
SyncTrack* findTrackByFileName(SyncDevice* device, const char* fileName);

// Index of the key exactly on the row, else of the last key before it; -1 when
// the row lies before the first key or the track has no keys.
int findKey(const SyncTrack* track, int row);

// The track's value at a fractional row. 0 for a track without keys (or null).
// A NaN row gives the first key's value, as a row before every key does. Rows
// beyond the int range give the first or the last key's value.
double trackValue(const SyncTrack* track, double row);
