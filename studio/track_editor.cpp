#include "studio/track_editor.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sync/choreography.h"
#include "sync/sync_track.h"
#include "sync/music.h"
#include "sync/number_text.h"
#include "sync/track_names.h"

namespace {

constexpr float kFineStep = 0.01f;
constexpr float kCoarseStep = 0.1f;

}  // namespace

TrackEditor::TrackEditor(SyncDevice& device_, const StudioGrid& grid_)
    : device(device_), grid(grid_), edits(device_) {}

void TrackEditor::pickTracks(const std::vector<int>& tracks) {
    picked.clear();
    for (int track : tracks)
        if (track >= 0 && track < edits.trackCount()) picked.push_back(track);
    group = picked.empty() ? 0 : fixedTrackGroups().size();
    select(-1, -1);
}

int TrackEditor::rowAt(double seconds) const { return int(std::floor(seconds * kRowsPerSecond + 1e-6)); }

int TrackEditor::selectedTrackOrFirst() const {
    if (selectedTrack >= 0) return selectedTrack;
    const std::vector<TrackGroup>& groups = fixedTrackGroups();
    if (group < groups.size()) return groups[group].tracks.front();
    return picked.empty() ? -1 : picked.front();
}

void TrackEditor::select(int track, int key) {
    selectedTrack = track;
    selectedKey = key;
    typing = false;
}

bool TrackEditor::applyEdit(int track, const TrackKeys& keys) { return edits.apply(track, keys); }

bool TrackEditor::onKey(const SDL_keysym& key, double seconds, double loopFrom, double loopTo,
                        std::optional<double>& seekTo) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    if (key.sym == SDLK_t && !ctrl) {
        toggleShown();
        return true;
    }
    if (ctrl && key.sym == SDLK_z) {
        if (!(shift ? edits.redo() : edits.undo())) message = shift ? "nothing to redo" : "nothing to undo";
        return true;
    }
    if (ctrl && key.sym == SDLK_y) {
        if (!edits.redo()) message = "nothing to redo";
        return true;
    }
    if (!panelShown) return false;

    const int track = selectedTrackOrFirst();
    if (track < 0) return false;
    const TrackKeys& keys = edits.keys(track);
    const int row = rowAt(seconds);
    const bool onKeyRow = selectedTrack == track && selectedKey >= 0 && std::size_t(selectedKey) < keys.size();
    TrackKeys changed = keys;
    switch (key.sym) {
        case SDLK_g: {
            const std::size_t groups = fixedTrackGroups().size() + (picked.empty() ? 0 : 1);
            group = (group + (shift ? groups - 1 : 1)) % groups;
            select(-1, -1);
            return true;
        }
        case SDLK_UP:
        case SDLK_DOWN: {
            const std::vector<int>& members = group < fixedTrackGroups().size() ? fixedTrackGroups()[group].tracks : picked;
            if (members.empty()) return true;
            std::size_t at = 0;
            while (at < members.size() && members[at] != track) ++at;
            if (at == members.size()) at = 0;
            else at = key.sym == SDLK_UP ? (at + members.size() - 1) % members.size() : (at + 1) % members.size();
            select(members[at], -1);
            return true;
        }
        case SDLK_LEFTBRACKET:
        case SDLK_RIGHTBRACKET: {
            const int index = key.sym == SDLK_LEFTBRACKET ? previousKey(keys, row) : nextKey(keys, row);
            if (index < 0) {
                message = key.sym == SDLK_LEFTBRACKET ? "no key before the play head" : "no key after the play head";
                return true;
            }
            select(track, index);
            seekTo = keys[std::size_t(index)].row / kRowsPerSecond;
            return true;
        }
        case SDLK_INSERT:
        case SDLK_k: {
            const KeyEdit edit = insertKey(changed, row);
            if (edit.changed) applyEdit(track, changed);
            select(track, edit.selected);
            return true;
        }
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!onKeyRow) {
                message = "select a key to type its value";
                return true;
            }
            typing = true;
            focusField = true;
            fieldFrames = 0;
            // Nine significant digits give back every float; the field takes the
            // text's notation, '.' for the point, in any locale.
            std::snprintf(typed, sizeof typed, "%s",
                          formatNumber(keys[std::size_t(selectedKey)].value, NumberNotation::General, 9).c_str());
            return true;
        case SDLK_EQUALS:
        case SDLK_PLUS:
        case SDLK_KP_PLUS:
        case SDLK_MINUS:
        case SDLK_KP_MINUS: {
            if (!onKeyRow) {
                message = "select a key to nudge its value";
                return true;
            }
            const bool down = key.sym == SDLK_MINUS || key.sym == SDLK_KP_MINUS;
            const float step = (shift ? kCoarseStep : kFineStep) * (down ? -1.0f : 1.0f);
            if (nudgeKeyValue(changed, selectedKey, step)) applyEdit(track, changed);
            return true;
        }
        case SDLK_e:
            if (onKeyRow && cycleKeyType(changed, selectedKey)) applyEdit(track, changed);
            else if (!onKeyRow) message = "select a key to change its interpolation";
            return true;
        case SDLK_DELETE:
        case SDLK_BACKSPACE:
            if (onKeyRow && deleteKey(changed, selectedKey)) {
                applyEdit(track, changed);
                select(track, -1);
            }
            return true;
        case SDLK_c:
            if (!ctrl) return false;
            if (!(loopFrom <= loopTo)) {
                message = "set a loop (I and O) around the keys to copy";
                return true;
            }
            clipboard = copyKeys(keys, int(std::ceil(loopFrom * kRowsPerSecond - 1e-6)),
                                 int(std::floor(loopTo * kRowsPerSecond + 1e-6)));
            message = std::to_string(clipboard.keys.size()) + " keys copied from " + edits.name(track);
            return true;
        case SDLK_v: {
            if (!ctrl) return false;
            if (clipboard.length == 0) {
                message = "nothing copied yet (Ctrl+C copies the keys inside the loop)";
                return true;
            }
            const KeyEdit edit = pasteKeys(changed, clipboard, row);
            if (edit.changed) applyEdit(track, changed);
            select(track, edit.selected);
            return true;
        }
        default: return false;
    }
}

