// emberwick-capture: renders the show offline, with the player's own start-up,
// tracks, timeline and layers, on a clock that it advances itself.
#include <GL/glew.h>
#include <SDL/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "capture/capture_clock.h"
#include "capture/capture_options.h"
#include "capture/frame_writer.h"
#include "capture/progress_bar.h"
#include "capture/video_encoder.h"
#include "capture/virtual_display.h"
#include "platform/clock.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "emberwick-capture: %s\n", message.c_str());
    return 1;
}

// True when a file can be created at `path` (its folder exists and is writable).
bool canCreate(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) parent = ".";
    std::error_code ignored;
    return fs::is_directory(parent, ignored) && !fs::is_directory(path, ignored) &&
           access(parent.c_str(), W_OK) == 0 && (!fs::exists(path, ignored) || access(path.c_str(), W_OK) == 0);
}

class Renderer {
public:
    Renderer(int frameWidth, int frameHeight)
        : width(frameWidth), height(frameHeight), pixels(std::size_t(frameWidth) * frameHeight * 4) {}

    // Draws the frame at music time `seconds` as the player would, and reads it back.
    const std::vector<unsigned char>& frameAt(double seconds) {
        draw(seconds);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The window shows no alpha; what the scene left in it would make the picture see-through.
        for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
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

}  // namespace

int main(int argc, char** argv) {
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

    bool still = options.mode == CaptureOptions::Mode::Still;
    if (still && !canCreate(options.out)) return fail("cannot write " + options.out);
    if (!options.framesDir.empty()) {
        std::error_code ignored;
        fs::create_directories(options.framesDir, ignored);
        if (!canCreate((fs::path(options.framesDir) / "frame_000000.png").string()))
            return fail("cannot write frames into " + options.framesDir);
    }
    if (!options.video.empty() && !canCreate(options.video)) return fail("cannot write " + options.video);

    // Static: the window is closed at exit (registered by stopShow) and must
    // go before its display does.
    static VirtualDisplay display;
    const char* existing = std::getenv("DISPLAY");
    if ((!existing || !*existing) && !display.start(options.width, options.height, error)) return fail(error);

    setToolSettings(demo.settings, options.width, options.height);
    demo.settings.verticalSync = 0;
    // No loading frames: they are never part of a captured picture.
    if (!startShow(false)) return fail("the show could not start (see the messages above)");

    Renderer renderer(options.width, options.height);
    int status = 0;
    if (still) {
        drawFrameHistory(options.time);
        if (!writePng(options.out, options.width, options.height, renderer.frameAt(options.time), error))
            status = fail(error);
    } else {
        int frames = rangeFrameCount(options);
        VideoEncoder encoder;
        bool encoding = !options.video.empty();
        if (encoding && !encoder.start(options.video, options.width, options.height, options.fps, options.from,
                                       double(frames) / options.fps, kSoundtrackPath, error))
            return fail(error);
        drawFrameHistory(options.from);
        ProgressBar progress(frames, monotonicSeconds());
        for (int i = 0; i < frames && status == 0; ++i) {
            const std::vector<unsigned char>& pixels = renderer.frameAt(rangeFrameTime(options, i));
            if (!options.framesDir.empty()) {
                char name[32];
                std::snprintf(name, sizeof name, "frame_%06d.png", i);
                if (!writePng((fs::path(options.framesDir) / name).string(), options.width, options.height, pixels,
                              error))
                    status = fail(error);
            }
            if (status == 0 && encoding && !encoder.writeFrame(pixels.data(), pixels.size()))
                status = fail("ffmpeg stopped taking frames");
            progress.update(i + 1, monotonicSeconds());
        }
        progress.finish(monotonicSeconds());
        if (encoding && !encoder.finish(error) && status == 0) status = fail(error);
    }
    stopShow();
    return status;
}
