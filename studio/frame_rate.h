#pragma once

// Frames per second over the last second of shown frames, and the time the
// last frame took. Pure: the caller passes monotonic times.
class FrameRate {
public:
    // A frame whose drawing started at `start` and was presented at `end`.
    void frame(double start, double end);

    double framesPerSecond() const { return fps; }
    double lastFrameMilliseconds() const { return lastMs; }

private:
    static constexpr int kKept = 64;
    double ends[kKept] = {};
    int count = 0, next = 0;
    double fps = 0.0, lastMs = 0.0;
};
