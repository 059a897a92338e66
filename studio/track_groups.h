#pragma once

// The groups of tracks the lanes show at once: the five camera tracks, one
// layer's x, y and alpha (each overlay, each underlay, the two logos), or
// tracks picked by name. Indices are those of the show's track names
// (kTrackNames), which the sync device and the edit history share.

#include <string>
#include <vector>

struct TrackGroup {
    std::string name;          // "camera", "overlay07", "picked"
    std::vector<int> tracks;   // indices into kTrackNames
};

// Every fixed group, camera first, then overlays, underlays, ember and flint.
const std::vector<TrackGroup>& fixedTrackGroups();
