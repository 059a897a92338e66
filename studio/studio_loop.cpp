#include "studio/studio_loop.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/demo_state.h"
#include "app/main_loop.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/termination.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"
#include "render/timeline.h"
#include "studio/frame_rate.h"
#include "studio/hud.h"
#include "studio/hud_text.h"
#include "studio/live_reload.h"
#include "studio/show_canvas.h"
#include "studio/transport.h"

namespace {

// Everything the studio keeps between frames. Lives for one runStudio call.
struct Studio {
    explicit Studio(double endSeconds) : transport(endSeconds) {}

    Transport transport;
    ShowCanvas canvas;
    Hud hud;
    bool hudReady = false;
    bool hudShown = true;
    LiveReload reload;
    FrameRate rate;

    bool done = false;
    bool dragging = false;           // the left button went down on the timeline
    int dragHeight = 0;              // where it went down, in window pixels from the top
    bool seekPending = false;        // the time was moved: draw the frames it depends on first
    bool showFrameWanted = true;     // the show must be drawn even while paused
    bool presentWanted = true;       // the window must be presented even while paused
    bool canvasHoldsFrame = false;   // the canvas holds the last frame the show drew
    double previousSeconds = 0.0;    // music time of the previous show frame

    HudView view;                     // what the HUD shows; the time fields are set for each frame
    std::string caption;              // the window's title as last set
    std::vector<ReloadResult> awaitingScreen;  // reloads whose first frame is not yet presented
};

void seekTo(Studio& studio, double seconds) {
    seconds = studio.transport.clamp(seconds);
    demo.music.seek(seconds);
    studio.previousSeconds = seconds;  // a jump is not playback across a loop's end
    studio.seekPending = true;
    studio.showFrameWanted = true;
    studio.presentWanted = true;
}

double now() { return demo.music.seconds(); }

void togglePause(Studio& studio) {
    if (demo.music.paused()) {
        // At the end there is nothing left to play: play from the start again.
        if (now() >= studio.transport.endSeconds()) seekTo(studio, 0.0);
        demo.music.resume();
    } else {
        demo.music.pause();
    }
    studio.presentWanted = true;
}

void onKey(Studio& studio, const SDL_keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const int beatOrBar = shift ? kRowsPerBar : kRowsPerBeat;
    Transport& transport = studio.transport;
    switch (key.sym) {
        case SDLK_ESCAPE: studio.done = true; break;
        case SDLK_SPACE: togglePause(studio); break;
        case SDLK_LEFT: seekTo(studio, transport.stepped(now(), -beatOrBar)); break;
        case SDLK_RIGHT: seekTo(studio, transport.stepped(now(), beatOrBar)); break;
        case SDLK_PAGEUP: seekTo(studio, transport.stepped(now(), -8 * kRowsPerBar)); break;
        case SDLK_PAGEDOWN: seekTo(studio, transport.stepped(now(), 8 * kRowsPerBar)); break;
        case SDLK_HOME: seekTo(studio, 0.0); break;
        case SDLK_i: transport.setLoopIn(now()); break;
        case SDLK_o: transport.setLoopOut(now()); break;
        case SDLK_l: transport.toggleLooping(); break;
        case SDLK_h: studio.hudShown = !studio.hudShown; break;
        default: return;
    }
    studio.presentWanted = true;
}

// A click or drag on the timeline bar moves the time there.
void onPointer(Studio& studio, int x, int y, bool pressed) {
    if (!studio.hudShown || !studio.hudReady) return;
    // A drag follows the pointer's x only, as if it stayed at the height it
    // was pressed at; past either end of the bar it holds that end.
    if (pressed) studio.dragHeight = y;
    double seconds = 0.0;
    bool onBar = studio.hud.timelineSecondsAt(x, studio.dragHeight, demo.settings.width, demo.settings.height,
                                              studio.transport.endSeconds(), seconds);
    if (pressed) studio.dragging = onBar;
    if (!studio.dragging) return;
    if (!onBar) seconds = x < demo.settings.width / 2 ? 0.0 : studio.transport.endSeconds();
    seekTo(studio, seconds);
}

void handleEvents(Studio& studio) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: studio.done = true; break;
            case SDL_KEYDOWN: onKey(studio, event.key.keysym); break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) onPointer(studio, event.button.x, event.button.y, true);
                break;
            case SDL_MOUSEMOTION:
                if (studio.dragging && (event.motion.state & SDL_BUTTON(SDL_BUTTON_LEFT)))
                    onPointer(studio, event.motion.x, event.motion.y, false);
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) studio.dragging = false;
                break;
            case SDL_VIDEOEXPOSE: studio.presentWanted = true; break;
            default: break;
        }
    }
    if (terminationRequested()) studio.done = true;
}

