/*
 * Edits a grid of track columns and rows. The columns are the tracks a caller chose to show,
 * filtered by name, with each run of a folded group's tracks collapsed into one column that has no
 * track. The cursor column, or a rectangular selection, picks the block that each edit acts on. A
 * block edit runs one edit function on copies of each track's keys and hands them to the edit
 * history only if no track refused, grouping several tracks in one gesture. Each method here that
 * changes the tracks, filter or folding calls rebuild, so the cursor always indexes the current
 * columns.
 */
#include "studio/row_grid.h"

#include <algorithm>
#include <cmath>

#include "studio/track_groups.h"

namespace {

// Bias step choices, smallest first; stepIndex indexes them and smallerStep and largerStep clamp
// it to 0..kBiasStepCount-1.
constexpr double kBiasSteps[] = {0.01, 0.1, 1.0, 10.0, 100.0};
constexpr int kBiasStepCount = sizeof kBiasSteps / sizeof kBiasSteps[0];

// Index of the key exactly on row, or -1. For example, with keys at rows 4 and 8 and row 6, the
// lookup finds the key at 4, whose row is not 6, so -1.
int keyOnRow(const TrackKeys& keys, int row) {
    const int before = previousKey(keys, row + 1);  // the last key at or before the row
    return before >= 0 && keys[std::size_t(before)].row == row ? before : -1;
}

}  // namespace

// Builds a track-to-group table once, sized to the largest listed track, with -1 for tracks that
// no group lists. A track listed in two groups keeps the later one, and negative or unlisted
// tracks give -1.
int groupOfTrack(int track) {
    static const std::vector<int> groupOf = [] {
        std::vector<int> made;
        const std::vector<TrackGroup>& groups = fixedTrackGroups();
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (int t : groups[g].tracks) {
                if (t >= int(made.size())) made.resize(std::size_t(t) + 1, -1);
                made[std::size_t(t)] = int(g);
            }
        return made;
    }();
    return track >= 0 && track < int(groupOf.size()) ? groupOf[std::size_t(track)] : -1;
}

RowGrid::RowGrid(EditHistory& history) : edits(history) {}

// Drops tracks outside 0..trackCount-1 and keeps the given order, duplicates included.
void RowGrid::showTracks(const std::vector<int>& tracks) {
    groupTracks.clear();
    for (int track : tracks)
        if (track >= 0 && track < edits.trackCount()) groupTracks.push_back(track);
    rebuild();
}

// An empty text shows every track; otherwise a track stays only if its name contains the text,
// with letter case counted.
void RowGrid::setFilter(const std::string& text) {
    nameFilter = text;
    rebuild();
}

void RowGrid::rebuild() {
    const int wanted = cursorTrackWanted;
    // Read before shown is cleared: the cursor's group is the fallback when there is no track to
    // return to.
    const int wantedGroup = !shown.empty() ? shown[std::size_t(cursor)].group : -1;
    shown.clear();
    for (int track : groupTracks) {
        if (!nameFilter.empty() && edits.name(track).find(nameFilter) == std::string::npos) continue;
        const int group = groupOfTrack(track);
        const bool isFolded = std::find(folded.begin(), folded.end(), group) != folded.end();
        if (!isFolded) {
            shown.push_back({track, group});
        } else if (shown.empty() || shown.back().group != group || shown.back().track >= 0) {
            shown.push_back({-1, group});
        }
    }
    // Any selection ends, because its column indices referred to the old list.
    selecting = false;
    // The cursor stays on its track, else goes to its group's first column
    // (folded or not), else to the first column.
    int found = -1;
    for (std::size_t c = 0; c < shown.size() && found < 0; ++c)
        if (wanted >= 0 && shown[c].track == wanted) found = int(c);
    // With a wanted track, its group; otherwise the group the cursor sat on, such as a folded
    // column's.
    const int group = wanted >= 0 ? groupOfTrack(wanted) : wantedGroup;
    for (std::size_t c = 0; c < shown.size() && found < 0; ++c)
        if (shown[c].group == group) found = int(c);
    // With no columns, cursor becomes 0 and cursorTrack gives -1.
    cursor = std::max(found, 0);
    // Only a real track becomes the wanted one, so a cursor landing on a folded column still
    // remembers the track it came from.
    if (cursorTrack() >= 0) cursorTrackWanted = cursorTrack();
}

