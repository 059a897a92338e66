/*
 * Turns the capture's command line into one checked CaptureOptions in three passes: --help
 * anywhere wins first, then --version, then every other option is read as a name followed by its
 * value, with --overwrite the only flag. After reading, the mode is chosen from which options
 * appeared. A profile excludes still and range options and fills in defaults, a still needs --time
 * and --out, and a range needs --from, --to, --fps and at least one output. rangeFrameCount and
 * rangeFrameTime share one frame grid, and the parser checks the name profilePlotPath derives
 * before accepting a profile.
 */
#include "capture/capture_options.h"

#include <cmath>
#include <cstring>

#include "app/main_loop.h"
#include "capture/option_values.h"
#include "emberwick_version.h"

const char* captureUsage() {
    return "Usage:\n"
           "  emberwick-capture --time T --out frame.png [--size WxH] [--overwrite]\n"
           "  emberwick-capture --from A --to B --fps N (--frames DIR | --video out.mp4 | both) [--size WxH]\n"
           "                    [--overwrite]\n"
           "  emberwick-capture --profile cost.csv [--from A] [--to B] [--fps N] [--size WxH] [--overwrite]\n"
           "  emberwick-capture --help | --version\n"
           "\n"
           "Renders the show offline from the Data folder in the current directory, on a\n"
           "clock of its own: a frame at music time T as a viewer who watched from the\n"
           "start sees it, or every 1/N s from A up to B as numbered PNG frames\n"
           "(DIR/frame_000000.png, ...) and/or a video with the soundtrack's matching\n"
           "span (encoded by ffmpeg). Without a display it starts its own virtual one.\n"
           "Times are seconds of music; the default size is 1280x720.\n"
           "\n"
           "--profile renders every 1/N s from A up to B (by default the whole show at 60\n"
           "frames per second) and writes the GL time of each pass of every frame as CSV\n"
           "(frame,time,<passes>,other,frame_total; milliseconds), with a plot of it\n"
           "beside the CSV (cost.png): the passes across the timeline, the segment\n"
           "boundaries, the 60 Hz frame budget and the ten worst frames, which also go to\n"
           "standard error. A GL without timer queries gives rows without times.\n"
           "\n"
           "An existing --out, --video or --profile file (or its plot), or frames of an\n"
           "earlier run in the --frames folder, stop the capture unless --overwrite is\n"
           "given; the earlier frames are then removed first, so the folder holds this\n"
           "run's frames alone. A capture that fails or is ended by SIGINT or SIGTERM\n"
           "leaves no partial picture, video or profile.\n";
}

const char* captureVersion() { return "emberwick-capture " EMBERWICK_VERSION "\n"; }

namespace {
// A profile's frame rate when none is given: the rate whose budget the plot marks.
constexpr int kProfileFps = 60;
}  // namespace

bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& error) {
    // The reset clears anything from an earlier call and leaves mode at its default, Help, so the
    // early return on --help needs to set nothing.
    options = CaptureOptions{};
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;  // Mode::Help
    // Only reached when no argument asked for help, so "--version --help" still gives Help.
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            options.mode = CaptureOptions::Mode::Version;
            return true;
        }

    bool hasTime = false, hasFrom = false, hasTo = false, hasFps = false;
    for (int i = 0; i < argc; ++i) {
        const char* name = argv[i];
        if (std::strcmp(name, "--overwrite") == 0) {
            options.overwrite = true;
            continue;
        }
        // Every option but --overwrite takes the next argument as its value, even one starting
        // with "--": "--out --overwrite" writes a file named --overwrite and sets no flag. A
        // repeated option keeps its last value.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            error = std::string("missing value after ") + name;
            return false;
        }
        ++i;
        double number = 0.0;
        if (std::strcmp(name, "--time") == 0 || std::strcmp(name, "--from") == 0 || std::strcmp(name, "--to") == 0) {
            // The three times share one check; the name then decides which field and presence flag
            // it fills.
            if (!readNumber(value, number) || number < 0.0) {
                error = std::string(name) + " needs a time of 0 or more seconds, not \"" + value + "\"";
                return false;
            }
            if (std::strcmp(name, "--time") == 0) {
                options.time = number;
                hasTime = true;
            } else if (std::strcmp(name, "--from") == 0) {
                options.from = number;
                hasFrom = true;
            } else {
                options.to = number;
                hasTo = true;
            }
        } else if (std::strcmp(name, "--fps") == 0) {
            // Whole numbers only: "24" becomes 24, while "29.97" fails the floor test and "0"
            // fails the lower bound.
            if (!readNumber(value, number) || number < 1.0 || number > 1000.0 || number != std::floor(number)) {
                error = std::string("--fps needs a whole number of frames per second from 1 to 1000, not \"") + value + "\"";
                return false;
            }
            options.fps = int(number);
            hasFps = true;
        } else if (std::strcmp(name, "--size") == 0) {
            if (!readSize(value, options.width, options.height)) {
                error = std::string("--size needs WIDTHxHEIGHT, each from 1 to 8192, not \"") + value + "\"";
                return false;
            }
        } else if (std::strcmp(name, "--out") == 0) {
            options.out = value;
        } else if (std::strcmp(name, "--frames") == 0) {
            options.framesDir = value;
        } else if (std::strcmp(name, "--video") == 0) {
            options.video = value;
        } else if (std::strcmp(name, "--profile") == 0) {
            options.profile = value;
        } else {
            error = std::string("unknown option ") + name;
            return false;
        }
        // Runs after whichever branch stored the value, so an empty string is refused for every
        // option, e.g. --out "".
        if (*value == '\0') {
            error = std::string(name) + " needs a value";
            return false;
        }
    }

    // Profile is decided before the still and range rules, so its own defaults apply instead of
    // their requirements.
    if (!options.profile.empty()) {
        if (hasTime || !options.out.empty() || !options.framesDir.empty() || !options.video.empty()) {
            error = "--profile is a mode of its own: give it with --from, --to, --fps and --size only";
            return false;
        }
        if (!hasFrom) options.from = 0.0;
        // With no --to the profile runs to the show's end; --from 300 past that end then fails the
        // check below.
        if (!hasTo) options.to = kDemoEndSeconds;
        if (!hasFps) options.fps = kProfileFps;
        if (options.to <= options.from) {
            error = "--to must be later than --from";
            return false;
        }
        if (rangeFrameCount(options) < 1) {
            error = "the range holds no frame at that frame rate";
            return false;
        }
        // The plot path equals the CSV path only when the name already ends in ".png", e.g.
        // "cost.png", where the plot would overwrite the CSV.
        if (profilePlotPath(options.profile) == options.profile) {
            error = "--profile names the CSV file; its plot goes beside it as .png, so it cannot end in .png";
            return false;
        }
        options.mode = CaptureOptions::Mode::Profile;
        return true;
    }

    // The mode is inferred from which options appeared; mixing options of both kinds is refused
    // rather than guessed.
    bool still = hasTime || !options.out.empty();
    bool range = hasFrom || hasTo || hasFps || !options.framesDir.empty() || !options.video.empty();
    if (still && range) {
        error = "give either --time with --out, or --from, --to and --fps with --frames and/or --video";
        return false;
    }
    if (still) {
        if (!hasTime || options.out.empty()) {
            error = "a single frame needs both --time and --out";
            return false;
        }
        options.mode = CaptureOptions::Mode::Still;
        return true;
    }
    if (range) {
        if (!hasFrom || !hasTo || !hasFps) {
            error = "a range needs --from, --to and --fps";
            return false;
        }
        if (options.to <= options.from) {
            error = "--to must be later than --from";
            return false;
        }
        if (options.framesDir.empty() && options.video.empty()) {
            error = "a range needs --frames DIR and/or --video FILE";
            return false;
        }
        // A short span at a low rate can round to no frame at all, so this is checked after the
        // span itself.
        if (rangeFrameCount(options) < 1) {
            error = "the range holds no frame at that frame rate";
            return false;
        }
        options.mode = CaptureOptions::Mode::Range;
        return true;
    }
    // Reached when only --size or --overwrite was given.
    error = "nothing to do";
    return false;
}

int rangeFrameCount(const CaptureOptions& options) {
    // From 0 to 1 at 30 fps: ceil(30 - 1e-9) = 30 frames, at 0 to 29/30, none at 1. The 1e-9 stops
    // a product a hair above a whole number from adding a frame; 0 to 1.01 gives ceil(30.3) = 31.
    double frames = std::ceil((options.to - options.from) * options.fps - 1e-9);
    // Capped at ten million so the conversion stays within int.
    return frames < 0 ? 0 : frames > 1e7 ? 10000000 : int(frames);
}

// Frame 0 is at `from`; frame 30 at 30 fps is one second later.
double rangeFrameTime(const CaptureOptions& options, int frame) { return options.from + double(frame) / options.fps; }

std::string profilePlotPath(const std::string& csvPath) {
    const std::size_t slash = csvPath.find_last_of('/');
    const std::size_t dot = csvPath.find_last_of('.');
    // A dot in a folder's name, or one that starts the file's name, is no extension.
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) && dot > 0;
    return (extension ? csvPath.substr(0, dot) : csvPath) + ".png";
}
