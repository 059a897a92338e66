#pragma once

#include <string>
#include <vector>

#include "studio/live_reload.h"

class Music;

// Reloading the soundtrack while the show runs, without stopping the picture:
// the file is decoded on a thread of its own, and each frame asks, without
// waiting, whether it is done; a good file then replaces the old stream at
// the same time, playing or paused.
//
// The play position is the maker's and a reload never loses it:
// - A file that cannot be opened or decoded leaves the old stream playing
//   where it is.
// - A file shorter than the play position is held, not swapped in. Swapping
//   it in would move the play head to its end and stop there, and the time the
//   maker was at would be gone; and a file being written in parts looks just
//   like that halfway. The old stream plays on (so the picture and the HUD go
//   on telling the time heard) and the report says that the file is shorter
//   than the play position and waits for the rest. The whole file, saved a
//   moment later, replaces the held one and goes in at the maker's time. A
//   file that is meant to be shorter goes in as soon as the play position is
//   within it, when the maker seeks back.
class SoundtrackReload {
public:
    // Begins reloading `music` from `path`, reported under `name`,
    // and returns at once. A reload still decoding or held is given up for
    // this newer save.
    void start(Music& music, const char* path, const std::string& name);

    // Once per frame; never waits. The result of the reload when it has ended
    // since the last call: the new stream is in (ok), or the file failed, or
    // it is held as shorter than the play position (reported once, when it is
    // first held). Empty otherwise.
    std::vector<ReloadResult> poll(Music& music);

private:
    std::string file;
    bool holding = false;  // a decoded file waits for the play position to come within it
};

// The studio's one soundtrack reload: reloadShowFile starts it and
// LiveReload::reloadSettled polls it.
SoundtrackReload& studioSoundtrackReload();