void RowGrid::toggleFold() {
    if (shown.empty()) return;
    const int group = shown[std::size_t(cursor)].group;
    const auto at = std::find(folded.begin(), folded.end(), group);
    if (at != folded.end()) {
        folded.erase(at);
    } else {
        folded.push_back(group);
        cursorTrackWanted = -1;  // the cursor stays on the folded column
    }
    rebuild();
}

// Works as a toggle: if anything is folded, everything unfolds. Otherwise every group among the
// chosen tracks is folded except the cursor's, each listed once. The no-group value -1 is folded
// too when it is not the cursor's group.
void RowGrid::foldOthers() {
    if (!folded.empty()) {
        folded.clear();
    } else {
        const int keep = shown.empty() ? -1 : shown[std::size_t(cursor)].group;
        for (int track : groupTracks) {
            const int group = groupOfTrack(track);
            if (group != keep && std::find(folded.begin(), folded.end(), group) == folded.end())
                folded.push_back(group);
        }
    }
    rebuild();
}

int RowGrid::cursorTrack() const { return shown.empty() ? -1 : shown[std::size_t(cursor)].track; }

// Fails for -1 and for a track that has no column of its own (filtered out or folded); the
// selection is left as it was.
bool RowGrid::placeCursorOn(int track) {
    for (std::size_t c = 0; c < shown.size(); ++c)
        if (shown[c].track == track && track >= 0) {
            cursor = int(c);
            cursorTrackWanted = track;
            return true;
        }
    return false;
}

// Without extend, the selection ends. With extend, the first call anchors both ends at the
// cursor's cell before the move, and the caller's move then sets endRow or endColumn. Example:
// cursor on column 2 at row 10 with Shift+Right gives anchor and end (10,2), then stepColumn sets
// endColumn to 3.
bool RowGrid::selectionHeld(int row, bool extend) {
    if (!extend) {
        selecting = false;
        return false;
    }
    if (!selecting) {
        selecting = true;
        anchorRow = endRow = row;
        anchorColumn = endColumn = cursor;
    }
    return true;
}

void RowGrid::stepColumn(int delta, int row, bool extend) {
    if (shown.empty()) return;
    const bool held = selectionHeld(row, extend);
    // Stops at the first and last column without wrapping.
    cursor = std::clamp(cursor + delta, 0, int(shown.size()) - 1);
    cursorTrackWanted = cursorTrack();
    if (held) endColumn = cursor;
}

// Clamps target to 0..lastRow, treating a negative lastRow as 0, and returns it; the grid stores
// the row only as a selection end.
int RowGrid::goToRow(int row, int target, int lastRow, bool extend) {
    const bool held = selectionHeld(row, extend);
    const int to = std::clamp(target, 0, std::max(0, lastRow));
    if (held) endRow = to;
    return to;
}

// Row of the cursor track's neighbouring key that previousKey or nextKey picks (earlier for
// direction < 0), or -1 if there is none or the cursor is on a folded column.
int RowGrid::keyRow(int row, int direction) const {
    const int track = cursorTrack();
    if (track < 0) return -1;
    const TrackKeys& keys = edits.keys(track);
    const int index = direction < 0 ? previousKey(keys, row) : nextKey(keys, row);
    return index < 0 ? -1 : keys[std::size_t(index)].row;
}

