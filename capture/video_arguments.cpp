/*
 * Builds ffmpeg's command line as separate arguments rather than one string. Input 0 is the raw
 * RGBA stream on standard input, sized and timed by the -s and -framerate given before it; input
 * 1, when the soundtrack file exists, is that file trimmed by the -ss and -t placed before its -i.
 * The output options flip and pad the picture, encode H.264 and end with the output URL.
 */
#include "capture/video_arguments.h"

#include <cstdio>
#include <filesystem>

namespace {

std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

std::string fileUrl(const std::string& path) { return "file:" + path; }

std::vector<std::string> ffmpegArguments(int width, int height, int fps, double from, double duration,
                                         const std::string& soundtrack, const std::string& outputUrl) {
    std::vector<std::string> arguments = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba", "-s", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(fps), "-i", "pipe:0"};
    // The error_code overload makes an unreadable or missing path give false instead of throwing.
    std::error_code ignored;
    const bool withSound = std::filesystem::is_regular_file(soundtrack, ignored);
    if (withSound) {
        // Placed before -i, -ss and -t apply to the soundtrack input: it is read from `from` for
        // `duration` seconds.
        arguments.insert(arguments.end(),
                         {"-ss", decimal(from), "-t", decimal(duration), "-i", fileUrl(soundtrack)});
        // The video is taken from input 0 and the audio from input 1, so only these two streams
        // reach the output.
        arguments.insert(arguments.end(), {"-map", "0:v", "-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
    } else {
        std::fprintf(stderr, "emberwick-capture: no soundtrack at %s: the video has no sound\n", soundtrack.c_str());
    }
    // GL rows come bottom first; H.264 in 4:2:0 needs even sizes.
    arguments.insert(arguments.end(), {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset",
                                       "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-t", decimal(duration),
                                       "-movflags", "+faststart", outputUrl});
    // The output URL is the last argument; the second -t cuts the encoded video at `duration`, and
    // the pad filter turns an odd size such as 1279x719 into 1280x720.
    return arguments;
}
