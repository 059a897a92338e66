#pragma once

#include <sys/types.h>

#include <string>

// A video made by ffmpeg from raw frames (RGBA, bottom row first, as GL reads
// them) together with a span of the soundtrack.
class VideoEncoder {
public:
    ~VideoEncoder();

    // Starts ffmpeg writing `path`: frames of width x height at `fps`, with the
    // soundtrack from `from` for `duration` seconds when `soundtrack` exists
    // (else a video without sound). False with a message in `error`.
    bool start(const std::string& path, int width, int height, int fps, double from, double duration,
               const std::string& soundtrack, std::string& error);

    // Hands one frame to ffmpeg. False when ffmpeg has gone away.
    bool writeFrame(const unsigned char* rgba, std::size_t bytes);

    // Ends the input and waits for ffmpeg; false with a message when it failed.
    bool finish(std::string& error);

private:
    pid_t child = -1;
    int input = -1;
};
