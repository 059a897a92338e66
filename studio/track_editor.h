#pragma once

// The studio's track editor: two views of one editor in the tools area, the
// lanes (T) and the row grid (R), with one selected group and track, one
// selected key, one history of edits (undo and redo) and one save; key
// editing from keyboard and mouse, and what ties them to the running show.
// Each view reads its keys from its own table (studio/lanes_keys.h,
// studio/grid_keys.h). Edits go into the live sync tracks at once, so the
// next frame shows them; saving and the sources of keys on disk are
// TrackFiles' (studio/track_files.h). Main thread only.

#include <SDL/SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "studio/edit_history.h"
#include "studio/grid_keys.h"
#include "studio/key_edits.h"
#include "studio/key_table.h"
#include "studio/lanes_keys.h"
#include "studio/row_grid.h"
#include "studio/row_grid_view.h"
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

// The sync row a time falls in (a time on a row's start counts as that row,
// whatever the rounding of its seconds).
int rowAtSeconds(double seconds);

// What the views need from the rest of the studio each frame.
struct EditorFrame {
    double seconds = 0;
    double endSeconds = 0;
    int lastRow = 0;  // the show's last row (the grid's End)
    bool loopShown = false, looping = false;
    double loopIn = 0, loopOut = 0;
    const std::vector<float>* peaks = nullptr;
    double secondsPerPeak = 0;
    const std::vector<bool>* unreadable = nullptr;  // per track: its file cannot be read
};

// Where the studio stands when a key comes: the play head and whether the
// clock runs, the loop range in
// seconds (copy in the lanes takes the keys inside it; NaN when no loop is
// set) and the show's last row.
struct EditorKeyContext {
    double seconds = 0;
    bool playing = false;
    double loopFrom = 0, loopTo = 0;
    int lastRow = 0;
};

// What a key asks of the studio beside the edit: the play head to another
// time, and whether the clock holds there (the grid's cursor looks at a row).
struct EditorRequest {
    std::optional<double> seekTo;
    bool holdClock = false;
};

enum class EditorView { None, Lanes, Grid };

class TrackEditor {
public:
    // Edits the device's tracks, as they are now (the saved version).
    TrackEditor(SyncDevice& device, const StudioGrid& grid);

    EditHistory& history() { return edits; }
    const EditHistory& history() const { return edits; }

    // The lanes show these tracks (indices of kTrackNames), as if picked by name.
    void pickTracks(const std::vector<int>& tracks);

    bool shown() const { return view != EditorView::None; }
    EditorView shownView() const { return view; }
    // Shows `which`, or hides it when it is shown; the other view goes.
    void toggleView(EditorView which);

    // The row grid's model (its bookmarks are kept with the studio's state).
    RowGrid& rowGrid() { return grid; }

    // The key help of the view shown (empty with none).
    const std::vector<KeyHelp>& viewKeyHelp() const;

    // Zooms the lanes' time window as the mouse wheel does (`factor` > 1 shows
    // more time; the width stays within the lanes' limits); returns the new
    // width in seconds.
    double zoomLanes(double factor) {
        lanes.zoom(factor);
        return lanes.spanSeconds();
    }

    // Acts on a key when the editor's table or the shown view's holds it:
    // true then (a held key that does not repeat is taken and does nothing).
    // What the studio should do beside the edit is left in `request`.
    bool onKey(const SDL_keysym& key, bool repeated, const EditorKeyContext& at, EditorRequest& request);

    // The value field was just opened (Enter, a digit in the grid) and may
    // not have the keyboard yet: ImGui gives it the keyboard in the second UI
    // frame that draws it. Keys typed meanwhile should wait for it. False once
    // the panel has drawn enough frames for that, or when it is hidden.
    bool valueFieldOpening() const { return shown() && field != Field::None && fieldFrames < kFieldOpeningFrames; }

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
    // What the field takes: a key's value (lanes: the selected key; grid: the
    // cursor's cell), or one of the grid's block values, or its name filter.
    enum class Field { None, Value, SetValues, Scale, Pivot, Filter };

    int selectedTrackOrFirst() const;
    void select(int track, int key);
    bool applyEdit(int track, const TrackKeys& keys);
    std::vector<int> groupTracks() const;  // the tracks of the selected group
    std::vector<int> lanesTracks() const;  // what the lanes show of it
    bool allGroup() const;
    void cycleGroup(int direction, bool withAll);
    void setGroup(std::size_t index);
    void openField(Field kind, const std::string& text);
    void commitField(int row);
    void drawField(int row);
    void drawGroupPicker(bool withAll);
    void followGridCursor(int row);
    // The grid's picture is its cursor row's: the clock held on the row's
    // time (showing the grid, opening a field), unless it stands there.
    void holdOnCursorRow(const EditorKeyContext& at, EditorRequest& request) const;
    void actOnLanesKey(LanesKey action, const EditorKeyContext& at, EditorRequest& request);
    void actOnGridKey(GridKey action, const SDL_keysym& key, const EditorKeyContext& at, EditorRequest& request);
    void drawLanes(const EditorFrame& frame, bool snapToBeats);
    void drawGrid(const EditorFrame& frame);

    SyncDevice& device;
    StudioGrid beats;
    EditHistory edits;
    TrackLanes lanes;
    RowGrid grid;
    RowGridView gridView;
    EditorView view = EditorView::None;
    // Index into fixedTrackGroups(); after them the picked group, then every track ("all").
    std::size_t group = 0;
    std::vector<int> picked;          // tracks picked by name
    int selectedTrack = -1;
    int selectedKey = -1;
    KeyClipboard clipboard;
    Field field = Field::None;        // the field open, if any
    char typed[48] = {};
    bool focusField = false;          // the field is to take the keyboard
    bool fieldCursorPending = false;  // its text cursor is yet to go to the end
    // UI frames drawn since the value field was opened, up to kFieldOpeningFrames.
    static constexpr int kFieldOpeningFrames = 4;
    int fieldFrames = 0;
    char pickFilter[48] = {};
    std::string message;
};
