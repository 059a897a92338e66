/*
 * Turns the row grid's keys into edits, cursor moves and field openings, and draws the grid with
 * its status line. The grid's cursor row is the play head's row, taken from rowAtSeconds of the
 * key's or frame's time. Moving the cursor therefore means asking the studio, through
 * EditorRequest, to seek and hold the clock there. After every grid key, actOnGridKey calls
 * followGridCursor so the selected track and key match the cursor. Value fields opened here also
 * hold the clock on the cursor row, so a typed value goes to the row shown.
 */
#include <SDL/SDL.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "studio/track_editor.h"
#include "sync/music.h"
#include "sync/number_text.h"

// The track editor's row grid view: what its keys do, and the grid on screen.

// The grid's cursor is the selected track, and its key on the cursor row the selected key.
void TrackEditor::followGridCursor(int row) {
    selectedTrack = grid.cursorTrack();
    selectedKey = -1;
    // A negative cursor track means the group is folded: no track, and so no key, is selected.
    if (selectedTrack < 0) return;
    const TrackKeys& keys = edits.keys(selectedTrack);
    // Looking before row + 1 lets a key on the row itself be found; it is kept only when it stands
    // exactly on the row, so a key further up selects nothing.
    const int before = previousKey(keys, row + 1);
    if (before >= 0 && keys[std::size_t(before)].row == row) selectedKey = before;
}

void TrackEditor::holdOnCursorRow(const EditorKeyContext& at, EditorRequest& request) const {
    // The start time of the play head's row.
    const double rowTime = rowAtSeconds(at.seconds) / kRowsPerSecond;
    // A stopped clock already within 1e-9 s of that start gets no seek; a running clock is always
    // held.
    if (!at.playing && std::fabs(at.seconds - rowTime) < 1e-9) return;
    request.seekTo = rowTime;
    request.holdClock = true;
}

namespace {

// The character a key that starts a number types: a digit, '-' or '.'.
char numberStart(SDLKey key) {
    // Main and keypad digits map alike, e.g. SDLK_KP7 gives '7'; any key that is neither a digit
    // nor a minus types '.'.
    if (key >= SDLK_0 && key <= SDLK_9) return char('0' + (key - SDLK_0));
    if (key >= SDLK_KP0 && key <= SDLK_KP9) return char('0' + (key - SDLK_KP0));
    if (key == SDLK_MINUS || key == SDLK_KP_MINUS) return '-';
    return '.';
}

const char* pivotName(GridPivot pivot) {
    switch (pivot) {
        case GridPivot::FirstKey: return "first key";
        case GridPivot::Zero: return "0";
        case GridPivot::Value: return "typed";
    }
    // Reached only by a value outside the enum.
    return "";
}

}  // namespace

