// emberwick-capture: renders the show offline, with the player's own start-up,
// tracks, timeline and layers, on a clock that it advances itself.
#include <GL/glew.h>
#include <SDL/SDL.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "capture/capture_clock.h"
#include "capture/capture_options.h"
#include "capture/capture_system.h"
#include "capture/frame_writer.h"
#include "capture/profile_capture.h"
#include "capture/progress_bar.h"
#include "capture/video_encoder.h"
#include "capture/virtual_display.h"
#include "platform/clock.h"
#include "platform/termination.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "emberwick-capture: %s\n", message.c_str());
    return 1;
}

// Paths stay in the form they were given in and are joined and cut as text:
// on Windows std::filesystem reads a narrow path in the ANSI code page but
// hands one out in UTF-8, which the ANSI file calls misread for any letter
// beyond ASCII ("Bilder für Jürgen" became "Bilder fÃ¼r JÃ¼rgen").

// "/" between folders, and on Windows "\\" too.
const std::string kPathSeparators = fs::path::preferred_separator == '/' ? "/" : "/\\";

// The folder part of `path`; "." for a bare name. A root ("/", "C:\\") keeps its separator.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return ".";
    const bool root = slash == 0 || (slash == 2 && path[1] == ':');
    return path.substr(0, root ? slash + 1 : slash);
}

// `name` in `folder`, with one separator between them.
std::string joinInFolder(const std::string& folder, const std::string& name) {
    const bool separated = !folder.empty() && kPathSeparators.find(folder.back()) != std::string::npos;
    return separated ? folder + name : folder + "/" + name;
}

// True when a file can be created at `path` (its folder exists and is writable).
bool canCreate(const std::string& path) {
    const std::string parent = folderOf(path);
    std::error_code ignored;
    return fs::is_directory(parent, ignored) && !fs::is_directory(path, ignored) && mayWrite(parent) &&
           (!fs::exists(path, ignored) || mayWrite(path));
}

// True when something is at `path`, a dangling symbolic link included.
bool present(const std::string& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

// The numbered frames of a range: frame_000000.png, frame_000001.png, ...
std::string framePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    return joinInFolder(folder, name);
}

