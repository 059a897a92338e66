/*
 * Encodes a video on Linux by running ffmpeg as a child process fed through a pipe. start builds
 * the command line, starts the child with its standard input connected to `input`; writeFrame
 * pushes raw frame bytes into that pipe; finish closes the pipe so ffmpeg sees the end of its
 * input, then waits for its exit status. Calls go start, any number of writeFrame, then finish;
 * the destructor closes and waits for anything still open.
 */
#include "capture/video_encoder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "capture/child_process.h"

namespace {
std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}
}  // namespace

VideoEncoder::~VideoEncoder() {
    // Closing the input first lets ffmpeg reach the end of its input before waitChild waits for
    // it.
    if (input >= 0) close(input);
    if (child > 0) waitChild(child);
}

bool VideoEncoder::start(const std::string& path, int width, int height, int fps, double from, double duration,
                         const std::string& soundtrack, std::string& error) {
    std::vector<std::string> arguments = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba", "-s", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(fps), "-i", "pipe:0"};
    bool withSound = std::filesystem::is_regular_file(soundtrack);
    if (withSound) {
        arguments.insert(arguments.end(), {"-ss", decimal(from), "-t", decimal(duration), "-i", soundtrack});
        arguments.insert(arguments.end(), {"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
    } else {
        std::fprintf(stderr, "emberwick-capture: no soundtrack at %s: the video has no sound\n", soundtrack.c_str());
    }
    // GL rows come bottom first; H.264 in 4:2:0 needs even sizes.
    arguments.insert(arguments.end(), {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset",
                                       "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-t", decimal(duration),
                                       "-movflags", "+faststart", path});
    // A negative child means startChild could not start ffmpeg; its message in `error` is extended
    // with why ffmpeg is needed.
    child = startChild(arguments, true, input, error);
    if (child < 0) {
        error += " (ffmpeg is needed for --video)";
        return false;
    }
    return true;
}

bool VideoEncoder::writeFrame(const unsigned char* rgba, std::size_t bytes) {
    // write may take only part of the frame, so the loop advances past what was written; an
    // interrupted call is retried and any other error gives up.
    while (bytes > 0) {
        ssize_t written = write(input, rgba, bytes);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        rgba += written;
        bytes -= std::size_t(written);
    }
    return true;
}

bool VideoEncoder::finish(std::string& error) {
    if (input >= 0) close(input);
    input = -1;
    // Without a started child the status is -1, so finish before a successful start reports a
    // failure.
    int status = child > 0 ? waitChild(child) : -1;
    child = -1;
    if (status != 0) {
        error = "ffmpeg failed (exit status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}
