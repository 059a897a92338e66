#pragma once

// The row grid's model: which tracks are its columns, the cursor, the
// selection of rows x tracks, the bookmarks, and the block operations that
// edit the keys through the edit history (each one undo step). Pure: no GL,
// no ImGui, no SDL; the track editor drives it from the grid's keys and the
// grid's view draws it.
//
// The cursor's row is not kept here: it is the play head's row, which the
// caller passes in (`row`) and moves to where a call says.

#include <functional>
#include <string>
#include <vector>

#include "studio/edit_history.h"
#include "studio/key_blocks.h"

// One column: a track, or a folded group of tracks shown as one narrow column.
struct GridColumn {
    int track = -1;  // an index of the edit history's tracks; -1 for a folded group
    int group = -1;  // the fixed group (fixedTrackGroups()) the column's tracks belong to
};

// What a value for a key is pivoted on when the block is scaled.
enum class GridPivot { FirstKey, Zero, Value };

class RowGrid {
public:
    explicit RowGrid(EditHistory& history);

    // The grid shows these tracks (the editor's group), less those whose
    // names do not hold the filter, with each folded group as one column.
    // The cursor stays on its track while the track is shown; the selection
    // goes whenever the columns change.
    void showTracks(const std::vector<int>& tracks);
    void setFilter(const std::string& text);
    const std::string& filter() const { return nameFilter; }
    // The cursor column's group folded into one column, or unfolded.
    void toggleFold();
    // Every group but the cursor's folded; when any is folded, all unfolded instead.
    void foldOthers();
    const std::vector<GridColumn>& columns() const { return shown; }

    int cursorColumn() const { return cursor; }
    // The cursor column's track; -1 on a folded group or with no columns.
    int cursorTrack() const;
    // The cursor onto `track`'s column when it has one; false when not shown.
    bool placeCursorOn(int track);

    // Cursor moves. `extend`: the selection grows from where it began (it
    // begins at the cursor); without it the selection goes. stepRow and goToRow
    // give the row the cursor (the play head) goes to, within [0, lastRow].
    void stepColumn(int delta, int row, bool extend);
    int goToRow(int row, int target, int lastRow, bool extend);
    // The row of the cursor column's last key before / first key after `row`
    // (`direction` -1 / 1), or -1 when there is none.
    int keyRow(int row, int direction) const;

    bool hasSelection() const { return selecting; }
    void clearSelection() { selecting = false; }
    // The selection's rows and its columns [firstColumn, lastColumn]; false without one.
    bool selection(RowRange& rows, int& firstColumn, int& lastColumn) const;

    // Edits at cursor row `row`, of the block: the selection, else the
    // cursor's cell. Each changes the tracks in one undo step and is true
    // when anything changed; false when nothing did, with `message` saying
    // why where there is a reason to tell (a refusal, a word that is no number).
    // The cursor cell's value: the key's, or a new key's (the interpolation
    // of the key before it, Linear when none) when the row holds none.
    bool typeValue(int row, const std::string& text, std::string& message);
    // A key on the cursor cell, with the value the curve has there.
    bool insertKey(int row, std::string& message);
    bool keyAtCursor(int row) const;
    float cursorKeyValue(int row) const;  // the key's value (keyAtCursor true)
    bool deleteKeys(int row, std::string& message);
    bool cycleTypes(int row, std::string& message);
    // Copy keeps the block's keys per column, rows from the block's first;
    // paste puts them at the cursor into as many columns from the cursor's on,
    // each replacing the span as long as the one copied (keys there go);
    // refused when fewer columns follow the cursor or a folded group is among
    // them. Cut is a copy, then the block's keys deleted.
    bool copy(int row, std::string& message);
    bool cut(int row, std::string& message);
    bool paste(int row, std::string& message);
    bool bias(int row, int sign, std::string& message);  // by ± biasStep()
    bool scale(int row, const std::string& factorText, std::string& message);
    bool setValues(int row, const std::string& text, std::string& message);
    // The block's keys moved `delta` rows in time; the selection and the
    // cursor go with them (`row` becomes the cursor's new row). Refused when a
    // key would go before row 0 or onto a key outside the block.
    bool moveInTime(int& row, int delta, std::string& message);
    // As many rows as the block is high, at its first row, in its tracks.
    bool insertRows(int row, std::string& message);
    bool deleteRows(int row, std::string& message);

    // The bias step: 0.01, 0.1, 1, 10 or 100.
    double biasStep() const;
    void smallerStep();
    void largerStep();

    GridPivot pivot() const { return pivotKind; }
    double pivotValue() const { return typedPivot; }
    // The next pivot: first key, zero, the typed value.
    void nextPivot();
    bool setPivotValue(const std::string& text, std::string& message);

    // Rows marked by the maker, ascending.
    const std::vector<int>& bookmarks() const { return marks; }
    void setBookmarks(std::vector<int> rows);
    void toggleBookmark(int row);
    // The bookmark before / after `row` (`direction` -1 / 1), or -1.
    int bookmarkRow(int row, int direction) const;

    // The rows and tracks an edit at `row` acts on.
    struct Block {
        RowRange rows;
        std::vector<int> tracks;
    };
    Block block(int row) const;

private:
    void rebuild();
    // Commits new keys of several tracks as one undo step; those equal to the
    // current keys are left out. True when any changed.
    bool commit(const std::vector<std::pair<int, TrackKeys>>& changes);
    // One edit of a track's keys in the block's rows: true when they changed;
    // false with `why` set when refused.
    using TrackEdit = std::function<bool(TrackKeys& keys, RowRange rows, std::string& why)>;
    // The edit applied to every track of the block at `row`, as one undo
    // step; a refusal of any track changes nothing and names the track.
    bool editBlock(int row, const TrackEdit& edit, std::string& message);
    bool selectionHeld(int row, bool extend);
    bool parseValue(const std::string& text, double& value, std::string& message) const;

    EditHistory& edits;
    std::vector<int> groupTracks;     // what showTracks was given
    std::vector<GridColumn> shown;
    std::vector<int> folded;          // fixed groups shown folded
    std::string nameFilter;
    int cursor = 0;                   // index in `shown`
    int cursorTrackWanted = -1;       // the track the cursor is on, kept across rebuilds
    bool selecting = false;
    int anchorRow = 0, anchorColumn = 0, endRow = 0, endColumn = 0;
    std::vector<KeyClipboard> clipboard;  // one per copied column
    int stepIndex = 2;                // into the bias steps
    GridPivot pivotKind = GridPivot::FirstKey;
    double typedPivot = 0.0;
    std::vector<int> marks;
};

// The fixed group (index of fixedTrackGroups()) that holds `track`, or -1.
int groupOfTrack(int track);
