#include "studio/soundtrack_reload.h"

#include <cstdio>

#include "sync/music.h"

namespace {

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

}  // namespace

void SoundtrackReload::start(Music& music, const char* path, const std::string& name) {
    music.startReload(path);  // gives up the one decoding or held
    file = name;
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
