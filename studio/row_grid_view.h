#pragma once

// The row grid on screen: rows down at the music's pace, one column per track
// of the grid, the cursor row (the play head's) in the middle. A cell on a key
// shows its value and a mark for its interpolation; a cell between keys the
// curve's value there, dimmed. Beat and bar rows are lit from the beat grid;
// the row number and its time stand at the left, bookmarks beside them.
// Drawn with the tools UI (Dear ImGui) into the current ImGui window's
// remaining room; makes no GL calls. Main thread only.

#include <string>
#include <vector>

#include "studio/edit_history.h"
#include "studio/row_grid.h"

struct RowGridFrame {
    const RowGrid* grid = nullptr;
    const EditHistory* edits = nullptr;
    int cursorRow = 0;
    int lastRow = 0;  // the show's last row
    int rowsPerBeat = 8, beatsPerBar = 4;
    double rowsPerSecond = 0;
    const std::vector<bool>* unreadable = nullptr;  // per track: its file cannot be read
};

class RowGridView {
public:
    void draw(const RowGridFrame& frame);
    // How many rows the last frame showed.
    int rowsShown() const { return rows; }

private:
    int firstColumn = 0;  // the leftmost column shown; follows the cursor
    int rows = 0;
    std::vector<float> widths;  // per column, this frame
};
