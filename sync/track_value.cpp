#include "sync/sync_track.h"

#include <climits>
#include <cmath>

int findKey(const SyncTrack* track, int row) {
    if (track->keyCount <= 0) return -1;
    int lo = 0, hi = track->keyCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (track->keys[mid].row < row)
            lo = mid + 1;
        else if (track->keys[mid].row == row)
            return mid;
        else
            hi = mid;
    }
    return lo - 1;
}

double trackValue(const SyncTrack* track, double row) {
    if (!track || track->keyCount <= 0) return 0.0;
    // A NaN row lies nowhere on the track; it reads as a row before every key,
    // so it gives the first key's value and never reaches an integer conversion.
    if (std::isnan(row)) return track->keys[0].value;

    // Only the key search uses the floored row; interpolation uses the full one.
    // Rows outside the int range are clamped for the search, and then the
    // clamped row is the one interpolated: the segment found holds the clamped
    // row, not the original, which would extrapolate far beyond its keys.
    const double floored = std::floor(row);
    int keyRow;
    if (floored < static_cast<double>(INT_MIN)) {
        keyRow = INT_MIN;
        row = INT_MIN;
    } else if (floored > static_cast<double>(INT_MAX)) {
        keyRow = INT_MAX;
        row = INT_MAX;
    } else {
        keyRow = static_cast<int>(floored);
    }
    int i = findKey(track, keyRow);
    if (i < 0) return track->keys[0].value;
    if (i > track->keyCount - 2) return track->keys[track->keyCount - 1].value;

    const SyncKey& a = track->keys[i];
    const SyncKey& b = track->keys[i + 1];
    // The integer row difference, taken in 64 bits so that no pair of rows overflows.
    long long d = static_cast<long long>(b.row) - a.row;
    double t = (row - a.row) / static_cast<double>(d);
    double delta = static_cast<double>(b.value) - a.value;
    switch (a.type) {
        case Hold: return a.value;
        case Linear: return a.value + t * delta;
        case Smooth: return a.value + t * t * (3.0 - 2.0 * t) * delta;
        case Quadratic: return a.value + std::pow(t, 2.0) * delta;
        default: return 0.0;
    }
}
