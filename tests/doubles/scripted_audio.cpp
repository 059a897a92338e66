#include "doubles/scripted_audio.h"

#include "platform/audio.h"

#include <cmath>

namespace {
constexpr double kBytesPerSecond = 44100.0 * 4;
constexpr audio::Stream kHandle = 7;
bool streamExists = false;
}  // namespace

ScriptedAudio& scriptedAudio() {
    static ScriptedAudio state;
    return state;
}

// Positions before the start are kept as two's-complement byte counts, so a
// test can ask for a time the real clock never reports.
void setScriptedSeconds(double seconds) {
    scriptedAudio().position = std::uint64_t(std::int64_t(std::floor(seconds * kBytesPerSecond + 0.5)));
}

namespace audio {

bool init(int, int) {
    scriptedAudio().calls.push_back("init");
    return scriptedAudio().deviceAvailable;
}

Stream streamCreateFile(const std::string&, std::uint32_t flags) {
    scriptedAudio().calls.push_back("create");
    scriptedAudio().lastFlags = flags;
    streamExists = scriptedAudio().fileExists;
    return streamExists ? kHandle : 0;
}

bool channelPlay(Stream stream, bool) {
    scriptedAudio().calls.push_back("play");
    return stream == kHandle && streamExists;
}

bool channelSetPosition(Stream stream, std::uint64_t bytePosition) {
    scriptedAudio().calls.push_back("setpos");
    if (stream != kHandle || !streamExists) return false;
    scriptedAudio().position = bytePosition;
    return true;
}

std::uint64_t channelGetPosition(Stream stream) {
    if (stream != kHandle || !streamExists) return 0;
    std::uint64_t position = scriptedAudio().position;
    scriptedAudio().position += scriptedAudio().advancePerQuery;
    return position;
}

std::uint64_t channelGetLength(Stream stream) { return 0; }

double channelBytes2Seconds(Stream stream, std::uint64_t bytePosition) {
    return stream == kHandle && streamExists ? double(std::int64_t(bytePosition)) / kBytesPerSecond : 0.0;
}

void update(int) {}

void streamFree(Stream) {
    scriptedAudio().calls.push_back("free");
    streamExists = false;
}

void shutdown() { scriptedAudio().calls.push_back("shutdown"); }

}  // namespace audio
