#pragma once

#include <vector>

#include <cstdint>
#include <string>

#include "platform/audio.h"

// The soundtrack as the show's clock. Time is the playback position in seconds
// (single precision); the sync row is seconds x 50/3 in double precision, one
// row every 60 ms.
constexpr double kRowsPerSecond = 50.0 / 3.0;

class Music {
public:
    // Opens the device, decodes the file and plays it from the start, looping
    // when `loop` is non-zero. Each problem shows its own message and the rest
    // still runs: the show never stops for the music.
    void start(const char* path, int loop);

    // The position being heard, in seconds, rounded to single precision.
    float seconds() const;

    // The decoded soundtrack's loudness per block of `samplesPerBlock`
    // samples (0 to 1), for drawing its waveform; empty without a stream.
    std::vector<float> blockPeaks(int samplesPerBlock) const;

    // The same position in double precision: the time of the makers' tools,
    // which compare it with lengths, loop points and seek targets.
    // seconds() == float(position()). Without a stream (the file was missing
    // or undecodable) the clock is the time since `start` on the monotonic
    // clock, moved by seeks and stopped by pauses.
    double position() const;

    // The position being heard, in sync rows (a position query of its own).
    double syncRow() const;

    // The transport, for tools that show the show under a maker's control.
    // Pause, seek and resume act on the stream itself, so picture and sound
    // cannot drift apart; without a stream they act on the monotonic clock.

    // Length of the stream in seconds; 0 without a stream.
    double lengthSeconds() const;

    // Moves to `seconds`, clamped to [0, length] (to 0 and up without a
    // stream), on the nearest whole sample: right after a seek while paused,
    // seconds() reads exactly that sample's time.
    void seek(double seconds);

    // Freezes the clock where it is heard; resume() plays on from there.
    void pause();
    void resume();
    bool paused() const { return isPaused; }

    // Reloading the file without holding up the caller: startReload begins
    // decoding `path` on a thread of its own and returns at once, giving up a
    // reload started before and not yet taken. The old stream plays on, and
    // nothing is shown to the viewer.
    void startReload(const char* path);

    enum class ReloadState {
        None,      // no reload started, or it was taken or dropped
        Decoding,  // the thread still decodes
        Decoded,   // a stream of reloadLengthSeconds() waits for takeReload or dropReload
        Failed,    // the file cannot be opened or decoded: the reload is over
    };
    // Where the reload is, without waiting. On Failed `error` says why.
    ReloadState pollReload(std::string& error);

    // Length of the decoded stream waiting to be taken; 0 when none waits.
    double reloadLengthSeconds() const;

    // Whether that stream reaches the play position, so that taking it keeps
    // the time; false when none waits.
    bool reloadReachesPosition() const;

    // The decoded stream replaces the old one and plays on from the same time
    // (clamped to its length), paused if the old one was; without a stream
    // before, it takes over from the monotonic clock. Nothing when no decoded
    // stream waits.
    void takeReload();

    // Gives up the reload still decoding, or the decoded stream not taken.
    void dropReload();

    // Frees the stream, then the audio device.
    void release();

    // How long before it is seen the frame being drawn is heard: position()
    // adds it while the soundtrack plays, so each frame is drawn for the
    // moment it will be on screen (without a soundtrack there is nothing to
    // be in step with, and nothing is added). The show's loop sets it every frame; it is 0
    // otherwise, so the makers' tools and the capture draw the time they
    // are given.
    void setDisplayLead(double seconds) { displayLead = seconds; }

private:
    audio::Stream stream = 0;
    std::uint32_t streamFlags = 0;  // the flags of `start`, for reloads
    audio::PendingStream reloadDecoding = 0;  // a reload's file being decoded
    audio::Stream reloadDecoded = 0;          // a reload's stream waiting to be taken
    bool isPaused = false;
    // The stream-less clock: it read `clockBase` seconds at monotonic time
    // `clockSince` and runs on from there unless paused.
    double clockBase = 0.0;
    double clockSince = 0.0;
    double displayLead = 0.0;
};