bool RowGrid::selection(RowRange& rows, int& firstColumn, int& lastColumn) const {
    if (!selecting) return false;
    rows = {std::min(anchorRow, endRow), std::max(anchorRow, endRow)};
    firstColumn = std::min(anchorColumn, endColumn);
    lastColumn = std::max(anchorColumn, endColumn);
    return true;
}

// With no selection the block is the cursor's column at row alone. Folded columns add no track, so
// a block of only folded columns edits nothing.
RowGrid::Block RowGrid::block(int row) const {
    Block made;
    RowRange rows;
    int first = cursor, last = cursor;
    if (!selection(rows, first, last)) rows = {row, row};
    made.rows = rows;
    for (int c = first; c <= last && c < int(shown.size()); ++c)
        if (shown[std::size_t(c)].track >= 0) made.tracks.push_back(shown[std::size_t(c)].track);
    return made;
}

// Several changes are grouped in one gesture unless a gesture is already open, in which case the
// caller's gesture holds them. Because apply is written before ||, it runs for every change even
// after one has succeeded.
bool RowGrid::commit(const std::vector<std::pair<int, TrackKeys>>& changes) {
    const bool ownGesture = !edits.gestureOpen() && changes.size() > 1;
    if (ownGesture) edits.beginGesture();
    bool any = false;
    for (const auto& change : changes) any = edits.apply(change.first, change.second) || any;
    if (ownGesture) edits.endGesture();
    return any;
}

// A track the edit leaves unchanged without a reason is skipped. The first reason stops the whole
// edit before anything is applied, and with several tracks that reason is prefixed by the track's
// name.
bool RowGrid::editBlock(int row, const TrackEdit& edit, std::string& message) {
    message.clear();
    const Block at = block(row);
    std::vector<std::pair<int, TrackKeys>> changes;
    for (int track : at.tracks) {
        TrackKeys keys = edits.keys(track);
        std::string why;
        if (edit(keys, at.rows, why)) {
            changes.emplace_back(track, keys);
        } else if (!why.empty()) {
            message = at.tracks.size() > 1 ? edits.name(track) + ": " + why : why;
            return false;
        }
    }
    return commit(changes);
}

bool RowGrid::parseValue(const std::string& text, double& value, std::string& message) const {
    if (!keyNumberFromText(text, value)) {
        message = "not a value: \"" + text + "\"";
        return false;
    }
    return true;
}

// Puts the typed value on the cursor track's key at row, inserting a key first if none is there. A
// negative row fails without setting a message, and only after the text has parsed.
bool RowGrid::typeValue(int row, const std::string& text, std::string& message) {
    const int track = cursorTrack();
    if (track < 0) {
        message = "unfold the group (F) to type into its tracks";
        return false;
    }
    double value = 0.0;
    if (!parseValue(text, value, message)) return false;
    if (row < 0) return false;
    TrackKeys keys = edits.keys(track);
    int index = keyOnRow(keys, row);
    // The free function on TrackKeys, not this member; its selected index is taken as the new
    // key's.
    if (index < 0) index = ::insertKey(keys, row).selected;
    setKeyValue(keys, index, float(value));
    return commit({{track, keys}});
}

bool RowGrid::insertKey(int row, std::string& message) {
    const int track = cursorTrack();
    if (track < 0) {
        message = "unfold the group (F) to put keys into its tracks";
        return false;
    }
    TrackKeys keys = edits.keys(track);
    // When ::insertKey reports no change, nothing is committed and message is left as it was.
    return ::insertKey(keys, row).changed && commit({{track, keys}});
}

bool RowGrid::keyAtCursor(int row) const {
    const int track = cursorTrack();
    return track >= 0 && keyOnRow(edits.keys(track), row) >= 0;
}

// 0 on a folded column or where the row has no key.
float RowGrid::cursorKeyValue(int row) const {
    const int track = cursorTrack();
    const int index = track >= 0 ? keyOnRow(edits.keys(track), row) : -1;
    return index >= 0 ? edits.keys(track)[std::size_t(index)].value : 0.0f;
}

