#pragma once

#include <cstdint>
#include <vector>
#include <string>

// The audio module: plays one compressed stream and reports what is being heard.
// All calls come from the main thread.
//
// Streams are decoded whole when they are created, to 44100 Hz, 16-bit stereo,
// so one second is 176400 bytes. Positions are byte offsets into that decoded
// stream, of the sample being heard: what the output has taken minus what is
// still on its way to the speaker. When no output device could be opened the
// streams still "play" on the monotonic clock, silently, so positions advance
// exactly as they would with sound. A device lost while playing (unplugged,
// the sound server gone) leaves the stream playing silently on the monotonic
// clock from the byte last heard, and update() opens the default output again
// every two seconds; once one opens, the sound comes back at the byte reached.
namespace audio {

using Stream = std::uint32_t;  // 0 = no stream

constexpr int kSampleRate = 44100;              // samples per second of every decoded stream
constexpr std::uint64_t kBytesPerSample = 4;    // one 16-bit stereo sample
constexpr double kBytesPerSecond = double(kSampleRate) * double(kBytesPerSample);

// The byte of the whole sample nearest `seconds` (half way between two: the
// later one): 0 for anything not above 0 (NaN too).
//
// The time is taken to the whole nanosecond first, and the sample worked out
// from that in integers. Every time on a whole millisecond whose last digit
// is 5 lies exactly half way between two samples, and a double reached by
// another sum (a paused time plus beat steps, against the same time typed in)
// differs from it in the last bits, which would round it to the other
// sample: one time shown, two different frames.
inline std::uint64_t sampleByteAt(double seconds) {
    if (!(seconds > 0.0)) return 0;
    constexpr double kLatest = 1e10;  // beyond any stream; keeps the nanoseconds in range
    constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;
    const auto nanoseconds = std::uint64_t((seconds < kLatest ? seconds : kLatest) * 1e9 + 0.5);
    const std::uint64_t whole = nanoseconds / kNanosecondsPerSecond, part = nanoseconds % kNanosecondsPerSecond;
    const std::uint64_t samples = whole * kSampleRate + (part * kSampleRate + kNanosecondsPerSecond / 2) / kNanosecondsPerSecond;
    return samples * kBytesPerSample;
}

// The time a stream reports once positioned on the whole sample nearest
// `seconds` (0 for anything not above 0): the times the clock reads after a seek.
inline double wholeSampleSeconds(double seconds) { return double(sampleByteAt(seconds)) / kBytesPerSecond; }

constexpr std::uint32_t kStreamPrescan = 0x20000;  // decode the whole file up front
constexpr std::uint32_t kSampleLoop = 0x4;         // wrap to the beginning at the end

// Opens the output device (device 1 = the default one) at the given rate.
// False when no device could be opened; streams then play silently.
// Device 0 is "no sound": true, no device is opened and streams play silently
// exactly as without a device; later calls then return true without opening
// one, until shutdown().
bool init(int device, int frequency);

// Decodes the file. Returns 0 when it cannot be opened or decoded; only a
// regular file is opened, so a FIFO or a directory in its place fails at once.
Stream streamCreateFile(const std::string& path, std::uint32_t flags);

// Starts decoding the file on a thread of its own, so that it is ready when
// the stream is made: the next streamCreateFile of the same path takes what
// that thread decoded (waiting for it to finish) instead of decoding the file
// then. Start-up calls it before the long work that comes before the music.
void prefetchFile(const std::string& path);

// A file being decoded on a thread of its own for a stream that is to replace
// a playing one (a reload), so that the caller never waits for the decoding.
using PendingStream = std::uint32_t;  // 0 = none

// Starts decoding the file on a thread of its own and returns at once.
PendingStream streamDecodeStart(const std::string& path, std::uint32_t flags);

// Whether the decoding has ended, without waiting: false while it runs. Once
// it has ended: true, and `stream` is the new stream (not playing, holding
// byte 0) or 0 with `error` saying why ("cannot open <path>: <reason>",
// "cannot decode <path> as MP3 audio"); `pending` is then spent. True with
// stream 0 for a spent or unknown one.
bool streamDecodeFinished(PendingStream pending, Stream& stream, std::string& error);

// Gives the decoding up and drops its result, without waiting: its thread
// stops at its next block of decoding. Nothing for a spent or unknown one.
void streamDecodeCancel(PendingStream pending);

// Starts playback: from the beginning when restart is true, otherwise from the
// byte the stream holds (where it was paused or set; 0 for a new stream). One
// stream plays at a time: starting another one pauses the one playing. Nothing
// changes for a stream that is already playing unless restart is true.
// False for an invalid stream.
bool channelPlay(Stream stream, bool restart);

// Pauses playback where it is being heard: the position freezes on that byte,
// and sound already handed to the device is not played again on resuming.
// True (and nothing changes) for a stream that is not playing. False for an
// invalid stream.
bool channelPause(Stream stream);

// Moves playback to the given byte (rounded down to a whole frame); a paused
// stream holds it until it plays again. False for an invalid stream or a byte
// past the end.
bool channelSetPosition(Stream stream, std::uint64_t bytePosition);

// The byte being heard now, or the byte a stream that is not playing holds.
// Never goes backwards between two position changes (channelSetPosition,
// a restart), across pauses too, except when a looping stream wraps.
// 0 for an invalid stream.
std::uint64_t channelGetPosition(Stream stream);

// Length of the decoded stream in bytes; 0 for an invalid stream.
std::uint64_t channelGetLength(Stream stream);

// Converts a byte position to seconds. 0 for an invalid stream.
double channelBytes2Seconds(Stream stream, std::uint64_t bytePosition);

// The loudest sample of each block of `samplesPerBlock` samples of the
// decoded stream, both channels, from 0 (silence) to 1 (full scale), from the
// stream's start (the last block may be shorter). Empty for an invalid stream
// or a block size below 1. For drawing the soundtrack's waveform.
std::vector<float> channelBlockPeaks(Stream stream, int samplesPerBlock);

// Lets the module do per-frame work: notices a device that was lost and,
// after a loss, opens the default output again now and then. The sound
// itself is mixed on the output's own thread.
void update(int unused);

// Stops and frees the stream. Safe on an invalid stream.
void streamFree(Stream stream);

// Closes the output device and gives up every decoding still running. Safe
// when init failed.
void shutdown();

}  // namespace audio
