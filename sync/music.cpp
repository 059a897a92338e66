#include "sync/music.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/termination.h"

namespace {

// Where a seek of the stream-less clock stops (about 31 years), so that every
// time it can hold is a whole number of samples.
constexpr double kLongestStreamlessSeconds = 1e9;

// 0 for anything not above 0 (a NaN too).
double notNegative(double seconds) { return seconds > 0.0 ? seconds : 0.0; }

}  // namespace

void Music::start(const char* path, int loop) {
    isPaused = false;
    clockBase = 0.0;
    clockSince = monotonicSeconds();
    streamFlags = loop ? audio::kStreamPrescan | audio::kSampleLoop : audio::kStreamPrescan;
    // A termination request ends start-up where it is: no audio device is
    // opened and nothing plays, not even for a moment.
    if (terminationRequested()) return;
    if (!audio::init(1, audio::kSampleRate)) showMessageBox("Bass init failed! Remembered the bass.dll file?");
    stream = audio::streamCreateFile(path, streamFlags);
    if (stream == 0) showMessageBox("Bass file loading failed!");
    if (terminationRequested()) return;
    if (!audio::channelPlay(stream, true)) showMessageBox("Music failed to play!");
    if (!audio::channelSetPosition(stream, 0)) showMessageBox("Failed to start song at the start");
    // The message boxes above may have waited for the viewer: the stream-less
    // clock starts when the show does.
    clockSince = monotonicSeconds();
}

double Music::position() const {
    if (isPaused) return stream == 0 ? clockBase : audio::channelBytes2Seconds(stream, audio::channelGetPosition(stream));
    // Without a soundtrack nothing is heard to be in step with: the clock is
    // the time since the start, as it was drawn.
    if (stream == 0) return clockBase + (monotonicSeconds() - clockSince);
    return audio::channelBytes2Seconds(stream, audio::channelGetPosition(stream)) + displayLead;
}

std::vector<float> Music::blockPeaks(int samplesPerBlock) const {
    return audio::channelBlockPeaks(stream, samplesPerBlock);
}

float Music::seconds() const { return static_cast<float>(position()); }

double Music::syncRow() const { return position() * kRowsPerSecond; }

double Music::lengthSeconds() const {
    return stream == 0 ? 0.0 : audio::channelBytes2Seconds(stream, audio::channelGetLength(stream));
}

void Music::seek(double seconds) {
    seconds = notNegative(seconds);
    if (stream == 0) {
        clockBase = audio::wholeSampleSeconds(std::min(seconds, kLongestStreamlessSeconds));
        clockSince = monotonicSeconds();
        return;
    }
    std::uint64_t length = audio::channelGetLength(stream);
    audio::channelSetPosition(stream, std::min(audio::sampleByteAt(std::min(seconds, lengthSeconds())), length));
}

void Music::pause() {
    if (isPaused) return;
    if (stream == 0)
        clockBase = position();
    else
        audio::channelPause(stream);
    isPaused = true;
}

void Music::resume() {
    if (!isPaused) return;
    isPaused = false;
    if (stream == 0)
        clockSince = monotonicSeconds();
    else
        audio::channelPlay(stream, false);
}

void Music::startReload(const char* path) {
    dropReload();
    reloadDecoding = audio::streamDecodeStart(path, streamFlags);
}

Music::ReloadState Music::pollReload(std::string& error) {
    error.clear();
    if (reloadDecoded != 0) return ReloadState::Decoded;
    if (reloadDecoding == 0) return ReloadState::None;
    if (!audio::streamDecodeFinished(reloadDecoding, reloadDecoded, error)) return ReloadState::Decoding;
    reloadDecoding = 0;
    return reloadDecoded != 0 ? ReloadState::Decoded : ReloadState::Failed;
}

double Music::reloadLengthSeconds() const {
    return audio::channelBytes2Seconds(reloadDecoded, audio::channelGetLength(reloadDecoded));
}

bool Music::reloadReachesPosition() const {
    return reloadDecoded != 0 && reloadLengthSeconds() >= position();
}

void Music::takeReload() {
    if (reloadDecoded == 0) return;
    const audio::Stream fresh = reloadDecoded;
    reloadDecoded = 0;
    std::uint64_t length = audio::channelGetLength(fresh);
    double at = std::min(notNegative(position()), audio::channelBytes2Seconds(fresh, length));
    audio::channelSetPosition(fresh, std::min(audio::sampleByteAt(at), length));
    if (!isPaused) audio::channelPlay(fresh, false);  // takes over from the old stream
    audio::streamFree(stream);
    stream = fresh;
}

void Music::dropReload() {
    if (reloadDecoding != 0) audio::streamDecodeCancel(reloadDecoding);
    if (reloadDecoded != 0) audio::streamFree(reloadDecoded);
    reloadDecoding = 0;
    reloadDecoded = 0;
}

void Music::release() {
    dropReload();
    audio::streamFree(stream);
    stream = 0;
    audio::shutdown();
}
