#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A video made by ffmpeg from raw frames (RGBA, bottom row first, as GL reads
// them) together with a span of the soundtrack.
//
// ffmpeg writes a temporary file beside the video, ".<name>.XXXXXX<ext>" (the
// extension kept, as ffmpeg picks the container by it), which takes the
// asked name only once ffmpeg has finished without an error: whatever ends a
// capture early leaves no partial video under that name. The names reach
// ffmpeg as "file:" URLs, so a name that starts with '-' or holds a ':' is
// still a file name, never an option or a protocol.
class VideoEncoder {
public:
    // An encoder still running is cancelled.
    ~VideoEncoder();

    // Starts ffmpeg writing the video for `path`: frames of width x height at
    // `fps`, with the soundtrack from `from` for `duration` seconds when
    // `soundtrack` exists (else a video without sound). False with a message
    // in `error`, and no temporary file left.
    bool start(const std::string& path, int width, int height, int fps, double from, double duration,
               const std::string& soundtrack, std::string& error);

    // Hands one frame to ffmpeg. False when ffmpeg has gone away (finish()
    // then says why).
    bool writeFrame(const unsigned char* rgba, std::size_t bytes);

    // Ends the input and waits for ffmpeg. False with a message naming the
    // video when ffmpeg failed or stopped taking frames; the temporary file
    // is then removed.
    bool finish(std::string& error);

    // After a successful finish(): puts the video in place under its name.
    // False with a message naming it (and the temporary file removed) when it
    // cannot be.
    bool publish(std::string& error);

    // Ends ffmpeg at once and removes the temporary file.
    void cancel();

private:
    void removeTemporary();

    std::intptr_t child = -1;  // ffmpeg: its pid on Linux, its process handle on Windows
    int input = -1;            // the C runtime descriptor of ffmpeg's standard input
    bool inputBroken = false;
    std::string path;
    std::string temporary;
};
