#pragma once

// The edits of one studio session over a fixed set of tracks, indexed like the
// device's tracks: each track's current keys and its saved version (the keys
// the disk holds, as far as the studio knows: its last save, or what it last
// read or learnt from disk), with undo and redo without limit. The saved
// version is the one record that says whether a track is unsaved. Pure: the
// editor applies whole key vectors made by the key operations
// (studio/key_edits.h), copies the tracks that changed into the live device,
// and saves the unsaved ones.
//
// The history is one line of steps over all tracks. A step holds, for every
// track it touched, the keys before and after it, so undo and redo put whole
// vectors back and never depend on how an edit was made.

#include <string>
#include <vector>

#include "studio/key_edits.h"
#include "sync/sync_track.h"

class EditHistory {
public:
    struct Track {
        std::string name;
        TrackKeys keys;  // as saved: the session starts with nothing unsaved
    };
    explicit EditHistory(std::vector<Track> tracks);
    // The device's tracks in their order, with their keys as they are now.
    explicit EditHistory(const SyncDevice& device);

    int trackCount() const { return static_cast<int>(tracks.size()); }
    // Index of the track with that name, or -1.
    int findTrack(const std::string& name) const;
    // The track's name / current keys; `track` must lie in [0, trackCount()).
    const std::string& name(int track) const { return tracks[track].name; }
    const TrackKeys& keys(int track) const { return tracks[track].current; }

    // The track's keys become `keys` (sorted by row, no two on a row): one undo
    // step, or part of the open gesture's. A new step drops whatever could be
    // redone. False, with nothing recorded, for a track outside the set or keys
    // equal to the current ones.
    bool apply(int track, const TrackKeys& keys);

    // A gesture (a drag of many small moves) is one undo step: every apply
    // between begin and end joins it, and a gesture that ends where it began
    // records nothing. Undo and redo are refused while a gesture is open.
    // Beginning an open gesture or ending a closed one does nothing.
    void beginGesture();
    void endGesture();
    bool gestureOpen() const { return inGesture; }

    bool canUndo() const { return !inGesture && done > 0; }
    bool canRedo() const { return !inGesture && done < steps.size(); }
    // The last step taken back / the next one taken again: true when there was
    // one. The tracks it touched change and report as changed.
    bool undo();
    bool redo();

    // Whether the track's current keys differ from its saved version (always,
    // while the disk holds none); an undo back to the saved keys makes it
    // saved again. False outside the set.
    bool unsaved(int track) const;
    // The unsaved tracks, in index order.
    std::vector<int> unsavedTracks() const;
    // The track's current keys are what its file now holds (the caller saved them).
    void markSaved(int track);

    // Whether the disk holds exactly `keys` for the track, as far as the
    // studio knows. False outside the set and while the disk holds none.
    bool isSavedVersion(int track, const TrackKeys& keys) const;
    // The disk holds `keys` for the track (a change made outside the studio
    // that the maker has not taken, or not yet): they become its saved
    // version, the current keys stay, unsaved unless they are the same.
    void setSavedVersion(int track, const TrackKeys& keys);
    // The disk holds no version of the track (its block went from the
    // choreography text): unsaved whatever its keys, until it is saved or a
    // version from disk comes.
    void forgetSavedVersion(int track);

    // A version of the track read from disk (its file changed outside the
    // studio) takes the place of its keys and becomes its saved version. It is
    // an undoable step like an edit, so nothing is lost: an undo brings back
    // the keys the session had (now unsaved against the file), and older steps
    // on the track still undo in order, since every step restores whole keys.
    // As any new step it drops what could be redone. Keys equal to the current
    // ones record no step and only mark the track saved. An open gesture stays
    // open: the moves before the reload form one step, those after it another.
    void replaceFromDisk(int track, const TrackKeys& keys);

    // The tracks whose current keys changed since the last call (apply, undo,
    // redo, a version from disk), in index order; the caller copies those into
    // the live tracks. Cleared by the call.
    std::vector<int> takeChangedTracks();

private:
    struct TrackState {
        std::string name;
        TrackKeys current;
        TrackKeys saved;
        bool savedExists = true;  // false: the disk holds no version
        bool unsaved = false;
        bool changed = false;  // since takeChangedTracks last ran
    };
    struct Change {
        int track;
        TrackKeys before, after;
    };
    using Step = std::vector<Change>;  // each track at most once

    bool validTrack(int track) const { return track >= 0 && track < trackCount(); }
    void setCurrent(int track, const TrackKeys& keys);
    void setSaved(int track, const TrackKeys& keys);
    void record(int track, const TrackKeys& before, const TrackKeys& after);
    void push(Step step);
    void closeGestureStep();

    std::vector<TrackState> tracks;
    std::vector<Step> steps;  // [0, done) taken, [done, end) can be redone
    std::size_t done = 0;
    bool inGesture = false;
    Step gesture;  // the open gesture's changes, not yet a step
};