void TrackEditor::actOnGridKey(GridKey action, const SDL_keysym& key, const EditorKeyContext& at,
                               EditorRequest& request) {
    // Every move starts from the play head's row, not a stored cursor. The studio acts on seekTo
    // only after this call, so cursorRow carries the row reached to followGridCursor at the end.
    const int row = rowAtSeconds(at.seconds);
    int cursorRow = row;
    // The cursor's row is the play head's: a move seeks there and holds the clock.
    auto goTo = [&](int target, bool extend) {
        // The play head seeks to the row goToRow returns; `extend` is true only for the Select
        // keys.
        cursorRow = grid.goToRow(row, target, at.lastRow, extend);
        request.seekTo = cursorRow / kRowsPerSecond;
        request.holdClock = true;
    };
    auto note = [&](bool changed, const std::string& why) {
        // Only a refused edit that gives a reason replaces the message; a successful one leaves
        // the last message standing.
        if (!changed && !why.empty()) message = why;
    };
    // A field opened holds the clock on the cursor row, so the value goes
    // where the maker began typing and the picture shows that row.
    auto openGridField = [&](Field kind, const std::string& text) {
        openField(kind, text);
        holdOnCursorRow(at, request);
    };
    std::string why;
    const int beat = beats.rowsPerBeat;
    switch (action) {
        case GridKey::RowUp: goTo(row - 1, false); break;
        case GridKey::RowDown: goTo(row + 1, false); break;
        case GridKey::BeatUp: goTo(row - beat, false); break;
        case GridKey::BeatDown: goTo(row + beat, false); break;
        case GridKey::FirstRow: goTo(0, false); break;
        case GridKey::LastRow: goTo(at.lastRow, false); break;
        case GridKey::SelectRowUp: goTo(row - 1, true); break;
        case GridKey::SelectRowDown: goTo(row + 1, true); break;
        case GridKey::SelectBeatUp: goTo(row - beat, true); break;
        case GridKey::SelectBeatDown: goTo(row + beat, true); break;
        case GridKey::SelectFirstRow: goTo(0, true); break;
        case GridKey::SelectLastRow: goTo(at.lastRow, true); break;
        case GridKey::ColumnLeft: grid.stepColumn(-1, row, false); break;
        case GridKey::ColumnRight: grid.stepColumn(1, row, false); break;
        case GridKey::SelectColumnLeft: grid.stepColumn(-1, row, true); break;
        case GridKey::SelectColumnRight: grid.stepColumn(1, row, true); break;
        case GridKey::PreviousKey:
        case GridKey::NextKey: {
            const int direction = action == GridKey::PreviousKey ? -1 : 1;
            const int to = grid.keyRow(row, direction);
            if (to >= 0) goTo(to, false);
            else message = direction < 0 ? "no key above the cursor" : "no key below the cursor";
            break;
        }
        case GridKey::StartNumber:
            // A folded group has no column to type into; otherwise the field opens holding the
            // typed character, e.g. "-" for the minus key.
            if (grid.cursorTrack() < 0) message = "unfold the group (F) to type into its tracks";
            else openGridField(Field::Value, std::string(1, numberStart(key.sym)));
            break;
        case GridKey::Enter:
            // Enter opens the value of the key on the cursor's cell, formatted with precision 9,
            // or inserts a key when the cell is empty.
            if (grid.keyAtCursor(row))
                openGridField(Field::Value, formatNumber(grid.cursorKeyValue(row), NumberNotation::General, 9));
            else note(grid.insertKey(row, why), why);
            break;
        case GridKey::DeleteKeys: note(grid.deleteKeys(row, why), why); break;
        case GridKey::CycleType: note(grid.cycleTypes(row, why), why); break;
        case GridKey::Copy: grid.copy(row, message); break;
        case GridKey::Cut:
            // Unlike the edits routed through note, cut always reports its `why`, whether it
            // succeeded or not.
            grid.cut(row, why);
            message = why;
            break;
        case GridKey::Paste: note(grid.paste(row, why), why); break;
        case GridKey::BiasUp: note(grid.bias(row, 1, why), why); break;
        case GridKey::BiasDown: note(grid.bias(row, -1, why), why); break;
        case GridKey::SmallerStep:
        case GridKey::LargerStep:
            if (action == GridKey::SmallerStep) grid.smallerStep();
            else grid.largerStep();
            message = "bias step " + formatNumber(grid.biasStep(), NumberNotation::General, 6);
            break;
        case GridKey::Scale: openGridField(Field::Scale, ""); break;
        case GridKey::NextPivot:
            grid.nextPivot();
            // Cycling onto the typed pivot opens its field with the current pivot value; the
            // message still names the new pivot either way.
            if (grid.pivot() == GridPivot::Value)
                openGridField(Field::Pivot, formatNumber(grid.pivotValue(), NumberNotation::General, 9));
            message = std::string("scale pivot: ") + pivotName(grid.pivot());
            break;
        case GridKey::SetValue: openGridField(Field::SetValues, ""); break;
        case GridKey::MoveEarlier:
        case GridKey::MoveLater: {
            int moved = row;
            // On success moveInTime leaves in `moved` the row the cursor follows to.
            if (grid.moveInTime(moved, action == GridKey::MoveEarlier ? -1 : 1, why)) {
                // The cursor goes with the keys, and the moved block stays selected.
                cursorRow = moved;
                request.seekTo = moved / kRowsPerSecond;
                request.holdClock = true;
            } else {
                message = why;
            }
            break;
        }
        case GridKey::InsertRows: note(grid.insertRows(row, why), why); break;
        case GridKey::DeleteRows: note(grid.deleteRows(row, why), why); break;
        case GridKey::Bookmark:
            grid.toggleBookmark(row);
            break;
        case GridKey::PreviousBookmark:
        case GridKey::NextBookmark: {
            const int to = grid.bookmarkRow(row, action == GridKey::PreviousBookmark ? -1 : 1);
            if (to >= 0) goTo(to, false);
            else message = action == GridKey::PreviousBookmark ? "no bookmark above" : "no bookmark below";
            break;
        }
        case GridKey::NextGroup: cycleGroup(1, true); break;
        case GridKey::PreviousGroup: cycleGroup(-1, true); break;
        case GridKey::Fold: grid.toggleFold(); break;
        case GridKey::FoldOthers: grid.foldOthers(); break;
        // Unlike the value fields, the filter field opens without holding the clock.
        case GridKey::Filter: openField(Field::Filter, grid.filter()); break;
    }
    // Runs after every action, refused ones included, so the selection always matches the cursor's
    // track and its key on cursorRow.
    followGridCursor(cursorRow);
}

void TrackEditor::drawGrid(const EditorFrame& frame) {
    const int row = rowAtSeconds(frame.seconds);
    ImGui::SameLine();
    // A typed pivot shows its number with precision 6; the other pivots show their name.
    const std::string pivotText = grid.pivot() == GridPivot::Value
                                      ? formatNumber(grid.pivotValue(), NumberNotation::General, 6)
                                      : pivotName(grid.pivot());
    const int track = grid.cursorTrack();
    // The filter part appears only when a filter is set, quoted after "names with".
    ImGui::Text("%s  row %d  step %s  pivot %s%s%s%s", track >= 0 ? edits.name(track).c_str() : "(folded)", row,
                formatNumber(grid.biasStep(), NumberNotation::General, 6).c_str(), pivotText.c_str(),
                grid.filter().empty() ? "" : "  names with \"", grid.filter().c_str(),
                grid.filter().empty() ? "" : "\"");
    // The open field, if any, is drawn before the grid and is given the play head's row.
    drawField(row);
    RowGridFrame gridFrame;
    gridFrame.grid = &grid;
    gridFrame.edits = &edits;
    // The grid's cursor row is the play head's row; the frame points at members and frame data
    // that stay valid for this draw call.
    gridFrame.cursorRow = row;
    gridFrame.lastRow = frame.lastRow;
    gridFrame.rowsPerBeat = beats.rowsPerBeat;
    gridFrame.beatsPerBar = beats.beatsPerBar;
    gridFrame.rowsPerSecond = kRowsPerSecond;
    gridFrame.unreadable = frame.unreadable;
    gridView.draw(gridFrame);
}