void reportReloads(Studio& studio, const std::vector<ReloadResult>& results) {
    for (const ReloadResult& result : results) {
        std::vector<std::string>& report = studio.view.report;
        report.clear();
        report.push_back(result.file + ": " + (result.ok ? "reloaded" : "not reloaded, the last good version stays"));
        std::size_t start = 0;
        while (start < result.message.size() && report.size() < std::size_t(Hud::kReportLines)) {
            std::size_t end = result.message.find('\n', start);
            if (end == std::string::npos) end = result.message.size();
            if (end > start) report.push_back(result.message.substr(start, end - start));
            start = end + 1;
        }
        if (result.ok) {
            studio.awaitingScreen.push_back(result);
        } else {
            std::fprintf(stderr, "emberwick-studio: %s: not reloaded, the last good version stays\n%s%s",
                         result.file.c_str(), result.message.c_str(),
                         result.message.empty() || result.message.back() == '\n' ? "" : "\n");
        }
    }
    // A reloaded soundtrack may be longer or shorter.
    const double length = demo.music.lengthSeconds();
    if (length > 0.0) studio.transport.setEndSeconds(length);
    if (!results.empty()) {
        // A reload frees whole pictures, models and programs at once; hand the
        // space back, so that the heap does not keep the high-water mark of
        // every reload while the studio runs for hours.
        malloc_trim(0);
        // Whatever changed shows in the next frame, paused or not.
        studio.showFrameWanted = true;
        studio.presentWanted = true;
        if (demo.music.paused()) studio.seekPending = true;  // the same time drawn again, from its history
    }
}

// After the first presented frame that uses a reloaded file: how long after
// its last write that was.
void reportOnScreen(Studio& studio, double presentedAt) {
    for (const ReloadResult& result : studio.awaitingScreen)
        std::fprintf(stderr, "emberwick-studio: %s: reloaded, on screen %.0f ms after its last write (frame %.0f ms)\n",
                     result.file.c_str(), (presentedAt - result.lastWrite) * 1000.0,
                     studio.rate.lastFrameMilliseconds());
    studio.awaitingScreen.clear();
}

// The window's title tells the time shown and whether it is held, so that it
// can be read from outside (a window list, a test).
void updateCaption(Studio& studio) {
    std::string caption = "Emberwick studio  " + formatClock(demo.music.paused() ? demo.music.seconds() : studio.previousSeconds);
    if (demo.music.paused()) caption += "  paused";
    if (caption == studio.caption) return;
    SDL_WM_SetCaption(caption.c_str(), nullptr);
    studio.caption = caption;
}

// The HUD's view of this frame: the time and the transport's state; the
// timeline's boundaries and the reload report are kept in it between frames.
const HudView& hudView(Studio& studio) {
    HudView& view = studio.view;
    view.seconds = demo.music.seconds();
    view.row = demo.music.syncRow();
    view.endSeconds = studio.transport.endSeconds();
    view.fps = studio.rate.framesPerSecond();
    view.frameMs = studio.rate.lastFrameMilliseconds();
    view.segment = timelineSegmentName(timelineSegment(float(view.seconds)));
    const Transport& transport = studio.transport;
    view.hasLoopIn = transport.hasLoopIn();
    view.hasLoopOut = transport.hasLoopOut();
    view.loopIn = transport.loopStart();
    view.loopOut = transport.loopEnd();
    view.looping = transport.loopingOn();
    view.paused = demo.music.paused();
    return view;
}