bool RowGrid::deleteKeys(int row, std::string& message) {
    return editBlock(row, [](TrackKeys& keys, RowRange rows, std::string&) { return ::deleteKeys(keys, rows); }, message);
}

bool RowGrid::cycleTypes(int row, std::string& message) {
    return editBlock(row, [](TrackKeys& keys, RowRange rows, std::string&) { return cycleKeysType(keys, rows); }, message);
}

// Replaces the clipboard with one entry per block track, left to right. For example, 2 tracks over
// rows 4..7 report "… from 2 tracks, 4 rows".
bool RowGrid::copy(int row, std::string& message) {
    const Block at = block(row);
    if (at.tracks.empty()) {
        message = "no track to copy from (a folded group is not copied)";
        return false;
    }
    clipboard.clear();
    std::size_t count = 0;
    for (int track : at.tracks) {
        clipboard.push_back(copyKeys(edits.keys(track), at.rows.from, at.rows.to));
        count += clipboard.back().keys.size();
    }
    message = std::to_string(count) + " keys copied from " + std::to_string(at.tracks.size()) + " tracks, " +
              std::to_string(at.rows.to - at.rows.from + 1) + " rows";
    return false;  // nothing changed
}

// deleteKeys' own message is dropped so that copy's report stays.
bool RowGrid::cut(int row, std::string& message) {
    copy(row, message);
    if (clipboard.empty()) return false;
    std::string ignored;
    return deleteKeys(row, ignored);
}

bool RowGrid::paste(int row, std::string& message) {
    if (clipboard.empty()) {
        message = "nothing copied yet (Ctrl+C copies the selection)";
        return false;
    }
    // Clipboard entry c goes to column cursor+c. With 3 entries, the cursor on column index 5 and
    // 7 columns, 5+3 exceeds 7 and the report says 2 follow.
    if (cursor + int(clipboard.size()) > int(shown.size())) {
        message = "the clipboard holds " + std::to_string(clipboard.size()) + " columns; " +
                  std::to_string(int(shown.size()) - cursor) + " follow the cursor";
        return false;
    }
    std::vector<std::pair<int, TrackKeys>> changes;
    for (std::size_t c = 0; c < clipboard.size(); ++c) {
        const int track = shown[std::size_t(cursor) + c].track;
        if (track < 0) {
            message = "unfold the groups the paste goes into (F)";
            return false;
        }
        TrackKeys keys = edits.keys(track);
        const KeyEdit edit = pasteKeys(keys, clipboard[c], row);
        // A paste that leaves the keys unchanged with no key selected, from a non-empty entry, is
        // treated as not fitting; any failure returns before commit, so a paste lands whole or not
        // at all.
        if (!edit.changed && edit.selected < 0 && !clipboard[c].keys.empty()) {
            message = "the paste does not fit at row " + std::to_string(row);
            return false;
        }
        changes.emplace_back(track, keys);
    }
    return commit(changes);
}

// Adds sign times the current step to the block's keys; for example, a step of 1.0 with sign -1
// subtracts 1.0.
bool RowGrid::bias(int row, int sign, std::string& message) {
    const double delta = sign * biasStep();
    return editBlock(
        row, [delta](TrackKeys& keys, RowRange rows, std::string& why) { return biasKeys(keys, rows, delta, why); },
        message);
}

bool RowGrid::scale(int row, const std::string& factorText, std::string& message) {
    double factor = 0.0;
    if (!parseValue(factorText, factor, message)) return false;
    // Each track's keys about its own first key in the block, or about one pivot.
    const GridPivot kind = pivotKind;
    const double fixed = kind == GridPivot::Zero ? 0.0 : typedPivot;
    return editBlock(
        row,
        [factor, kind, fixed](TrackKeys& keys, RowRange rows, std::string& why) {
            const int first = firstKeyIn(keys, rows);
            // A track with no key in the block is skipped without a reason, so the other tracks
            // still scale.
            if (first < 0) return false;
            const double pivot = kind == GridPivot::FirstKey ? double(keys[std::size_t(first)].value) : fixed;
            return scaleKeys(keys, rows, factor, pivot, why);
        },
        message);
}

