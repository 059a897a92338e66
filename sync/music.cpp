#include "sync/music.h"

#include "platform/clock.h"
#include "platform/message_box.h"

void Music::start(const char* path, int loop) {
    startedAt = monotonicSeconds();
    if (!audio::init(1, 44100)) showMessageBox("Bass init failed! Remembered the bass.dll file?");
    stream = audio::streamCreateFile(path, loop ? audio::kStreamPrescan | audio::kSampleLoop : audio::kStreamPrescan);
    if (stream == 0) showMessageBox("Bass file loading failed!");
    if (!audio::channelPlay(stream, true)) showMessageBox("Music failed to play!");
    if (!audio::channelSetPosition(stream, 0)) showMessageBox("Failed to start song at the start");
    // The message boxes above may have waited for the viewer: the stream-less
    // clock starts when the show does.
    startedAt = monotonicSeconds();
}

double Music::positionSeconds() const {
    if (stream == 0) return monotonicSeconds() - startedAt;
    return audio::channelBytes2Seconds(stream, audio::channelGetPosition(stream));
}

float Music::seconds() const { return static_cast<float>(positionSeconds()); }

double Music::syncRow() const { return positionSeconds() * kRowsPerSecond; }

void Music::release() {
    audio::streamFree(stream);
    stream = 0;
    audio::shutdown();
}