// True for the names framePath gives, whatever the number.
bool isFrameName(const std::string& name) {
    constexpr std::size_t kDigits = 6;
    const std::string prefix = "frame_", suffix = ".png";
    if (name.size() < prefix.size() + kDigits + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The numbered frames already in `folder` (other files are not the capture's),
// as paths joined as framePath joins them.
std::vector<std::string> earlierFrames(const std::string& folder) {
    std::vector<std::string> frames;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // Frame names are ASCII, the same in every encoding.
        const std::string name = entry->path().filename().string();
        if (isFrameName(name)) frames.push_back(joinInFolder(folder, name));
    }
    return frames;
}

// Refuses outputs that cannot be written, or that exist while --overwrite is
// not given. Makes the frames folder. False with a message.
bool checkOutputs(const CaptureOptions& options, std::string& error) {
    auto refuse = [&](const std::string& message) {
        error = message;
        return false;
    };
    const std::string keep = " (give --overwrite to replace it)";
    if (options.mode == CaptureOptions::Mode::Still) {
        if (!canCreate(options.out)) return refuse("cannot write " + options.out);
        if (present(options.out) && !options.overwrite) return refuse(options.out + " already exists" + keep);
    }
    if (!options.framesDir.empty()) {
        std::error_code ignored;
        fs::create_directories(options.framesDir, ignored);
        if (!canCreate(framePath(options.framesDir, 0)))
            return refuse("cannot write frames into " + options.framesDir);
        if (!options.overwrite && !earlierFrames(options.framesDir).empty())
            return refuse(options.framesDir + " holds frames of an earlier run (give --overwrite to replace them)");
    }
    if (!options.video.empty()) {
        if (!canCreate(options.video)) return refuse("cannot write " + options.video);
        if (present(options.video) && !options.overwrite) return refuse(options.video + " already exists" + keep);
    }
    if (options.mode == CaptureOptions::Mode::Profile) {
        for (const std::string& path : {options.profile, profilePlotPath(options.profile)}) {
            if (!canCreate(path)) return refuse("cannot write " + path);
            if (present(path) && !options.overwrite) return refuse(path + " already exists" + keep);
        }
    }
    return true;
}

// With --overwrite: the frames of an earlier run go before this run writes
// any, so the folder never mixes two runs.
bool removeEarlierFrames(const std::string& folder, std::string& error) {
    for (const std::string& frame : earlierFrames(folder)) {
        std::error_code failure;
        if (!fs::remove(frame, failure) && failure) {
            error = "cannot remove " + frame + " of an earlier run: " + failure.message();
            return false;
        }
    }
    return true;
}

// After a failure or a termination request: the frames this run wrote go.
void removeFrames(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
        std::error_code ignored;
        fs::remove(framePath(folder, i), ignored);
    }
}

class Renderer {
public:
    Renderer(int frameWidth, int frameHeight)
        : width(frameWidth), height(frameHeight), pixels(std::size_t(frameWidth) * frameHeight * 4) {}

    // Draws the frame at music time `seconds` as the player would, and reads it back.
    const std::vector<unsigned char>& frameAt(double seconds) {
        draw(seconds);
        readBackBuffer(width, height, pixels);
        SDL_GL_SwapBuffers();
        return pixels;
    }

private:
    void draw(double seconds) {
        setCaptureTime(seconds);
        demo.currentRow = demo.music.syncRow();
        drawFrame();
    }

    int width, height;
    std::vector<unsigned char> pixels;
};

// Frees what startShow set up when the capture returns, however it returns.
struct ShowStarted {
    ~ShowStarted() { stopShow(); }
};

// Renders what `options` ask for on the display in place. 0 when every
// output is in place; 1 when something failed (with a message) or a
// termination request arrived before the outputs took their names (the
// caller tells the two apart by terminationRequested()). None of this run's
// pictures or video are left after a 1.
int capture(const CaptureOptions& options) {
    std::string error;
    setToolSettings(demo.settings, options.width, options.height);
    demo.settings.verticalSync = 0;
    // No loading frames: they are never part of a captured picture.
    if (!startShow(false))
        return terminationRequested() ? 1 : fail("the show could not start (see the messages above)");
    ShowStarted show;
    if (terminationRequested()) return 1;

    if (options.mode == CaptureOptions::Mode::Profile) return captureProfile(options);
    Renderer renderer(options.width, options.height);
    if (options.mode == CaptureOptions::Mode::Still) {
        drawFrameHistory(options.time);
        const std::vector<unsigned char>& pixels = renderer.frameAt(options.time);
        if (terminationRequested()) return 1;
        if (!writePng(options.out, options.width, options.height, pixels, error)) return fail(error);
        return 0;
    }

    int frames = rangeFrameCount(options);
    bool writingFrames = !options.framesDir.empty();
    int framesWritten = 0;
    VideoEncoder encoder;
    bool encoding = !options.video.empty();
    // Whatever goes wrong from here removes what this run wrote.
    auto abandon = [&](const std::string& message) {
        encoder.cancel();
        if (writingFrames) removeFrames(options.framesDir, framesWritten);
        return message.empty() ? 1 : fail(message);
    };
    if (writingFrames && options.overwrite && !removeEarlierFrames(options.framesDir, error)) return fail(error);
    if (encoding && !encoder.start(options.video, options.width, options.height, options.fps, options.from,
                                   double(frames) / options.fps, kSoundtrackPath, error))
        return fail(error);
    drawFrameHistory(options.from);
    ProgressBar progress(frames, monotonicSeconds());
    for (int i = 0; i < frames; ++i) {
        if (terminationRequested()) return abandon("");
        const std::vector<unsigned char>& pixels = renderer.frameAt(rangeFrameTime(options, i));
        if (writingFrames) {
            if (!writePng(framePath(options.framesDir, i), options.width, options.height, pixels, error))
                return abandon(error);
            framesWritten = i + 1;
        }
        if (encoding && !encoder.writeFrame(pixels.data(), pixels.size())) {
            encoder.finish(error);  // says why ffmpeg stopped
            return abandon(error);
        }
        progress.update(i + 1, monotonicSeconds());
    }
    progress.finish(monotonicSeconds());
    if (terminationRequested()) return abandon("");
    if (encoding && !encoder.finish(error)) return abandon(error);
    // ffmpeg's last seconds may have brought a request: the video has not
    // taken its name yet.
    if (terminationRequested()) return abandon("");
    if (encoding && !encoder.publish(error)) return abandon(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader of the output or ffmpeg that goes away must not end the
    // capture without a word: their writes fail instead, which says which
    // output failed.
    keepBrokenPipesFromEnding();
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc - 1, argv + 1, options, error)) {
        std::fprintf(stderr, "emberwick-capture: %s\n%s", error.c_str(), captureUsage());
        return 2;
    }
    if (options.mode == CaptureOptions::Mode::Help) {
        std::fputs(captureUsage(), stdout);
        return 0;
    }
    if (options.mode == CaptureOptions::Mode::Version) {
        std::fputs(captureVersion(), stdout);
        return 0;
    }
    if (!fs::is_directory("Data")) return fail("no Data folder in " + fs::current_path().string());
    if (!checkOutputs(options, error)) return fail(error);

    // SIGINT and SIGTERM end the capture after the frame it is drawing.
    // Before SDL starts, which leaves handlers that are already set alone.
    catchTerminationRequests();

    // Static: an exit from inside a library (Xlib's on a lost connection)
    // still ends the server through its destructor.
    static VirtualDisplay display;
    int status = 1;
    if (display.startWhereNeeded(options.width, options.height, error))
        status = capture(options);
    else
        fail(error);
    // The window and its connection go before the display they are on.
    SDL_Quit();
    display.stop();
    if (int signal = terminationSignal(); signal != 0 && status != 0) {
        std::fprintf(stderr, "emberwick-capture: ended by %s; nothing of this run was kept\n",
                     signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal");
        endByTerminationSignal();
    }
    return status;
}
