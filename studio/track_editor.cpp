/*
 * The studio's editor for sync tracks, with two views over one selection: the lanes (a few tracks
 * as timelines under the play head) and the grid (rows of values). Keys reach onKey, which tries
 * the editor-wide bindings first and then those of the shown view; mouse actions come back from
 * the lanes' draw call. Every key change is made on a copy of a track's keys and handed to
 * `edits`, which keeps undo and redo and marks the track changed; applyToShow later copies the
 * changed tracks into the device the show plays from. Notes for the user collect in `message`
 * until takeMessage takes them.
 */
#include "studio/track_editor.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "studio/editor_keys.h"
#include "studio/track_groups.h"
#include "sync/choreography.h"
#include "sync/sync_track.h"
#include "sync/music.h"
#include "sync/number_text.h"
#include "sync/track_names.h"

namespace {

// Value steps for the nudge keys: fine by default, coarse with the coarse bindings.
constexpr float kFineStep = 0.01f;
constexpr float kCoarseStep = 0.1f;

}  // namespace

// The grid lists the starting group's tracks before anything else changes the group.
TrackEditor::TrackEditor(SyncDevice& device_, const StudioGrid& beats_)
    : device(device_), beats(beats_), edits(device_), grid(edits) {
    grid.showTracks(groupTracks());
}

// Indices outside the edited tracks are dropped. With none left the group falls back to the first
// fixed one; otherwise the picked group, at index fixedTrackGroups().size(), is shown.
void TrackEditor::pickTracks(const std::vector<int>& tracks) {
    picked.clear();
    for (int track : tracks)
        if (track >= 0 && track < edits.trackCount()) picked.push_back(track);
    setGroup(picked.empty() ? 0 : fixedTrackGroups().size());
}

// The small epsilon keeps a time computed from a row on that row when floating-point error puts it
// just below it, e.g. a product of 47.9999999 still gives row 48.
int rowAtSeconds(double seconds) { return int(std::floor(seconds * kRowsPerSecond + 1e-6)); }

// Group indices run: fixed groups from 0, then the picked group, then "all" one past it.
bool TrackEditor::allGroup() const { return group == fixedTrackGroups().size() + 1; }

// Returns a copy: a fixed group's tracks, the picked tracks, or every track from 0 to trackCount()
// - 1.
std::vector<int> TrackEditor::groupTracks() const {
    const std::vector<TrackGroup>& groups = fixedTrackGroups();
    if (group < groups.size()) return groups[group].tracks;
    if (!allGroup()) return picked;
    std::vector<int> every;
    for (int t = 0; t < edits.trackCount(); ++t) every.push_back(t);
    return every;
}

// The lanes show the group; of every track, the fixed group of the selected one.
std::vector<int> TrackEditor::lanesTracks() const {
    // The lanes never show every track at once; without a selection they take track 0's fixed
    // group, and none at all when groupOfTrack returns a negative index.
    if (!allGroup()) return groupTracks();
    const int home = groupOfTrack(selectedTrack >= 0 ? selectedTrack : 0);
    return home >= 0 ? fixedTrackGroups()[std::size_t(home)].tracks : std::vector<int>{};
}

// Changing the group clears the selection and closes any open field, since the old selection may
// not be in the new group.
void TrackEditor::setGroup(std::size_t index) {
    group = index;
    grid.showTracks(groupTracks());
    select(-1, -1);
}

// The next or previous group; the lanes skip every track ("all"), which
// is a group of the grid's, and the picked group while none are picked.
void TrackEditor::cycleGroup(int direction, bool withAll) {
    // With 3 fixed groups the count is 5 (picked is 3, "all" is 4). Stepping forward from 2 with
    // nothing picked and withAll false skips 3 and 4 and lands on 0; a backward step adds count -
    // 1, which is -1 modulo count.
    const std::size_t count = fixedTrackGroups().size() + 2;
    std::size_t next = group;
    do {
        next = (next + (direction < 0 ? count - 1 : 1)) % count;
    } while ((next == count - 2 && picked.empty()) || (next == count - 1 && !withAll));
    setGroup(next);
}

// -1 when the shown view has no tracks at all.
int TrackEditor::selectedTrackOrFirst() const {
    if (selectedTrack >= 0) return selectedTrack;
    const std::vector<int> tracks = view == EditorView::Grid ? groupTracks() : lanesTracks();
    return tracks.empty() ? -1 : tracks.front();
}

// Any change of selection also closes the open field, so a typed value cannot land on a different
// key.
void TrackEditor::select(int track, int key) {
    selectedTrack = track;
    selectedKey = key;
    field = Field::None;
}