void TrackEditor::drawPanel(const EditorFrame& frame, bool snapToBeats) {
    if (typing && fieldFrames < kFieldOpeningFrames) ++fieldFrames;
    if (!panelShown) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float top = std::floor(display.y * 0.42f);
    const float bottom = display.y - 34.0f;  // the HUD's timeline bar stays free
    if (bottom - top < 80.0f) return;
    ImGui::SetNextWindowPos(ImVec2(8.0f, top));
    ImGui::SetNextWindowSize(ImVec2(display.x - 16.0f, bottom - top));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollWithMouse;
    if (!ImGui::Begin("##track lanes", nullptr, flags)) {
        ImGui::End();
        return;
    }

    // The group: a fixed one or the tracks picked by name.
    const std::vector<TrackGroup>& groups = fixedTrackGroups();
    const bool pickedGroup = group >= groups.size();
    ImGui::SetNextItemWidth(130.0f);
    if (ImGui::BeginCombo("##group", pickedGroup ? "picked" : groups[group].name.c_str())) {
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (ImGui::Selectable(groups[g].name.c_str(), g == group)) group = g, select(-1, -1);
        if (!picked.empty() && ImGui::Selectable("picked", pickedGroup)) group = groups.size(), select(-1, -1);
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Pick tracks")) ImGui::OpenPopup("pick");
    if (ImGui::BeginPopup("pick")) {
        ImGui::SetNextItemWidth(200.0f);
        ImGui::InputTextWithHint("##filter", "name contains", pickFilter, sizeof pickFilter);
        ImGui::BeginChild("##names", ImVec2(260.0f, 240.0f));
        for (int t = 0; t < kTrackCount; ++t) {
            if (pickFilter[0] && !std::strstr(kTrackNames[t], pickFilter)) continue;
            bool on = std::find(picked.begin(), picked.end(), t) != picked.end();
            if (ImGui::Checkbox(kTrackNames[t], &on)) {
                if (on) picked.push_back(t);
                else picked.erase(std::find(picked.begin(), picked.end(), t));
                group = picked.empty() ? 0 : groups.size();
                select(-1, -1);
            }
        }
        ImGui::EndChild();
        ImGui::EndPopup();
    }

    const int track = selectedTrackOrFirst();
    ImGui::SameLine();
    if (track >= 0) {
        const TrackKeys& keys = edits.keys(track);
        if (selectedTrack == track && selectedKey >= 0 && std::size_t(selectedKey) < keys.size()) {
            const SyncKey& key = keys[std::size_t(selectedKey)];
            const int beat = key.row / grid.rowsPerBeat;
            ImGui::Text("%s  key %d/%zu  row %d (bar %d, beat %d)  value %s  %s", edits.name(track).c_str(),
                        selectedKey + 1, keys.size(), key.row, beat / grid.beatsPerBar + 1,
                        beat % grid.beatsPerBar + 1, formatNumber(key.value, NumberNotation::General, 6).c_str(),
                        interpolationName(key.type));
        } else {
            ImGui::Text("%s  %zu keys", edits.name(track).c_str(), keys.size());
        }
    }
    if (typing) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(120.0f);
        if (focusField) ImGui::SetKeyboardFocusHere();
        focusField = false;
        const bool entered = ImGui::InputText("value", typed, sizeof typed,
                                              ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CharsScientific);
        if (entered) {
            double value = 0.0;
            TrackKeys changed = edits.keys(track);
            if (!parseNumber(typed, value) || std::fabs(value) > double(FLT_MAX))
                message = std::string("not a value: \"") + typed + "\"";
            else if (setKeyValue(changed, selectedKey, float(value)))
                applyEdit(track, changed);
            typing = false;
        } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
            typing = false;
        }
    }

    LanesFrame lanesFrame;
    lanesFrame.seconds = frame.seconds;
    lanesFrame.endSeconds = frame.endSeconds;
    lanesFrame.rowsPerSecond = kRowsPerSecond;
    lanesFrame.rowsPerBeat = grid.rowsPerBeat;
    lanesFrame.beatsPerBar = grid.beatsPerBar;
    lanesFrame.loopShown = frame.loopShown;
    lanesFrame.looping = frame.looping;
    lanesFrame.loopIn = frame.loopIn;
    lanesFrame.loopOut = frame.loopOut;
    lanesFrame.peaks = frame.peaks;
    lanesFrame.secondsPerPeak = frame.secondsPerPeak;
    lanesFrame.selectedTrack = track;
    lanesFrame.selectedKey = selectedTrack == track ? selectedKey : -1;
    for (int t : pickedGroup ? picked : groups[group].tracks)
        lanesFrame.lanes.push_back({t, &edits.name(t), &edits.keys(t), edits.unsaved(t),
                                    frame.unreadable && std::size_t(t) < frame.unreadable->size() &&
                                        (*frame.unreadable)[std::size_t(t)]});

    const LanesAction action = lanes.draw(lanesFrame, snapToBeats);
    using Kind = LanesAction::Kind;
    switch (action.kind) {
        case Kind::SelectTrack: select(action.track, -1); break;
        case Kind::SelectKey:
            select(action.track, action.key);
            edits.beginGesture();
            break;
        case Kind::DragKey: {
            TrackKeys changed = edits.keys(action.track);
            const KeyEdit edit = moveKey(changed, action.key, action.row, action.value);
            if (edit.changed) applyEdit(action.track, changed);
            if (edit.selected >= 0) selectedKey = edit.selected;
            break;
        }
        case Kind::EndDrag: edits.endGesture(); break;
        case Kind::None: break;
    }
    ImGui::End();
}

bool TrackEditor::applyToShow() {
    bool any = false;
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
    if (count == 0) return "";
    return std::to_string(count) + (count == 1 ? " track unsaved" : " tracks unsaved");
}

std::string TrackEditor::takeMessage() {
    std::string taken;
    taken.swap(message);
    return taken;
}
