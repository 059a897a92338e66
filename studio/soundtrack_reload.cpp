/*
 * Turns the music's background reload, asked about once per frame, into results for the studio's
 * report: a failure passes through, a decoded file shorter than the play position is held and
 * reported only when it is first held, and any other decoded file is swapped in.
 */
#include "studio/soundtrack_reload.h"

#include "sync/music.h"
#include "sync/number_text.h"

namespace {

std::string secondsText(double seconds) { return formatNumber(seconds, NumberNotation::Fixed, 2) + " s"; }

}  // namespace

void SoundtrackReload::start(Music& music, const char* path, const std::string& name) {
    music.startReload(path);  // gives up the one decoding or held
    file = name;
    // A newer file's hold is reported afresh.
    holding = false;
}

std::vector<ReloadResult> SoundtrackReload::poll(Music& music) {
    std::string error;
    switch (music.pollReload(error)) {
    case Music::ReloadState::None:
    case Music::ReloadState::Decoding: return {};
    case Music::ReloadState::Failed: return {reloadResult(file, false, error)};
    case Music::ReloadState::Decoded: break;
    }
    if (!music.reloadReachesPosition()) {
        // Still held: reporting it again would repeat the same line every frame.
        if (holding) return {};
        holding = true;
        return {reloadResult(file, false,
                         "the new file is " + secondsText(music.reloadLengthSeconds()) +
                             " long, shorter than the play position (" + secondsText(music.seconds()) +
                             ")\nheld until the rest of it arrives or the play position is within it")};
    }
    music.takeReload();
    holding = false;
    return {reloadResult(file, true, "")};
}

SoundtrackReload& studioSoundtrackReload() {
    static SoundtrackReload reload;
    return reload;
}