bool TrackEditor::applyEdit(int track, const TrackKeys& keys) { return edits.apply(track, keys); }

// The same view's key toggles it off; any switch closes the field.
void TrackEditor::toggleView(EditorView which) {
    field = Field::None;
    if (view == which) {
        view = EditorView::None;
        return;
    }
    // The grid's cursor starts on the track the lanes had selected, and the
    // lanes select the grid's cursor track: one selection for both.
    if (which == EditorView::Grid && selectedTrack >= 0) grid.placeCursorOn(selectedTrack);
    if (which == EditorView::Lanes && view == EditorView::Grid && grid.cursorTrack() >= 0)
        selectedTrack = grid.cursorTrack();
    view = which;
}

const std::vector<KeyHelp>& TrackEditor::viewKeyHelp() const {
    // A static so the reference returned stays valid after the call.
    static const std::vector<KeyHelp> none;
    if (view == EditorView::Lanes) return lanesKeyHelp();
    if (view == EditorView::Grid) return gridKeyHelp();
    return none;
}

// snprintf cuts the text to the buffer and always ends it with a NUL. focusField has drawField
// take keyboard focus on its next draw, and fieldFrames counts the frames since the field opened.
void TrackEditor::openField(Field kind, const std::string& text) {
    field = kind;
    focusField = true;
    fieldFrames = 0;
    std::snprintf(typed, sizeof typed, "%s", text.c_str());
}

bool TrackEditor::onKey(const SDL_keysym& key, bool repeated, const EditorKeyContext& at, EditorRequest& request) {
    // Editor-wide bindings work in every view, even while none is shown. A held key whose binding
    // does not repeat is still reported as handled, so the studio does not act on it either.
    if (const KeyBinding<EditorAction>* binding = findBinding(editorKeys(), key)) {
        if (repeated && !binding->repeats) return true;
        switch (binding->action) {
            case EditorAction::Lanes: toggleView(EditorView::Lanes); break;
            case EditorAction::Grid:
                toggleView(EditorView::Grid);
                if (view == EditorView::Grid) holdOnCursorRow(at, request);
                break;
            case EditorAction::Undo:
                if (!edits.undo()) message = "nothing to undo";
                break;
            case EditorAction::Redo:
                if (!edits.redo()) message = "nothing to redo";
                break;
        }
        return true;
    }
    // Returning false lets the studio act on keys that no shown view binds.
    if (view == EditorView::Lanes) {
        const KeyBinding<LanesKey>* binding = findBinding(lanesKeys(), key);
        if (!binding) return false;
        if (!repeated || binding->repeats) actOnLanesKey(binding->action, at, request);
        return true;
    }
    if (view == EditorView::Grid) {
        const KeyBinding<GridKey>* binding = findBinding(gridKeys(), key);
        if (!binding) return false;
        if (!repeated || binding->repeats) actOnGridKey(binding->action, key, at, request);
        return true;
    }
    return false;
}

