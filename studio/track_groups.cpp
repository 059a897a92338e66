#include "studio/track_groups.h"

#include "sync/track_names.h"

const std::vector<TrackGroup>& fixedTrackGroups() {
    static const std::vector<TrackGroup> groups = [] {
        std::vector<TrackGroup> made;
        made.push_back({"camera", {0, 1, 2, 3, 4}});
        // Every layer has x, y and alpha in a row; its name is the x track's without ".x".
        for (int first = kOverlayTracks; first + 2 < kTrackCount; first += 3) {
            std::string name = kTrackNames[first];
            name.erase(name.rfind('.'));
            made.push_back({name, {first, first + 1, first + 2}});
        }
        return made;
    }();
    return groups;
}