// The show's frame at the music's time, into the back buffer, kept in the canvas.
void drawShowFrame(Studio& studio) {
    const float seconds = demo.music.seconds();
    const double row = demo.music.syncRow();
    if (studio.seekPending || !studio.canvasHoldsFrame) drawFrameHistory(seconds);
    else studio.canvas.restore();  // the show draws some stretches over its previous frame
    demo.currentRow = row;
    drawFrameAt(seconds);
    studio.canvas.keep();
    studio.canvasHoldsFrame = true;
    studio.seekPending = false;
    studio.showFrameWanted = false;
    studio.previousSeconds = seconds;
}

// A file that becomes quiet before the next frame would be done is waited
// for, so that the next frame already shows it: a short hold of the picture
// instead of a frame's worth of extra delay. Further writes to it push the
// wait on, but never beyond one frame's time.
void waitForSettlingFile(Studio& studio) {
    const double frame = std::max(studio.rate.lastFrameMilliseconds(), 20.0) / 1000.0;
    const double limit = monotonicSeconds() + frame;
    for (;;) {
        const double due = studio.reload.nextDue();
        const double now = monotonicSeconds();
        if (due <= now || due > limit) return;
        SDL_Delay(Uint32(std::ceil((due - now) * 1000.0)));
        studio.reload.collect(demo.directoryWatcher);
    }
}

void runFrame(Studio& studio) {
    audio::update(0);
    handleEvents(studio);
    attendMessageBoxes();
    if (studio.done) return;

    studio.reload.collect(demo.directoryWatcher);
    waitForSettlingFile(studio);
    reportReloads(studio, studio.reload.reloadSettled(monotonicSeconds()));

    const bool playing = !demo.music.paused();
    if (playing) {
        double target = 0.0;
        if (studio.transport.loopWrap(studio.previousSeconds, now(), target)) seekTo(studio, target);
        if (now() >= studio.transport.endSeconds()) {
            // The end of the soundtrack: hold its last frame.
            demo.music.pause();
            demo.music.seek(studio.transport.endSeconds());
        }
    }

    if (!playing && !studio.showFrameWanted && !studio.presentWanted) {
        SDL_Delay(10);  // nothing moves: wait for input or a reload without spinning
        return;
    }

    const double start = monotonicSeconds();
    const bool drawsShow = playing || studio.showFrameWanted;
    if (drawsShow) drawShowFrame(studio);
    else studio.canvas.restore();
    if (studio.hudShown && studio.hudReady) studio.hud.draw(hudView(studio), demo.settings.width, demo.settings.height);
    SDL_GL_SwapBuffers();
    const double presented = monotonicSeconds();
    if (drawsShow) studio.rate.frame(start, presented);
    studio.presentWanted = false;
    reportOnScreen(studio, presented);
    updateCaption(studio);
}

}  // namespace

int runStudio(const StudioOptions& options) {
    double end = demo.music.lengthSeconds();
    Studio studio(end > 0.0 ? end : kDemoEndSeconds);
    studio.view.muted = options.muted;
    for (const TimelineStretch& stretch : kTimeline) {
        for (float bound : {stretch.start, stretch.end})
            if (studio.view.boundaries.empty() || studio.view.boundaries.back() != bound)
                studio.view.boundaries.push_back(bound);
    }
    if (!studio.canvas.create(demo.settings.width, demo.settings.height)) {
        std::fprintf(stderr, "emberwick-studio: the GL cannot make a framebuffer of the window's size\n");
        return 1;
    }
    std::string error;
    studio.hudReady = studio.hud.init(error);
    if (!studio.hudReady) std::fprintf(stderr, "emberwick-studio: no HUD: %s\n", error.c_str());

    if (options.paused) demo.music.pause();
    if (options.from > 0.0 || options.paused) seekTo(studio, options.from);
    startDirectoryWatcher(demo.directoryWatcher);
    while (!studio.done) runFrame(studio);

    studio.hud.release();
    studio.canvas.release();
    return 0;
}
