/*
 * Names every sync track the show requests, in group order; a macro expands each layer prefix into
 * its three tracks, so the array fills all kTrackCount entries.
 */
#include "sync/track_names.h"

// Adjacent literals join, so "ember" becomes "ember.x", "ember.y", "ember.alpha".
#define LAYER(prefix) prefix ".x", prefix ".y", prefix ".alpha"

// 5 camera names plus 32 layers times 3 make 101; the header's group offsets (5, 65, 95, 98) rely
// on this order.
const char* const kTrackNames[kTrackCount] = {
    "camview.x", "camview.y", "camview.z", "camdist", "camrot",
    LAYER("overlay01"), LAYER("overlay02"), LAYER("overlay03"), LAYER("overlay04"), LAYER("overlay05"),
    LAYER("overlay06"), LAYER("overlay07"), LAYER("overlay08"), LAYER("overlay09"), LAYER("overlay10"),
    LAYER("overlay11"), LAYER("overlay12"), LAYER("overlay13"), LAYER("overlay14"), LAYER("overlay15"),
    LAYER("overlay16"), LAYER("overlay17"), LAYER("overlay18"), LAYER("overlay19"), LAYER("overlay20"),
    LAYER("underlay01"), LAYER("underlay02"), LAYER("underlay03"), LAYER("underlay04"), LAYER("underlay05"),
    LAYER("underlay06"), LAYER("underlay07"), LAYER("underlay08"), LAYER("underlay09"), LAYER("underlay10"),
    LAYER("ember"), LAYER("flint"),
};

#undef LAYER
