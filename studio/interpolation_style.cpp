/*
 * Maps a key's interpolation type to the colour and the mark the views draw for it. Both switches
 * cover the same four types and send any other value to red and '?'.
 */
#include "studio/interpolation_style.h"

#include "sync/sync_track.h"

ImU32 interpolationColour(int type) {
    switch (type) {
        case Hold: return IM_COL32(160, 160, 160, 255);
        case Linear: return IM_COL32(120, 220, 120, 255);
        case Smooth: return IM_COL32(100, 200, 255, 255);
        case Quadratic: return IM_COL32(255, 140, 90, 255);
        default: return IM_COL32(255, 60, 60, 255);
    }
}

char interpolationMark(int type) {
    switch (type) {
        case Hold: return '-';
        case Linear: return '/';
        case Smooth: return '~';
        case Quadratic: return '^';
        default: return '?';
    }
}
