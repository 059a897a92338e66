#pragma once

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

    // The position being heard, in sync rows (a position query of its own).
    double syncRow() const;

    // Frees the stream, then the audio device.
    void release();

private:
    // Position in seconds as a double. Without a stream (the file was missing
    // or undecodable) the clock is the time since `start` on the monotonic clock.
    double positionSeconds() const;

    audio::Stream stream = 0;
    double startedAt = 0.0;  // monotonic time of `start`, for the stream-less clock
};
