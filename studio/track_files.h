#pragma once

// Where the studio's track edits live on disk, and what comes back from
// there: the `.track` files the player reads and, when the build recorded
// one, the choreography text they were written from (then the text is the
// source: edits are saved into it and its changes come into the studio).
// Saves are atomic; the studio's own saves do not come back as reloads; a
// file changed on disk while the studio holds unsaved edits of its track is
// not taken silently. Main thread only.

#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "studio/edit_history.h"
#include "studio/live_reload.h"

struct SyncDevice;

// A track whose file (or text block) changed on disk while it had unsaved edits.
struct TrackConflict {
    int track = -1;
    TrackKeys diskKeys;
    std::string source;  // the file that changed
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
    // into the choreography text (when there is one) and into the `.track`
    // files, each atomically. False with `message` saying what failed; the
    // edits stay in memory and every old file stays whole. True with a short
    // summary in `message`.
    bool save(EditHistory& history, std::string& message);

    // A `.track` file of the show changed on disk (live reload): true when it
    // is taken here (the studio's own save coming back is dropped, a good file
    // of a track without unsaved edits replaces its keys, one with unsaved
    // edits becomes a conflict), with what to report in `results`. False for
    // files that are no track's.
    bool onTrackFile(const std::string& name, EditHistory& history, std::vector<ReloadResult>& results);

    // Looks at the choreography text (cheap: a stat, a read only after a
    // change that has been quiet for a moment). Tracks whose keys in the text
    // changed replace the edited ones (or become conflicts); a text that does
    // not parse keeps the last good keys, reported with its line.
    void pollText(double now, EditHistory& history, std::vector<ReloadResult>& results);

    // Per device track: its file could not be read when last tried (its lane
    // stays empty and says so).
    const std::vector<bool>& unreadableTracks() const { return unreadable; }

    // Conflicts waiting for the maker's choice, oldest first.
    std::vector<TrackConflict>& conflicts() { return pending; }

    // Notes for the HUD (a record whose text is missing), taken once.
    std::vector<std::string> takeNotes();

    // The recovery file beside Data that SIGTERM writes unsaved edits into.
    static const char* recoveryPath();
    // Writes the unsaved tracks into the recovery file. False with `error`.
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

    SyncDevice& device;
    std::string textPath;                                // empty: no choreography text
    std::string textBytes;                               // the text as last read or written
    std::map<std::string, TrackKeys> textKeys;           // its keys per track
    struct stat textStat {};
    struct stat pendingStat {};                          // the text's latest changed state
    double textChangedAt = -1.0;                         // since when the text has been in that state
    std::map<std::string, std::vector<unsigned char>> ownWrites;  // track file name -> bytes the studio wrote
    std::vector<TrackConflict> pending;
    std::vector<bool> unreadable;
    std::vector<std::string> notes;
};