bool RowGrid::setValues(int row, const std::string& text, std::string& message) {
    double value = 0.0;
    if (!parseValue(text, value, message)) return false;
    return editBlock(
        row,
        [value](TrackKeys& keys, RowRange rows, std::string& why) { return setKeysValue(keys, rows, float(value), why); },
        message);
}

// row is updated only on success, moving by delta and floored at 0, while the selection rows shift
// by delta without clamping.
bool RowGrid::moveInTime(int& row, int delta, std::string& message) {
    const bool moved = editBlock(
        row,
        [delta](TrackKeys& keys, RowRange rows, std::string& why) { return moveKeysInTime(keys, rows, delta, why); },
        message);
    if (!moved) {
        if (message.empty()) message = "no keys to move";
        return false;
    }
    // The block goes with its keys.
    if (selecting) anchorRow += delta, endRow += delta;
    row = std::max(0, row + delta);
    return true;
}

bool RowGrid::insertRows(int row, std::string& message) {
    return editBlock(
        row,
        [](TrackKeys& keys, RowRange rows, std::string& why) {
            // Inserts as many rows as the block is tall, at its first row; for example, rows 4..6
            // insert 3 rows at row 4.
            return ::insertRows(keys, rows.from, rows.to - rows.from + 1, why);
        },
        message);
}

// The same count is deleted; the lambda gives no reason, so a track where nothing changes is
// skipped rather than stopping the edit.
bool RowGrid::deleteRows(int row, std::string& message) {
    return editBlock(
        row,
        [](TrackKeys& keys, RowRange rows, std::string&) { return ::deleteRows(keys, rows.from, rows.to - rows.from + 1); },
        message);
}

double RowGrid::biasStep() const { return kBiasSteps[stepIndex]; }
void RowGrid::smallerStep() { stepIndex = std::max(0, stepIndex - 1); }
void RowGrid::largerStep() { stepIndex = std::min(kBiasStepCount - 1, stepIndex + 1); }

// Cycles FirstKey, Zero, Value, FirstKey; Value uses the last typed pivot.
void RowGrid::nextPivot() {
    pivotKind = pivotKind == GridPivot::FirstKey ? GridPivot::Zero
                : pivotKind == GridPivot::Zero   ? GridPivot::Value
                                                 : GridPivot::FirstKey;
}

// A text that does not parse leaves both the pivot kind and its value as they were.
bool RowGrid::setPivotValue(const std::string& text, std::string& message) {
    double value = 0.0;
    if (!parseValue(text, value, message)) return false;
    typedPivot = value;
    pivotKind = GridPivot::Value;
    return true;
}

// Keeps marks sorted, unique and non-negative, which the binary searches in toggleBookmark and
// bookmarkRow rely on.
void RowGrid::setBookmarks(std::vector<int> rows) {
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](int r) { return r < 0; }), rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    marks.swap(rows);
}

void RowGrid::toggleBookmark(int row) {
    if (row < 0) return;
    const auto at = std::lower_bound(marks.begin(), marks.end(), row);
    if (at != marks.end() && *at == row) marks.erase(at);
    else marks.insert(at, row);
}

// The nearest mark strictly before row (direction < 0) or strictly after it, or -1. For example,
// marks 4, 8 and 12 from row 8 give 4 going back and 12 going forward.
int RowGrid::bookmarkRow(int row, int direction) const {
    if (direction < 0) {
        const auto at = std::lower_bound(marks.begin(), marks.end(), row);
        return at == marks.begin() ? -1 : *(at - 1);
    }
    const auto at = std::upper_bound(marks.begin(), marks.end(), row);
    return at == marks.end() ? -1 : *at;
}