// Every edit works on `changed`, a copy of the track's keys, and reaches applyEdit only when the
// helper reports a change.
void TrackEditor::actOnLanesKey(LanesKey action, const EditorKeyContext& at, EditorRequest& request) {
    const int track = selectedTrackOrFirst();
    if (track < 0) return;
    const TrackKeys& keys = edits.keys(track);
    const int row = rowAtSeconds(at.seconds);
    // The selected key index is trusted only while it belongs to this track and lies inside its
    // keys.
    const bool onKeyRow = selectedTrack == track && selectedKey >= 0 && std::size_t(selectedKey) < keys.size();
    TrackKeys changed = keys;
    auto nudge = [&](float step) {
        if (!onKeyRow) message = "select a key to nudge its value";
        else if (nudgeKeyValue(changed, selectedKey, step)) applyEdit(track, changed);
    };
    switch (action) {
        case LanesKey::NextGroup: cycleGroup(1, false); break;
        case LanesKey::PreviousGroup: cycleGroup(-1, false); break;
        case LanesKey::TrackAbove:
        case LanesKey::TrackBelow: {
            const std::vector<int> members = lanesTracks();
            if (members.empty()) break;
            std::size_t index = 0;
            while (index < members.size() && members[index] != track) ++index;
            // A track that is not among the lanes (say, from the grid's cursor) moves to the first
            // lane rather than a neighbour.
            if (index == members.size()) index = 0;
            else if (action == LanesKey::TrackAbove) index = (index + members.size() - 1) % members.size();
            else index = (index + 1) % members.size();
            select(members[index], -1);
            break;
        }
        case LanesKey::PreviousKey:
        case LanesKey::NextKey: {
            const bool back = action == LanesKey::PreviousKey;
            // Searches from the play head's row; the found key becomes selected and the play head
            // moves to its row.
            const int index = back ? previousKey(keys, row) : nextKey(keys, row);
            if (index < 0) {
                message = back ? "no key before the play head" : "no key after the play head";
                break;
            }
            select(track, index);
            request.seekTo = keys[std::size_t(index)].row / kRowsPerSecond;
            break;
        }
        case LanesKey::InsertKey: {
            const KeyEdit edit = insertKey(changed, row);
            if (edit.changed) applyEdit(track, changed);
            select(track, edit.selected);
            break;
        }
        case LanesKey::TypeValue:
            if (!onKeyRow) {
                message = "select a key to type its value";
                break;
            }
            // Nine significant digits give back every float; the field takes the
            // text's notation, '.' for the point, in any locale.
            openField(Field::Value, formatNumber(keys[std::size_t(selectedKey)].value, NumberNotation::General, 9));
            break;
        case LanesKey::NudgeUp: nudge(kFineStep); break;
        case LanesKey::NudgeDown: nudge(-kFineStep); break;
        case LanesKey::NudgeUpCoarse: nudge(kCoarseStep); break;
        case LanesKey::NudgeDownCoarse: nudge(-kCoarseStep); break;
        case LanesKey::CycleType:
            if (!onKeyRow) message = "select a key to change its interpolation";
            else if (cycleKeyType(changed, selectedKey)) applyEdit(track, changed);
            break;
        case LanesKey::DeleteKey:
            if (onKeyRow && deleteKey(changed, selectedKey)) {
                applyEdit(track, changed);
                select(track, -1);
            }
            break;
        case LanesKey::Copy:
            // Written as a negation so that a NaN loop end, for which every comparison is false,
            // also counts as no loop.
            if (!(at.loopFrom <= at.loopTo)) {
                message = "set a loop (I and O) around the keys to copy";
                break;
            }
            // Only whole rows inside the loop are copied: a loop from row 12.3 to row 20.7 copies
            // rows 13 to 20, and the epsilons keep exact row times on their rows.
            clipboard = copyKeys(keys, int(std::ceil(at.loopFrom * kRowsPerSecond - 1e-6)),
                                 int(std::floor(at.loopTo * kRowsPerSecond + 1e-6)));
            message = std::to_string(clipboard.keys.size()) + " keys copied from " + edits.name(track);
            break;
        case LanesKey::Paste: {
            // A zero length marks a clipboard nothing was ever copied into.
            if (clipboard.length == 0) {
                message = "nothing copied yet (Ctrl+C copies the keys inside the loop)";
                break;
            }
            const KeyEdit edit = pasteKeys(changed, clipboard, row);
            if (edit.changed) applyEdit(track, changed);
            select(track, edit.selected);
            break;
        }
    }
}

void TrackEditor::drawPanel(const EditorFrame& frame, bool snapToBeats) {
    // The field's frame count advances even while the panel is hidden.
    if (field != Field::None && fieldFrames < kFieldOpeningFrames) ++fieldFrames;
    if (!shown()) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The panel spans from 42% of the window's height down to 34 pixels above its bottom: a
    // 600-pixel window gives 252 to 566. Below 80 pixels of height nothing is drawn.
    const float top = std::floor(display.y * 0.42f);
    const float bottom = display.y - 34.0f;  // the HUD's timeline bar stays free
    if (bottom - top < 80.0f) return;
    ImGui::SetNextWindowPos(ImVec2(8.0f, top));
    ImGui::SetNextWindowSize(ImVec2(display.x - 16.0f, bottom - top));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoScrollbar;
    // ImGui needs End after every Begin, even when Begin returns false.
    if (!ImGui::Begin("##track editor", nullptr, flags)) {
        ImGui::End();
        return;
    }
    drawGroupPicker(view == EditorView::Grid);
    if (view == EditorView::Grid) drawGrid(frame);
    else drawLanes(frame, snapToBeats);
    ImGui::End();
}

