/*
 * Keeps each track's current and saved keys and one line of undo steps over all tracks. apply sets
 * the current keys through setCurrent and records a change. While a gesture is open, changes
 * gather per track in `gesture` and become one step when it closes. Undo and redo write back whole
 * before/after vectors through setCurrent, which recomputes the unsaved flag and marks the track
 * for takeChangedTracks.
 */
#include "studio/edit_history.h"

#include <algorithm>
#include <utility>

EditHistory::EditHistory(std::vector<Track> initial) {
    tracks.reserve(initial.size());
    for (Track& track : initial) {
        TrackState state;
        state.name = std::move(track.name);
        // The keys are copied here because the same keys fill both the current and the saved
        // version; saved takes the moved original next.
        state.current = track.keys;
        state.saved = std::move(track.keys);
        tracks.push_back(std::move(state));
    }
}

static std::vector<EditHistory::Track> tracksOf(const SyncDevice& device) {
    std::vector<EditHistory::Track> tracks;
    for (int i = 0; i < device.trackCount; ++i) {
        const SyncTrack& track = *device.tracks[i];
        // A negative key count is taken as zero, so the range below is empty.
        const int count = std::max(track.keyCount, 0);
        tracks.push_back({track.name, TrackKeys(track.keys, track.keys + count)});
    }
    return tracks;
}

EditHistory::EditHistory(const SyncDevice& device) : EditHistory(tracksOf(device)) {}

int EditHistory::findTrack(const std::string& name) const {
    for (int i = 0; i < trackCount(); ++i)
        if (tracks[i].name == name) return i;
    return -1;
}

void EditHistory::setCurrent(int track, const TrackKeys& keys) {
    TrackState& state = tracks[track];
    state.current = keys;
    // With no saved version on disk a track stays unsaved whatever its keys.
    state.unsaved = !state.savedExists || !sameKeys(state.current, state.saved);
    state.changed = true;
}

void EditHistory::setSaved(int track, const TrackKeys& keys) {
    TrackState& state = tracks[track];
    state.saved = keys;
    state.savedExists = true;
    state.unsaved = !sameKeys(state.current, state.saved);
}

void EditHistory::push(Step step) {
    // Truncating to `done` drops the steps that could be redone: after undoing two of five steps,
    // a new step leaves the first three plus itself.
    steps.resize(done);  // a new step ends the line that could be redone
    steps.push_back(std::move(step));
    ++done;
}

void EditHistory::record(int track, const TrackKeys& before, const TrackKeys& after) {
    if (!inGesture) {
        push({{track, before, after}});
        return;
    }
    // A track already in the gesture keeps its first `before`, so a drag of moves A to B to C is
    // one change from A to C.
    for (Change& change : gesture)
        if (change.track == track) {
            change.after = after;  // its `before` is the keys the gesture began with
            return;
        }
    gesture.push_back({track, before, after});
}

void EditHistory::closeGestureStep() {
    // Tracks the gesture left as it found them are not part of its step.
    gesture.erase(std::remove_if(gesture.begin(), gesture.end(),
                                 [](const Change& change) { return sameKeys(change.before, change.after); }),
                  gesture.end());
    // A gesture whose every change returned to its start pushes nothing, so the redo line survives
    // it.
    if (!gesture.empty()) push(std::move(gesture));
    gesture.clear();
}

bool EditHistory::apply(int track, const TrackKeys& keys) {
    // Equal keys return before anything is recorded, so no empty step can drop the redo line.
    if (!validTrack(track) || sameKeys(keys, tracks[track].current)) return false;
    TrackKeys before = tracks[track].current;
    setCurrent(track, keys);
    record(track, before, keys);
    return true;
}

void EditHistory::beginGesture() {
    if (inGesture) return;
    inGesture = true;
    gesture.clear();
}

void EditHistory::endGesture() {
    if (!inGesture) return;
    inGesture = false;
    closeGestureStep();
}

bool EditHistory::undo() {
    // canUndo is false while a gesture is open, so the gesture's recorded `before` keys never go
    // stale under an undo.
    if (!canUndo()) return false;
    const Step& step = steps[--done];
    for (auto change = step.rbegin(); change != step.rend(); ++change) setCurrent(change->track, change->before);
    return true;
}

bool EditHistory::redo() {
    if (!canRedo()) return false;
    const Step& step = steps[done++];
    for (const Change& change : step) setCurrent(change.track, change.after);
    return true;
}

bool EditHistory::unsaved(int track) const { return validTrack(track) && tracks[track].unsaved; }

std::vector<int> EditHistory::unsavedTracks() const {
    std::vector<int> list;
    for (int i = 0; i < trackCount(); ++i)
        if (tracks[i].unsaved) list.push_back(i);
    return list;
}

void EditHistory::markSaved(int track) {
    if (validTrack(track)) setSaved(track, tracks[track].current);
}

bool EditHistory::isSavedVersion(int track, const TrackKeys& keys) const {
    return validTrack(track) && tracks[track].savedExists && sameKeys(tracks[track].saved, keys);
}

void EditHistory::setSavedVersion(int track, const TrackKeys& keys) {
    if (validTrack(track)) setSaved(track, keys);
}

void EditHistory::forgetSavedVersion(int track) {
    if (!validTrack(track)) return;
    // Only the flags change: the old saved keys stay, but isSavedVersion and setCurrent disregard
    // them while savedExists is false.
    tracks[track].savedExists = false;
    tracks[track].unsaved = true;
}

void EditHistory::replaceFromDisk(int track, const TrackKeys& keys) {
    if (!validTrack(track)) return;
    TrackState& state = tracks[track];
    // setSaved runs first. When the disk's keys equal the current ones it clears unsaved, and the
    // early return records no step.
    setSaved(track, keys);
    if (!state.unsaved) return;
    // The gesture's moves so far become their own step, before the reload's.
    if (inGesture) closeGestureStep();
    TrackKeys before = state.current;
    setCurrent(track, keys);
    // The step's `before` is the session's keys, so an undo brings them back, unsaved against the
    // file.
    push({{track, std::move(before), keys}});
}

std::vector<int> EditHistory::takeChangedTracks() {
    std::vector<int> list;
    for (int i = 0; i < trackCount(); ++i)
        if (tracks[i].changed) {
            list.push_back(i);
            tracks[i].changed = false;
        }
    return list;
}
