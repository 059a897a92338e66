#pragma once

// The studio's track editor: the lanes panel (T), key editing from keyboard
// and mouse, undo and redo, and what ties them to the running show. Edits go
// into the live sync tracks at once, so the next frame shows them; saving
// and the sources of keys on disk are TrackFiles' (studio/track_files.h).
// Main thread only.

#include <SDL/SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "studio/edit_history.h"
#include "studio/key_edits.h"
#include "studio/track_groups.h"
#include "studio/track_lanes.h"
#include "sync/beat_grid.h"

struct SyncDevice;

// Rows per beat and beats per bar of the studio's musical grid.
struct StudioGrid {
    int rowsPerBeat = kRowsPerBeat;
    int beatsPerBar = kBeatsPerBar;
    int rowsPerBar() const { return rowsPerBeat * beatsPerBar; }
};

// What the lanes need from the rest of the studio each frame.
struct EditorFrame {
    double seconds = 0;
    double endSeconds = 0;
    bool loopShown = false, looping = false;
    double loopIn = 0, loopOut = 0;
    const std::vector<float>* peaks = nullptr;
    double secondsPerPeak = 0;
    const std::vector<bool>* unreadable = nullptr;  // per track: its file cannot be read
};

class TrackEditor {
public:
    // Edits the device's tracks, as they are now (the saved version).
    TrackEditor(SyncDevice& device, const StudioGrid& grid);

    EditHistory& history() { return edits; }
    const EditHistory& history() const { return edits; }

    // The lanes show these tracks (indices of kTrackNames), as if picked by name.
    void pickTracks(const std::vector<int>& tracks);

    bool shown() const { return panelShown; }
    void toggleShown() { panelShown = !panelShown; }

    // Zooms the lanes' time window as the mouse wheel does (`factor` > 1 shows
    // more time; the width stays within the lanes' limits); returns the new
    // width in seconds.
    double zoomLanes(double factor) {
        lanes.zoom(factor);
        return lanes.spanSeconds();
    }

    // Acts on an editing key. True when the key was the editor's; a seek it
    // asks for (going to a key) is left in `seekTo`. `seconds`: the play head.
    // `loopFrom`/`loopTo`: the loop range in seconds (copy takes the keys
    // inside it), NaN when no loop is set.
    bool onKey(const SDL_keysym& key, double seconds, double loopFrom, double loopTo, std::optional<double>& seekTo);

    // The value field was just opened (Enter) and may not have the keyboard
    // yet: ImGui gives it the keyboard in the second UI frame that draws it.
    // Keys typed meanwhile should wait for it. False once the panel has drawn
    // enough frames for that, or when it is hidden.
    bool valueFieldOpening() const { return panelShown && typing && fieldFrames < kFieldOpeningFrames; }

    // Draws the panel (between the tools UI's beginFrame and draw) and acts on
    // what the pointer did there. `snapToBeats`: the modifier for dragging.
    void drawPanel(const EditorFrame& frame, bool snapToBeats);

    // Copies the tracks whose keys changed since the last call into the live
    // device. True when any did (the frame must be drawn again).
    bool applyToShow();

    // A status line for the HUD and the title ("3 tracks unsaved"); empty when all is saved.
    std::string unsavedSummary() const;

    // What the editor last had to say (a refused edit, a value typed wrong),
    // once; empty when nothing new.
    std::string takeMessage();

private:
    int selectedTrackOrFirst() const;
    void select(int track, int key);
    bool applyEdit(int track, const TrackKeys& keys);
    int rowAt(double seconds) const;

    SyncDevice& device;
    StudioGrid grid;
    EditHistory edits;
    TrackLanes lanes;
    bool panelShown = false;
    std::size_t group = 0;            // index into fixedTrackGroups(), or the picked group after them
    std::vector<int> picked;          // tracks picked by name
    int selectedTrack = -1;
    int selectedKey = -1;
    KeyClipboard clipboard;
    bool typing = false;              // the value field is open
    char typed[48] = {};
    bool focusField = false;
    // UI frames drawn since the value field was opened, up to kFieldOpeningFrames.
    static constexpr int kFieldOpeningFrames = 4;
    int fieldFrames = 0;
    char pickFilter[48] = {};
    std::string message;
};
