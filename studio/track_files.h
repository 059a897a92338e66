#pragma once

// Where the studio's track edits live on disk, and what comes back from
// there: the `.track` files the player reads and, when the build recorded
// one, the choreography text they were written from (then the text is the
// source: edits are saved into it and its changes come into the studio).
// Saves are atomic. Whatever the studio learns of what the disk holds (its
// own save, a reload, a conflict and its answer) goes into the history's
// saved version of the track, so the unsaved marks always tell the disk's
// truth: keys the disk already holds are nothing new (the studio's own saves
// coming back, a rebuild that rewrote a file with the same keys), and a
// change on disk to a track with unsaved edits is not taken silently. Main
// thread only.

#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "studio/edit_history.h"
#include "studio/live_reload.h"

struct SyncDevice;

// A track whose file (or text block) changed on disk while it had unsaved
// edits, or whose block went from the text.
struct TrackConflict {
    int track = -1;
    // What the disk holds now; for a block gone from the text, the keys it
    // last held (which the track's `.track` file holds since the last build
    // or save).
    TrackKeys diskKeys;
    std::string source;      // the file that changed
    bool blockGone = false;  // the track's block is no longer in the text
};

class TrackFiles {
public:
    // Tracks read through `device` (its base path names the track files);
    // looks for the build's choreography record beside them and, when there
    // is one, reads the text and puts its keys into the device's tracks that
    // differ from their files. Notes for the HUD in notes().
    TrackFiles(SyncDevice& device);

    bool fromChoreography() const { return !textPath.empty(); }
    const std::string& choreographyPath() const { return textPath; }

    // Writes every unsaved track of `history` and marks those written saved:
    // into the choreography text (when there is one; a track whose block is
    // not in it gets one at its end) and into the `.track` files, each
    // atomically. False with `message` saying what failed (a read-only file or
    // folder among them); the edits stay in memory and every old file stays
    // whole. True with a short summary in `message`. A save leaves any
    // recovery file alone: only the maker's answer to it removes it.
    bool save(EditHistory& history, std::string& message);

    // A `.track` file of the show changed on disk (live reload): true when it
    // is taken here, with what to report in `results`; false for files that
    // are no track's. Keys the track's saved version already holds change
    // nothing (the studio's own save coming back); otherwise the saved
    // version becomes the file's keys, which replace the keys of a track
    // without unsaved edits, and make a conflict of one with unsaved edits
    // unless they are those edits.
    bool onTrackFile(const std::string& name, EditHistory& history, std::vector<ReloadResult>& results);

    // Looks at the choreography text (cheap: a stat, a read only after a
    // change that has been quiet for a moment). Tracks whose block changed are
    // taken as a changed `.track` file is; a track whose block went from the
    // text while it had unsaved edits becomes a conflict of its own (other
    // tracks still save); a text that does not parse keeps the last good
    // keys, reported with its line.
    void pollText(double now, EditHistory& history, std::vector<ReloadResult>& results);

    // Per device track: its file could not be read when last tried (its lane
    // stays empty and says so).
    const std::vector<bool>& unreadableTracks() const { return unreadable; }

    // Conflicts waiting for the maker's choice, oldest first; at most one a
    // track (a later change of the track updates its conflict).
    const std::vector<TrackConflict>& conflicts() const { return pending; }

    // Answers the oldest conflict. `takeDisk`: the disk's keys replace the
    // edits, as an undoable step (for a gone block, the keys it last held;
    // the track then stays out of the text). Otherwise the edits stay,
    // unsaved against what the disk holds; for a gone block the next save
    // puts the track back into the text. What was done, for the HUD, in
    // `note`. Nothing without a conflict.
    void resolveConflict(bool takeDisk, EditHistory& history, std::string& note);

    // Notes for the HUD (a record whose text is missing), taken once.
    std::vector<std::string> takeNotes();

    // The recovery file beside Data that SIGTERM writes unsaved edits into.
    static const char* recoveryPath();
    // Writes the unsaved tracks into the recovery file, with the tracks of a
    // recovery file already there (one the maker left for later) that this
    // session has no unsaved edits of. False with `error`.
    static bool writeRecovery(const EditHistory& history, std::string& error);
    // Reads a recovery file left by an earlier session: true with its keys by
    // track name; false when there is none or it cannot be read (`error` then
    // says why, empty when there is none).
    static bool readRecovery(std::map<std::string, TrackKeys>& keys, std::string& error);

private:
    std::string trackPath(const std::string& name) const;
    bool readText(std::string& text, std::string& error) const;
    // Reads and takes the text now (it has changed and been quiet).
    void pollTextNow(EditHistory& history, std::vector<ReloadResult>& results);
    void takeTextKeys(const std::map<std::string, TrackKeys>& keys, EditHistory& history, const std::string& source,
                      std::vector<ReloadResult>& results);
    // What taking keys from disk did to a track.
    enum class Taken { Nothing, Replaced, Saved, Conflict };
    // The disk holds `keys` for `track` (read from `source`): the one path by
    // which a version on disk comes into the history.
    Taken takeDiskKeys(int track, const TrackKeys& keys, const std::string& source, EditHistory& history);
    void dropConflict(int track);
    TrackConflict* conflictOf(int track);

    SyncDevice& device;
    std::string textPath;                                // empty: no choreography text
    std::string textBytes;                               // the text as last read or written
    std::map<std::string, TrackKeys> textKeys;           // its keys per track (its blocks)
    struct stat textStat {};
    struct stat pendingStat {};                          // the text's latest changed state
    double textChangedAt = -1.0;                         // since when the text has been in that state
    std::vector<TrackConflict> pending;
    std::vector<bool> unreadable;
    std::vector<std::string> notes;
};
