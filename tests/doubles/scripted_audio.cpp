/*
 * Answers the audio module's calls from one shared ScriptedAudio state, recording most of them by
 * name. A stream comes from streamCreateFile at once, or from a decoding once the test marks
 * decodes ended; either way its handle stays in liveStreams until streamFree. Calls on a handle
 * that is not live answer false or zero, and every live stream reads and moves one byte position.
 */
#include "doubles/scripted_audio.h"

#include "platform/audio.h"

#include <algorithm>
#include <cmath>

namespace {
// Converts seconds to bytes: setScriptedSeconds(1.5) stores 1.5 * 176400 = 264600.
constexpr double kBytesPerSecond = 44100.0 * 4;

// Freed, never-made and zero handles are not live.
bool live(audio::Stream stream) {
    const std::vector<audio::Stream>& streams = scriptedAudio().liveStreams;
    return stream != 0 && std::find(streams.begin(), streams.end(), stream) != streams.end();
}
}  // namespace

ScriptedAudio& scriptedAudio() {
    static ScriptedAudio state;
    return state;
}

// Positions before the start are kept as two's-complement byte counts, so a
// test can ask for a time the real clock never reports.
void setScriptedSeconds(double seconds) {
    // Example: -0.5 s rounds to -88200, stored as 2^64 - 88200; channelBytes2Seconds casts it back
    // to signed and reports -0.5.
    scriptedAudio().position = std::uint64_t(std::int64_t(std::floor(seconds * kBytesPerSecond + 0.5)));
}

namespace audio {

bool init(int, int) {
    scriptedAudio().calls.push_back("init");
    return scriptedAudio().deviceAvailable;
}

void prefetchFile(const std::string&) {}

PendingStream streamDecodeStart(const std::string&, std::uint32_t flags) {
    ScriptedAudio& state = scriptedAudio();
    state.calls.push_back("decode");
    state.lastFlags = flags;
    // Pending numbers count up from nextDecode; each stays in runningDecodes until it is finished
    // or cancelled.
    state.runningDecodes.push_back(state.nextDecode);
    return state.nextDecode++;
}

bool streamDecodeFinished(PendingStream pending, Stream& stream, std::string& error) {
    ScriptedAudio& state = scriptedAudio();
    stream = 0;
    error.clear();
    std::vector<PendingStream>& running = state.runningDecodes;
    auto it = std::find(running.begin(), running.end(), pending);
    // An unknown or already finished pending handle ends at once with an error and no stream.
    if (it == running.end()) {
        error = "no such decoding";
        return true;
    }
    // Returning false leaves the decoding registered for a later poll or cancel.
    if (!state.decodesEnded) return false;
    running.erase(it);
    if (!state.fileExists) {
        error = state.decodeError;
        return true;
    }
    stream = state.nextStream++;
    state.liveStreams.push_back(stream);
    // A zero decodedLength stores no entry, so channelGetLength falls back to the shared length.
    if (state.decodedLength != 0) state.streamLengths[stream] = state.decodedLength;
    return true;
}

void streamDecodeCancel(PendingStream pending) {
    std::vector<PendingStream>& running = scriptedAudio().runningDecodes;
    auto it = std::find(running.begin(), running.end(), pending);
    if (it == running.end()) return;
    scriptedAudio().calls.push_back("cancel");
    running.erase(it);
}

Stream streamCreateFile(const std::string&, std::uint32_t flags) {
    ScriptedAudio& state = scriptedAudio();
    state.calls.push_back("create");
    state.lastFlags = flags;
    // A missing file still counts as a create call but returns 0 and uses no handle number.
    if (!state.fileExists) return 0;
    state.liveStreams.push_back(state.nextStream);
    return state.nextStream++;
}

bool channelPlay(Stream stream, bool restart) {
    scriptedAudio().calls.push_back(restart ? "play" : "resume");
    return live(stream);
}

bool channelPause(Stream stream) {
    scriptedAudio().calls.push_back("pause");
    return live(stream);
}

bool channelSetPosition(Stream stream, std::uint64_t bytePosition) {
    scriptedAudio().calls.push_back("setpos");
    if (!live(stream)) return false;
    scriptedAudio().position = bytePosition;
    return true;
}

std::uint64_t channelGetPosition(Stream stream) {
    if (!live(stream)) return 0;
    std::uint64_t position = scriptedAudio().position;
    // Each read moves the position on by advancePerQuery, imitating playback between queries.
    scriptedAudio().position += scriptedAudio().advancePerQuery;
    return position;
}

std::uint64_t channelGetLength(Stream stream) {
    if (!live(stream)) return 0;
    auto own = scriptedAudio().streamLengths.find(stream);
    return own != scriptedAudio().streamLengths.end() ? own->second : scriptedAudio().length;
}

double channelBytes2Seconds(Stream stream, std::uint64_t bytePosition) {
    return live(stream) ? double(std::int64_t(bytePosition)) / kBytesPerSecond : 0.0;
}

std::vector<float> channelBlockPeaks(Stream, int) { return {}; }

void update(int) {}

void streamFree(Stream stream) {
    scriptedAudio().calls.push_back("free");
    std::vector<Stream>& streams = scriptedAudio().liveStreams;
    // Every copy of the handle is removed; an unknown handle is still logged.
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
}

void shutdown() { scriptedAudio().calls.push_back("shutdown"); }

}  // namespace audio
