/*
 * Draws the row grid into the current ImGui window each frame: a gutter of row numbers, times and
 * bookmark ticks at the left, then the grid's columns from the leftmost shown one until the room
 * runs out. Everything drawn comes from the RowGrid and EditHistory the frame points to; the view
 * itself keeps only the leftmost column, the row count and this frame's column widths. Widths are
 * measured lazily once per frame, so the pass that scrolls the columns and the pass that draws
 * them agree. The rows shown are centred on the cursor row.
 */
#include "studio/row_grid_view.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "studio/interpolation_style.h"
#include "studio/key_edits.h"
#include "studio/track_groups.h"

namespace {

constexpr float kCellPad = 10.0f;  // between two columns' texts

const ImU32 kBack = IM_COL32(16, 18, 24, 215);
const ImU32 kBeatRow = IM_COL32(255, 255, 255, 14);
const ImU32 kBarRow = IM_COL32(255, 255, 255, 34);
const ImU32 kCursorRow = IM_COL32(120, 40, 40, 150);
const ImU32 kCursorCell = IM_COL32(255, 220, 60, 255);
const ImU32 kSelection = IM_COL32(80, 120, 220, 100);
const ImU32 kKeyText = IM_COL32(240, 240, 240, 255);
const ImU32 kCurveText = IM_COL32(120, 124, 136, 255);
const ImU32 kGutterText = IM_COL32(150, 150, 160, 255);
const ImU32 kHeaderText = IM_COL32(210, 210, 220, 255);
const ImU32 kGroupText = IM_COL32(150, 170, 210, 255);
const ImU32 kUnsaved = IM_COL32(255, 160, 60, 255);
const ImU32 kUnreadable = IM_COL32(255, 80, 80, 255);
const ImU32 kBookmark = IM_COL32(255, 160, 60, 255);
const ImU32 kFolded = IM_COL32(60, 66, 84, 160);

// One cell's text this frame: the value, with six significant digits in the
// point notation of the choreography text.
struct Cell {
    // Six significant digits in general notation fit with room to spare, e.g. "-1.23457e+06" is
    // twelve characters.
    char text[24];
    int length = 0;
    int type = -1;  // the key's interpolation; -1 between keys
};

void formatCell(double value, Cell& cell) {
    // The last byte is kept out of to_chars so the terminator always fits; if the conversion fails
    // the cell shows empty text.
    const std::to_chars_result result =
        std::to_chars(cell.text, cell.text + sizeof cell.text - 1, value, std::chars_format::general, 6);
    cell.length = result.ec == std::errc() ? int(result.ptr - cell.text) : 0;
    cell.text[cell.length] = '\0';
}

// The track's name without its group's ("overlay07.alpha" -> "alpha").
const char* shortName(const std::string& name, int group) {
    const std::vector<TrackGroup>& groups = fixedTrackGroups();
    if (group < 0 || group >= int(groups.size())) return name.c_str();
    const std::string& prefix = groups[std::size_t(group)].name;
    // The name must be longer than the prefix plus the dot, so a bare "group." keeps its full
    // text; the returned pointer points into `name`'s own characters.
    if (name.size() > prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 && name[prefix.size()] == '.')
        return name.c_str() + prefix.size() + 1;
    return name.c_str();
}

}  // namespace