// The group: a fixed one, the tracks picked by name, or (the grid's) every track.
void TrackEditor::drawGroupPicker(bool withAll) {
    const std::vector<TrackGroup>& groups = fixedTrackGroups();
    const std::size_t pickedIndex = groups.size(), allIndex = groups.size() + 1;
    const char* name = group < groups.size() ? groups[group].name.c_str() : group == pickedIndex ? "picked" : "all";
    ImGui::SetNextItemWidth(130.0f);
    if (ImGui::BeginCombo("##group", name)) {
        // "All" is offered only where the grid is shown, and "picked" only while some track is
        // picked.
        if (withAll && ImGui::Selectable("all", group == allIndex)) setGroup(allIndex);
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (ImGui::Selectable(groups[g].name.c_str(), g == group)) setGroup(g);
        if (!picked.empty() && ImGui::Selectable("picked", group == pickedIndex)) setGroup(pickedIndex);
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Pick tracks")) ImGui::OpenPopup("pick");
    if (ImGui::BeginPopup("pick")) {
        ImGui::SetNextItemWidth(200.0f);
        ImGui::InputTextWithHint("##filter", "name contains", pickFilter, sizeof pickFilter);
        ImGui::BeginChild("##names", ImVec2(260.0f, 240.0f));
        // Lists every named track, filtered by a case-sensitive substring match (strstr).
        for (int t = 0; t < kTrackCount; ++t) {
            if (pickFilter[0] && !std::strstr(kTrackNames[t], pickFilter)) continue;
            bool on = std::find(picked.begin(), picked.end(), t) != picked.end();
            if (ImGui::Checkbox(kTrackNames[t], &on)) {
                if (on) picked.push_back(t);
                else picked.erase(std::find(picked.begin(), picked.end(), t));
                // The first pick switches to the picked group; unpicking the last returns to group
                // 0.
                setGroup(picked.empty() ? 0 : pickedIndex);
            }
        }
        ImGui::EndChild();
        ImGui::EndPopup();
    }
}

namespace {

// Puts the text cursor at the end of what the field was opened with (a digit
// typed in the grid goes on), with nothing selected.
int cursorToEnd(ImGuiInputTextCallbackData* data) {
    // The callback runs on every frame of the field, but the cursor moves only once after focus,
    // so the user's own cursor moves are not undone.
    bool* pending = static_cast<bool*>(data->UserData);
    if (*pending) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        *pending = false;
    }
    return 0;
}

}  // namespace

// The open field, on the panel's first line: Enter applies what it holds,
// Escape leaves everything as it was.
void TrackEditor::drawField(int row) {
    if (field == Field::None) return;
    // Indexed by int(field), so the labels must follow the order of Field's enumerators.
    static const char* const labels[] = {"", "value", "set keys to", "scale by", "pivot", "track names with"};
    ImGui::SameLine();
    ImGui::SetNextItemWidth(field == Field::Filter ? 160.0f : 120.0f);
    // Focus is asked for only on the first draw after the field opens.
    if (focusField) {
        ImGui::SetKeyboardFocusHere();
        fieldCursorPending = true;
    }
    focusField = false;
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways;
    // The lanes' field takes only what a number is written with. The grid's
    // takes whatever is typed, and a text that is not a number is refused
    // whole with a message, rather than dropping the letters of "1abc" and
    // setting 1.
    if (field != Field::Filter && view != EditorView::Grid) flags |= ImGuiInputTextFlags_CharsScientific;
    // Enter commits the text; Escape closes the field and changes nothing.
    const bool entered = ImGui::InputText(labels[int(field)], typed, sizeof typed, flags, cursorToEnd, &fieldCursorPending);
    if (entered) commitField(row);
    else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) field = Field::None;
}

void TrackEditor::commitField(int row) {
    // The field is closed before the text is applied, so a refused text leaves it closed with only
    // the message to show why.
    const Field kind = field;
    field = Field::None;
    std::string why;
    switch (kind) {
        case Field::Value:
            if (view == EditorView::Grid) {
                if (!grid.typeValue(row, typed, why)) message = why;
                followGridCursor(row);
            } else {
                const int track = selectedTrackOrFirst();
                double value = 0.0;
                TrackKeys changed = edits.keys(track);
                // Text that is not a number sets a message and changes no key.
                if (!keyNumberFromText(typed, value))
                    message = std::string("not a value: \"") + typed + "\"";
                else if (setKeyValue(changed, selectedKey, float(value)))
                    applyEdit(track, changed);
            }
            break;
        case Field::SetValues:
            if (!grid.setValues(row, typed, why)) message = why;
            break;
        case Field::Scale:
            if (!grid.scale(row, typed, why)) message = why;
            break;
        case Field::Pivot:
            if (!grid.setPivotValue(typed, why)) message = why;
            break;
        case Field::Filter:
            grid.setFilter(typed);
            followGridCursor(row);
            break;
        case Field::None: break;
    }
}

