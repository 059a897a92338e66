#pragma once

#include <string>
#include <vector>

// Where the maker left off, per Data folder, across restarts: the time, the
// loop, whether the HUD was shown and the row grid's bookmarks. Kept in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state) under emberwick/studio/, one file
// per Data folder, named by a hash of the folder's full path (the path itself
// is stored inside, so two folders whose hashes meet do not share a state).
struct StudioState {
    double seconds = 0.0;
    bool hasLoopIn = false, hasLoopOut = false, looping = false;
    double loopIn = 0.0, loopOut = 0.0;
    bool hudShown = true;
    std::vector<int> bookmarks;  // sync rows, ascending
};

// The state file for the Data folder at `dataFolder` (a full path); empty
// when neither XDG_STATE_HOME nor HOME is set to a full path.
std::string studioStatePath(const std::string& dataFolder);

// The state as text, and back. `read` is false (and `state` untouched) for
// text that is not a state of `dataFolder`; unknown lines are skipped and
// numbers that are not finite and at least 0 are refused (bookmarks: whole
// rows from 0).
std::string formatStudioState(const StudioState& state, const std::string& dataFolder);
bool parseStudioState(const std::string& text, const std::string& dataFolder, StudioState& state);

// Reads the state file of `dataFolder`. False when there is none or it does
// not hold this folder's state (`error` then says why when there is a reason
// to tell: a file that cannot be read).
bool loadStudioState(const std::string& dataFolder, StudioState& state, std::string& error);

// Writes it atomically, making the folders (0700) on the way. False with a
// message in `error`.
bool saveStudioState(const std::string& dataFolder, const StudioState& state, std::string& error);