void RowGridView::draw(const RowGridFrame& frame) {
    const RowGrid& grid = *frame.grid;
    const EditHistory& edits = *frame.edits;
    const std::vector<GridColumn>& columns = grid.columns();
    const std::vector<TrackGroup>& groups = fixedTrackGroups();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    // Whole pixels per line, so every row starts on a pixel boundary.
    const float line = std::floor(ImGui::GetTextLineHeight() + 2.0f);
    // Two header lines: group names on the first, the tracks' short names on the second.
    const float header = 2.0f * line;
    // E.g. 400 pixels of room with 16-pixel lines gives (400 - 32) / 16 = 23 rows.
    rows = std::max(0, int((room.y - header) / line));
    if (rows == 0 || room.x < 60.0f) return;
    // With 23 rows, topRow is cursorRow - 11; near the start it is negative and those rows are
    // skipped below.
    const int topRow = frame.cursorRow - rows / 2;
    // Sized from a sample of the widest gutter text: a six-digit row, the time and a space.
    const float gutter = ImGui::CalcTextSize("000000 0:00.000 ").x + 8.0f;
    // Room after each value for its interpolation mark.
    const float markWidth = ImGui::CalcTextSize("~").x + 2.0f;
    const float left = origin.x + gutter, right = origin.x + room.x;
    const float top = origin.y + header;

    draw->AddRectFilled(origin, ImVec2(right, origin.y + room.y), kBack);

    // Each column's cells for the rows shown, and the width that fits the
    // widest value (or the track's name), from the first column shown on
    // until the room is full; the first column shown follows the cursor.
    const int cursor = grid.cursorColumn();
    // The leftmost column jumps left to the cursor at once; the clamp keeps it valid when the
    // column count shrank.
    if (cursor < firstColumn) firstColumn = cursor;
    firstColumn = std::clamp(firstColumn, 0, std::max(0, int(columns.size()) - 1));
    widths.assign(columns.size(), 0.0f);
    // Zero means not yet measured this frame; every measured width includes kCellPad, so it is
    // never zero.
    auto measure = [&](int c) {
        if (widths[std::size_t(c)] > 0.0f) return widths[std::size_t(c)];
        const GridColumn& column = columns[std::size_t(c)];
        float width;
        if (column.track < 0) {
            width = ImGui::CalcTextSize(groups[std::size_t(column.group)].name.c_str()).x;
        } else {
            width = ImGui::CalcTextSize(shortName(edits.name(column.track), column.group)).x;
            const TrackKeys& keys = edits.keys(column.track);
            Cell cell;
            // Only the rows on screen are measured, so a column's width changes as the grid
            // scrolls.
            for (int r = 0; r < rows; ++r) {
                const int row = topRow + r;
                if (row < 0 || row > frame.lastRow) continue;
                formatCell(keysValueAt(keys, row), cell);
                width = std::max(width, ImGui::CalcTextSize(cell.text, cell.text + cell.length).x + markWidth);
            }
        }
        return widths[std::size_t(c)] = width + kCellPad;
    };
    auto spanTo = [&](int last) {
        float width = 0.0f;
        for (int c = firstColumn; c <= last; ++c) width += measure(c);
        return width;
    };
    while (firstColumn < cursor && spanTo(cursor) > right - left) ++firstColumn;

    // Rows: the beat grid, the cursor row, the gutter with row, time and bookmark.
    const std::vector<int>& marks = grid.bookmarks();
    // E.g. 8 rows per beat times 4 beats gives 32; a zero product leaves bars unshaded.
    const int rowsPerBar = frame.rowsPerBeat * frame.beatsPerBar;
    char gutterText[48];
    for (int r = 0; r < rows; ++r) {
        const int row = topRow + r;
        if (row < 0 || row > frame.lastRow) continue;
        const float y = top + float(r) * line;
        // The cursor row's shading wins over a bar's, which wins over a beat's.
        if (row == frame.cursorRow) draw->AddRectFilled(ImVec2(origin.x, y), ImVec2(right, y + line), kCursorRow);
        else if (rowsPerBar > 0 && row % rowsPerBar == 0) draw->AddRectFilled(ImVec2(origin.x, y), ImVec2(right, y + line), kBarRow);
        else if (frame.rowsPerBeat > 0 && row % frame.rowsPerBeat == 0)
            draw->AddRectFilled(ImVec2(origin.x, y), ImVec2(right, y + line), kBeatRow);
        const double seconds = frame.rowsPerSecond > 0.0 ? row / frame.rowsPerSecond : 0.0;
        // Rounded to whole milliseconds: row 100 at 8 rows per second is 12.5 s, 12500 ms, "   100
        // 0:12.500".
        const int millis = int(std::floor(seconds * 1000.0 + 0.5));
        std::snprintf(gutterText, sizeof gutterText, "%6d %d:%02d.%03d", row, millis / 60000, millis / 1000 % 60,
                      millis % 1000);
        draw->AddText(ImVec2(origin.x + 4.0f, y + 1.0f), kGutterText, gutterText);
        // The binary search needs the bookmarks ascending.
        if (std::binary_search(marks.begin(), marks.end(), row))
            draw->AddRectFilled(ImVec2(left - 7.0f, y + 3.0f), ImVec2(left - 3.0f, y + line - 3.0f), kBookmark);
    }

    RowRange selectedRows;
    int selectedFirst = 0, selectedLast = -1;
    const bool selecting = grid.selection(selectedRows, selectedFirst, selectedLast);
    // Columns are clipped to the area right of the gutter, so one running past the right edge is
    // cut off there.
    draw->PushClipRect(ImVec2(left, origin.y), ImVec2(right, origin.y + room.y), true);
    float x = left;
    Cell cell;
    for (int c = firstColumn; c < int(columns.size()) && x < right; ++c) {
        const GridColumn& column = columns[std::size_t(c)];
        const float width = measure(c);
        // The group's name over its first column shown; the track's short name under it.
        if (c == firstColumn || columns[std::size_t(c - 1)].group != column.group)
            draw->AddText(ImVec2(x, origin.y), kGroupText, groups[std::size_t(column.group)].name.c_str());
        if (column.track < 0) {
            // A folded group is one shaded block, narrower by half the pad, with "+" on the
            // track-name line.
            draw->AddRectFilled(ImVec2(x, top), ImVec2(x + width - kCellPad * 0.5f, top + float(rows) * line), kFolded);
            draw->AddText(ImVec2(x, origin.y + line), kGutterText, "+");
        } else {
            const bool unsaved = edits.unsaved(column.track);
            // The list may be absent or shorter than the track count; then the track counts as
            // readable. Red wins over orange.
            const bool unreadable = frame.unreadable && std::size_t(column.track) < frame.unreadable->size() &&
                                    (*frame.unreadable)[std::size_t(column.track)];
            draw->AddText(ImVec2(x, origin.y + line), unreadable ? kUnreadable : unsaved ? kUnsaved : kHeaderText,
                          shortName(edits.name(column.track), column.group));
            const TrackKeys& keys = edits.keys(column.track);
            // The keys in the rows shown, walked in step with the rows.
            int next = previousKey(keys, topRow) + 1;
            for (int r = 0; r < rows; ++r) {
                const int row = topRow + r;
                if (row < 0 || row > frame.lastRow) continue;
                while (next < int(keys.size()) && keys[std::size_t(next)].row < row) ++next;
                const bool onKey = next < int(keys.size()) && keys[std::size_t(next)].row == row;
                const float y = top + float(r) * line;
                // On a key its stored value is shown bright; between keys keysValueAt gives the
                // curve's value, drawn dimmed.
                formatCell(onKey ? double(keys[std::size_t(next)].value) : keysValueAt(keys, row), cell);
                draw->AddText(ImVec2(x, y + 1.0f), onKey ? kKeyText : kCurveText, cell.text, cell.text + cell.length);
                if (onKey) {
                    const char mark[2] = {interpolationMark(keys[std::size_t(next)].type), '\0'};
                    // The mark sits right-aligned in the space measure reserved with markWidth.
                    draw->AddText(ImVec2(x + width - kCellPad - markWidth + 2.0f, y + 1.0f),
                                  interpolationColour(keys[std::size_t(next)].type), mark);
                }
            }
        }
        if (selecting && c >= selectedFirst && c <= selectedLast) {
            const float y0 = top + float(std::max(selectedRows.from - topRow, 0)) * line;
            const float y1 = top + float(std::min(selectedRows.to - topRow + 1, rows)) * line;
            if (y1 > y0) draw->AddRectFilled(ImVec2(x - 3.0f, y0), ImVec2(x + width - 3.0f, y1), kSelection);
        }
        if (c == cursor) {
            // cursorRow - topRow is rows / 2, so the outline sits on the middle line.
            const float y = top + float(frame.cursorRow - topRow) * line;
            draw->AddRect(ImVec2(x - 3.0f, y), ImVec2(x + width - 3.0f, y + line), kCursorCell);
        }
        x += width;
    }
    draw->PopClipRect();
    // Claims the whole room so ImGui's layout moves past the area drawn by hand.
    ImGui::Dummy(room);
}
