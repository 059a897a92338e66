// The audio module of emberwick-capture: no device and no decoding. Streams
// exist as soon as they are asked for (a missing soundtrack only matters to the
// video's audio track, which ffmpeg reads from the file itself), and their
// position is the capture's own clock, in whole samples, as
// the player's module reports it.
#include "capture/capture_clock.h"
#include "platform/audio.h"

namespace {
constexpr audio::Stream kStream = 1;
double captureSeconds = 0.0;
bool streamOpen = false;
}  // namespace

void setCaptureTime(double seconds) { captureSeconds = seconds; }

namespace audio {

bool init(int, int) { return true; }

// Nothing to decode ahead: the capture's stream is its clock alone.
void prefetchFile(const std::string&) {}

// The capture never reloads: nothing is decoded on a thread.
PendingStream streamDecodeStart(const std::string&, std::uint32_t) { return 0; }

bool streamDecodeFinished(PendingStream, Stream& stream, std::string& error) {
    stream = 0;
    error = "the capture decodes nothing";
    return true;
}

void streamDecodeCancel(PendingStream) {}

Stream streamCreateFile(const std::string&, std::uint32_t) {
    streamOpen = true;
    return kStream;
}

bool channelPlay(Stream stream, bool) { return stream == kStream && streamOpen; }

// The capture's clock decides every position: pausing changes nothing.
bool channelPause(Stream stream) { return stream == kStream && streamOpen; }

bool channelSetPosition(Stream stream, std::uint64_t) { return stream == kStream && streamOpen; }

std::uint64_t channelGetPosition(Stream stream) {
    if (stream != kStream || !streamOpen || !(captureSeconds > 0.0)) return 0;
    return sampleByteAt(captureSeconds);
}

std::uint64_t channelGetLength(Stream) { return 0; }

double channelBytes2Seconds(Stream stream, std::uint64_t bytePosition) {
    return stream == kStream && streamOpen ? double(bytePosition) / audio::kBytesPerSecond : 0.0;
}

std::vector<float> channelBlockPeaks(Stream, int) { return {}; }

void update(int) {}

void streamFree(Stream) { streamOpen = false; }

void shutdown() {}

}  // namespace audio
