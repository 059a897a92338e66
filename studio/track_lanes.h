#pragma once

// The track lanes: one lane per track of the chosen group over the lower part
// of the window, each drawing its curve over a time window around the play
// head, its keys as markers, the value at the play head, the beat and bar
// grid, the soundtrack's waveform behind the curve, the loop range and the
// play head. Drawn with the tools UI (Dear ImGui) into the current ImGui
// window's remaining room; the mouse selects lanes and keys and drags keys.
// Main thread only.

#include <string>
#include <vector>

#include "studio/key_edits.h"

struct LaneTrack {
    int track = -1;                  // the track's index in the edit history
    const std::string* name = nullptr;
    const TrackKeys* keys = nullptr;
    bool unsaved = false;
    bool unreadable = false;  // its file cannot be read: the lane says so
};

// What the lanes show this frame.
struct LanesFrame {
    double seconds = 0;        // the play head
    double endSeconds = 0;     // the end of the timeline
    double rowsPerSecond = 0;  // sync rows a second
    int rowsPerBeat = 8, beatsPerBar = 4;
    bool loopShown = false;    // both loop points are set
    bool looping = false;
    double loopIn = 0, loopOut = 0;
    const std::vector<float>* peaks = nullptr;  // the soundtrack's loudness per block, 0..1
    double secondsPerPeak = 0;
    std::vector<LaneTrack> lanes;
    int selectedTrack = -1;    // a track index, or -1
    int selectedKey = -1;      // index in the selected track's keys, or -1
};

// What the pointer did on the lanes this frame.
struct LanesAction {
    enum class Kind { None, SelectTrack, SelectKey, DragKey, EndDrag };
    Kind kind = Kind::None;
    int track = -1;
    int key = -1;        // the key's index (SelectKey, DragKey: before the move)
    int row = 0;         // DragKey: where the key goes, snapped
    float value = 0.0f;  // DragKey: its new value
};

// The lanes' own state between frames: zoom and the drag under way.
class TrackLanes {
public:
    // Draws the lanes into the rest of the current ImGui window; returns what the pointer asked for (at most one
    // action a frame). `snapToBeats`: a drag snaps to beats instead of rows.
    LanesAction draw(const LanesFrame& frame, bool snapToBeats);

    // The time window's width in seconds, zoomed by the mouse wheel or these.
    double spanSeconds() const { return span; }
    void zoom(double factor);

    bool dragging() const { return dragTrack >= 0; }

    // Where the last frame drew the marker of key `key` of track `track`, in screen pixels (its centre; it may
    // lie just outside the plot, where it is clipped). False when that frame drew no such marker.
    bool keyMarker(int track, int key, float& x, float& y) const;

private:
    struct Marker {
        int track, key;
        float x, y;
    };

    double span = 8.0;
    int dragTrack = -1;      // the track whose key is being dragged
    float dragLow = 0.0f, dragHigh = 1.0f;  // the lane's value range, held while dragging
    std::vector<Marker> markers;            // the last frame's key markers
};
