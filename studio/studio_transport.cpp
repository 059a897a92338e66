#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/demo_state.h"
#include "app/main_loop.h"
#include "platform/clock.h"
#include "studio/studio_session.h"
#include "sync/music.h"

// The transport: the clock (play, pause, seek, speed, loop), and what the
// transport's keys do. The music is the clock; off 1x the studio moves it.
namespace studio {

namespace {

// Plays from where the clock stands, at the studio's speed: with the music at
// 1x, else on the studio's own clock with the music held (no sound).
void play(Studio& studio) {
    if (studio.speed == 1.0) {
        studio.varispeedPlaying = false;
        demo.music.resume();
        return;
    }
    demo.music.pause();
    studio.varispeedPlaying = true;
    studio.varispeedFrom = now();
    studio.varispeedSince = monotonicSeconds();
    studio.schedule.timeMoved();
}

// F11: full screen and back, the same time, pause and HUD.
void toggleFullScreen(Studio& studio) {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen || SDL_WM_ToggleFullScreen(screen) == 0) {
        noteOnHud(studio, "full screen cannot be switched here");
        return;
    }
    studio.schedule.contentChanged();
}

}  // namespace

double now() { return demo.music.position(); }

bool playing(const Studio& studio) { return !demo.music.paused() || studio.varispeedPlaying; }

void seekTo(Studio& studio, double seconds) {
    demo.music.seek(studio.transport.seekTarget(seconds));
    studio.previousSeconds = now();  // a jump is not playback across a loop's end
    studio.schedule.timeMoved();
    // Playing at another speed goes on from the new time.
    studio.varispeedFrom = now();
    studio.varispeedSince = monotonicSeconds();
}

// Holds the clock on the whole millisecond nearest where it is heard (the
// time the title and the HUD show), so that the held frame is exactly the one
// a capture at that time draws; the frame is rebuilt from that time alone.
void holdStill(Studio& studio) {
    studio.varispeedPlaying = false;
    demo.music.pause();
    const double held = std::floor(now() * 1000.0 + 0.5) / 1000.0;
    demo.music.seek(std::min(held, studio.transport.endSeconds()));
    studio.previousSeconds = now();
    studio.schedule.timeMoved();
}

namespace {

void togglePause(Studio& studio) {
    followPlayback(studio);  // a loop's end or the soundtrack's passed since the last frame
    if (!playing(studio)) {
        // At the end there is nothing left to play: play from the start again.
        if (now() >= studio.transport.endSeconds()) seekTo(studio, 0.0);
        play(studio);
    } else {
        holdStill(studio);
    }
}

// A new playback speed; playing goes on at it from the time it is at.
void setSpeed(Studio& studio, double speed) {
    if (speed == studio.speed) return;
    const bool wasPlaying = playing(studio);
    if (studio.varispeedPlaying) demo.music.seek(now());  // the clock stands where the studio moved it
    studio.speed = speed;
    if (wasPlaying) play(studio);
}

}  // namespace

void holdClock(Studio& studio) {
    if (!playing(studio)) return;
    studio.varispeedPlaying = false;
    demo.music.pause();
}

void followPlayback(Studio& studio) {
    if (studio.varispeedPlaying) {
        // The studio's own clock: the music held at each frame's time.
        double at = studio.varispeedFrom + studio.speed * (monotonicSeconds() - studio.varispeedSince);
        double target = 0.0;
        if (studio.transport.loopWrap(studio.previousSeconds, at, target)) {
            seekTo(studio, target);
            return;
        }
        if (at >= studio.transport.endSeconds()) {
            at = studio.transport.endSeconds();
            studio.varispeedPlaying = false;
        }
        demo.music.seek(at);
        studio.schedule.timeMoved();
        return;
    }
    if (demo.music.paused()) return;
    double target = 0.0;
    if (studio.transport.loopWrap(studio.previousSeconds, now(), target)) seekTo(studio, target);
    if (now() >= studio.transport.endSeconds()) {
        demo.music.pause();
        demo.music.seek(studio.transport.endSeconds());
        studio.schedule.timeMoved();
    }
}

void actOnTransportKey(Studio& studio, TransportAction action) {
    Transport& transport = studio.transport;
    const int beat = studio.grid.rowsPerBeat, bar = studio.grid.rowsPerBar();
    using A = TransportAction;
    switch (action) {
        case A::Quit: askToQuit(studio); break;
        case A::PlayPause: togglePause(studio); break;
        case A::BeatBack: seekTo(studio, transport.gridStepped(now(), -1, beat)); break;
        case A::BeatForward: seekTo(studio, transport.gridStepped(now(), 1, beat)); break;
        case A::BarBack: seekTo(studio, transport.gridStepped(now(), -1, bar)); break;
        case A::BarForward: seekTo(studio, transport.gridStepped(now(), 1, bar)); break;
        case A::EightBarsBack: seekTo(studio, transport.gridStepped(now(), -8, bar)); break;
        case A::EightBarsForward: seekTo(studio, transport.gridStepped(now(), 8, bar)); break;
        case A::BoundaryBack:
        case A::BoundaryForward:
            seekTo(studio, transport.boundaryStepped(now(), action == A::BoundaryForward ? 1 : -1, studio.boundaries));
            break;
        case A::ToStart: seekTo(studio, 0.0); break;
        case A::ToEnd: seekTo(studio, showEndSeconds(studio)); break;
        case A::FrameBack:
        case A::FrameForward:
            // Frame steps hold the clock: a frame is looked at, not played.
            holdClock(studio);
            seekTo(studio, transport.frameStepped(now(), action == A::FrameForward ? 1 : -1));
            break;
        case A::QuarterSpeed: setSpeed(studio, 0.25); break;
        case A::HalfSpeed: setSpeed(studio, 0.5); break;
        case A::NormalSpeed: setSpeed(studio, 1.0); break;
        case A::DoubleSpeed: setSpeed(studio, 2.0); break;
        case A::FullScreen: toggleFullScreen(studio); break;
        case A::Screenshot:
            studio.shotPending = true;
            // Frames of playback are drawn over the one before; the shot's
            // frame is rebuilt from its time, as the capture draws it.
            if (playing(studio)) studio.schedule.timeMoved();
            break;
        case A::LoopIn: transport.setLoopIn(now()); break;
        case A::LoopOut: transport.setLoopOut(now()); break;
        case A::Looping: transport.toggleLooping(); break;
        case A::Hud: studio.hudShown = !studio.hudShown; break;
        case A::KeyHelp: studio.keyHelpShown = !studio.keyHelpShown; break;
        case A::Save: saveTracks(studio); break;
    }
    studio.schedule.overlayChanged();
}

double showEndSeconds(const Studio& studio) {
    return std::min<double>(kDemoEndSeconds, studio.transport.endSeconds());
}

int lastRow(const Studio& studio) { return rowAtSeconds(showEndSeconds(studio)); }

}  // namespace studio
