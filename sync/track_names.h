#pragma once

// The 101 tracks the show uses, in the order they are requested at start-up:
// the camera (5), overlays 01-20 (x, y, alpha each), underlays 01-10, then the
// maker's logo "ember" and the event's logo "flint".
constexpr int kTrackCount = 101;
extern const char* const kTrackNames[kTrackCount];

// Positions of the groups within kTrackNames.
constexpr int kCameraTracks = 0;     // camview.x, camview.y, camview.z, camdist, camrot
constexpr int kOverlayTracks = 5;    // 20 layers x (x, y, alpha)
constexpr int kUnderlayTracks = 65;  // 10 layers x (x, y, alpha)
constexpr int kEmberTracks = 95;     // x, y, alpha
constexpr int kFlintTracks = 98;     // x, y, alpha