// Draws the header line, the open field, then the lanes, and acts on the one mouse action the
// lanes report for this frame.
void TrackEditor::drawLanes(const EditorFrame& frame, bool snapToBeats) {
    const int track = selectedTrackOrFirst();
    ImGui::SameLine();
    if (track >= 0) {
        const TrackKeys& keys = edits.keys(track);
        if (selectedTrack == track && selectedKey >= 0 && std::size_t(selectedKey) < keys.size()) {
            const SyncKey& key = keys[std::size_t(selectedKey)];
            // Bar and beat are counted from 1: with 4 rows per beat and 4 beats per bar, row 37 is
            // beat index 9, shown as bar 3, beat 2.
            const int beat = key.row / beats.rowsPerBeat;
            ImGui::Text("%s  key %d/%zu  row %d (bar %d, beat %d)  value %s  %s", edits.name(track).c_str(),
                        selectedKey + 1, keys.size(), key.row, beat / beats.beatsPerBar + 1,
                        beat % beats.beatsPerBar + 1, formatNumber(key.value, NumberNotation::General, 6).c_str(),
                        interpolationName(key.type));
        } else {
            ImGui::Text("%s  %zu keys", edits.name(track).c_str(), keys.size());
        }
    }
    drawField(rowAtSeconds(frame.seconds));

    LanesFrame lanesFrame;
    lanesFrame.seconds = frame.seconds;
    lanesFrame.endSeconds = frame.endSeconds;
    lanesFrame.rowsPerSecond = kRowsPerSecond;
    lanesFrame.rowsPerBeat = beats.rowsPerBeat;
    lanesFrame.beatsPerBar = beats.beatsPerBar;
    lanesFrame.loopShown = frame.loopShown;
    lanesFrame.looping = frame.looping;
    lanesFrame.loopIn = frame.loopIn;
    lanesFrame.loopOut = frame.loopOut;
    lanesFrame.peaks = frame.peaks;
    lanesFrame.secondsPerPeak = frame.secondsPerPeak;
    lanesFrame.selectedTrack = track;
    // The lanes get a key index only while the selection is on the track they show as selected.
    lanesFrame.selectedKey = selectedTrack == track ? selectedKey : -1;
    for (int t : lanesTracks())
        lanesFrame.lanes.push_back({t, &edits.name(t), &edits.keys(t), edits.unsaved(t),
                                    frame.unreadable && std::size_t(t) < frame.unreadable->size() &&
                                        (*frame.unreadable)[std::size_t(t)]});

    const LanesAction action = lanes.draw(lanesFrame, snapToBeats);
    using Kind = LanesAction::Kind;
    switch (action.kind) {
        case Kind::SelectTrack: select(action.track, -1); break;
        case Kind::SelectKey:
            select(action.track, action.key);
            // Opens a gesture on `edits` that EndDrag closes, around the moves the drag makes.
            edits.beginGesture();
            break;
        case Kind::DragKey: {
            TrackKeys changed = edits.keys(action.track);
            const KeyEdit edit = moveKey(changed, action.key, action.row, action.value);
            if (edit.changed) applyEdit(action.track, changed);
            // Moving a key can change its place among the track's keys; the selection follows it
            // to its new index.
            if (edit.selected >= 0) selectedKey = edit.selected;
            break;
        }
        case Kind::EndDrag: edits.endGesture(); break;
        case Kind::None: break;
    }
}

bool TrackEditor::applyToShow() {
    bool any = false;
    // Each changed track is taken once. One past the device's track count is not copied but still
    // counts as a change; a non-zero result from replaceTrackKeys leaves the show on the old keys,
    // with a message.
    for (int track : edits.takeChangedTracks()) {
        const TrackKeys& keys = edits.keys(track);
        if (track < device.trackCount &&
            replaceTrackKeys(device.tracks[track], keys.data(), int(keys.size())) != 0)
            message = "out of memory: " + edits.name(track) + " keeps its keys on screen";
        any = true;
    }
    // A selection past the end of a track that lost keys (an undo) goes.
    if (selectedTrack >= 0 && selectedKey >= int(edits.keys(selectedTrack).size())) selectedKey = -1;
    return any;
}

std::string TrackEditor::unsavedSummary() const {
    const std::size_t count = edits.unsavedTracks().size();
    // An empty string when every track is saved.
    if (count == 0) return "";
    return std::to_string(count) + (count == 1 ? " track unsaved" : " tracks unsaved");
}

std::string TrackEditor::takeMessage() {
    std::string taken;
    // The swap empties `message`, so each message is handed out once.
    taken.swap(message);
    return taken;
}
