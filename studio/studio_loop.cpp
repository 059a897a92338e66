#include "studio/studio_loop.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <imgui.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "app/main_loop.h"
#include "assets/file_name.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/termination.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"
#include "render/pass_timer.h"
#include "render/timeline.h"
#include "studio/frame_rate.h"
#include "studio/frame_schedule.h"
#include "studio/hud.h"
#include "studio/hud_text.h"
#include "studio/key_table.h"
#include "studio/live_reload.h"
#include "studio/reload_report.h"
#include "studio/screenshot.h"
#include "studio/show_canvas.h"
#include "studio/studio_questions.h"
#include "studio/studio_state.h"
#include "studio/tools_ui.h"
#include "studio/track_editor.h"
#include "studio/track_files.h"
#include "studio/transport.h"
#include "studio/transport_keys.h"

namespace {

// Everything the studio keeps between frames. Lives for one runStudio call.
struct Studio {
    Studio(double endSeconds, const StudioGrid& grid_) : transport(endSeconds), grid(grid_) {}

    Transport transport;
    ShowCanvas canvas;
    bool hudShown = true;  // H; the HUD is drawn through the tools UI, so only while `ui` is ready
    bool keyHelpShown = false;  // F1: the keys of the transport and of the view shown
    LiveReload reload;
    ReloadReport reloads;
    FrameRate rate;
    FrameSchedule schedule;
    std::size_t noticesShown = 0;  // the watcher's notices already in `reloads`
    StudioGrid grid;

    // The tools UI, which draws the HUD, the lanes and the questions; the
    // track editor, over the show's sync device (none without one).
    ToolsUi ui;
    std::unique_ptr<TrackFiles> files;
    std::unique_ptr<TrackEditor> editor;
    std::vector<float> peaks;       // the soundtrack's loudness per block, for the lanes
    double uiTime = 0.0;            // monotonic time of the last UI frame
    // A question waiting for the maker's answer, in a box over everything.
    // Conflict stands for the oldest of the track files' conflicts, whichever
    // its kind (openQuestion tells).
    Question prompt = Question::None;
    bool promptBoxOpen = false;  // ImGui holds the question's box open
    double editKeyAt = 0.0;      // when an editing key was handled, until its frame is due
    double editShownAt = 0.0;    // when the edit of that key went into the tracks, until presented
    std::map<std::string, TrackKeys> recovered;  // a recovery file's keys, offered at start

    bool done = false;
    bool dragging = false;         // the left button went down on the timeline
    int dragHeight = 0;            // where it went down, in window pixels from the top
    double previousSeconds = 0.0;  // music time of the previous show frame

    // Playing at another speed than 1x: the music is held (no sound) and the
    // studio moves the clock itself, from `varispeedFrom` at monotonic time
    // `varispeedSince`, each frame rebuilt from its time.
    double speed = 1.0;
    bool varispeedPlaying = false;
    double varispeedFrom = 0.0, varispeedSince = 0.0;
    std::set<SDLKey> heldKeys;        // keys down now: a further key-down of one is a repeat
    bool shotPending = false;         // F12: write the next show frame
    std::vector<double> boundaries;   // the timeline's segment boundaries, for Ctrl+Left/Right

    HudView view;                     // what the HUD shows; the time fields are set for each frame
    std::string caption;              // the window's title as last set
    std::vector<ReloadResult> awaitingScreen;  // reloads whose first frame is not yet presented
};

// The one clock: the music's position in double seconds, as the transport and
// the HUD count time; each frame is drawn at exactly that time.
double now() { return demo.music.position(); }

// The clock runs: the music plays, or the studio moves it at another speed.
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

void followPlayback(Studio& studio);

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

// Stops the clock where it is, without the whole-millisecond hold of a
// pause: what follows (a frame step, a grid row) sets the time.
void holdClock(Studio& studio) {
    if (!playing(studio)) return;
    studio.varispeedPlaying = false;
    demo.music.pause();
}

bool hasUnsaved(const Studio& studio) {
    return studio.editor && !studio.editor->history().unsavedTracks().empty();
}

// Ending the studio: asked first while edits are unsaved.
void askToQuit(Studio& studio) {
    if (hasUnsaved(studio) && studio.ui.ready()) studio.prompt = Question::Quit;
    else studio.done = true;
}

void noteOnHud(Studio& studio, const std::string& text) {
    if (text.empty()) return;
    std::fprintf(stderr, "emberwick-studio: %s\n", text.c_str());
    studio.reloads.addNotice(text);
    studio.view.report = studio.reloads.lines();
    studio.schedule.overlayChanged();
}

void saveTracks(Studio& studio) {
    if (!studio.editor) return;
    std::string message;
    studio.files->save(studio.editor->history(), message);
    noteOnHud(studio, message);
}

// F12: the frame shown, without the HUD, into the current folder.
void writeShot(Studio& studio) {
    const std::string name = screenshotName(studio.previousSeconds);
    std::string error;
    if (writeScreenshot(name, demo.settings.width, demo.settings.height, error))
        noteOnHud(studio, "wrote " + name);
    else
        noteOnHud(studio, "no screenshot: " + error);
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

// The transport's action: the clock, the loop, the HUD, the window, saving and quitting.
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
        case A::ToEnd: seekTo(studio, std::min<double>(kDemoEndSeconds, transport.endSeconds())); break;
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

// The last row of the show: where the grid's End goes.
int lastRow(const Studio& studio) {
    return int(std::floor(std::min<double>(kDemoEndSeconds, studio.transport.endSeconds()) * kRowsPerSecond + 1e-6));
}

// A key goes to the first view whose table holds it: the editor (its own
// keys, then the shown view's), then the transport. With Alt held it goes to
// the transport as the key without Alt, so a transport key that a view gives
// another meaning stays reachable.
void onKey(Studio& studio, const SDL_keysym& key, bool repeated) {
    if (studio.editor && !(key.mod & KMOD_ALT)) {
        EditorKeyContext at;
        at.seconds = now();
        at.playing = playing(studio);
        const bool loopSet = studio.transport.hasLoopIn() && studio.transport.hasLoopOut();
        at.loopFrom = loopSet ? studio.transport.loopStart() : NAN;
        at.loopTo = loopSet ? studio.transport.loopEnd() : NAN;
        at.lastRow = lastRow(studio);
        EditorRequest request;
        if (studio.editor->onKey(key, repeated, at, request)) {
            if (studio.editKeyAt == 0.0) studio.editKeyAt = monotonicSeconds();
            if (request.holdClock) holdClock(studio);
            if (request.seekTo) seekTo(studio, *request.seekTo);
            noteOnHud(studio, studio.editor->takeMessage());
            studio.schedule.overlayChanged();
            return;
        }
    }
    SDL_keysym transportKey = key;
    transportKey.mod = SDLMod(key.mod & ~KMOD_ALT);
    const KeyBinding<TransportAction>* binding = findBinding(transportKeys(), transportKey);
    if (!binding || (repeated && !binding->repeats)) return;
    actOnTransportKey(studio, binding->action);
}

bool hudOnScreen(const Studio& studio) { return studio.hudShown && studio.ui.ready(); }

// A click or drag on the timeline bar moves the time there.
void onPointer(Studio& studio, int x, int y, bool pressed) {
    if (!hudOnScreen(studio)) return;
    // A drag follows the pointer's x only, as if it stayed at the height it
    // was pressed at; past either end of the bar it holds that end.
    if (pressed) studio.dragHeight = y;
    double seconds = 0.0;
    bool onBar = hud::timelineSecondsAt(x, studio.dragHeight, demo.settings.width, demo.settings.height,
                                        studio.transport.endSeconds(), seconds);
    if (pressed) studio.dragging = onBar;
    if (!studio.dragging) return;
    if (!onBar) seconds = x < demo.settings.width / 2 ? 0.0 : studio.transport.endSeconds();
    seekTo(studio, seconds);
}

// The tools UI's windows are on screen: the lanes or a question. They take
// the events they want before the studio sees them.
bool uiShown(const Studio& studio) {
    return studio.ui.ready() &&
           ((studio.editor && studio.editor->shown()) || studio.prompt != Question::None || studio.promptBoxOpen);
}

// The question on screen: the open one, a conflict by its kind.
Question openQuestion(const Studio& studio) {
    if (studio.prompt != Question::Conflict) return studio.prompt;
    const std::vector<TrackConflict>& conflicts = studio.files->conflicts();
    if (conflicts.empty()) return Question::None;
    return conflicts.front().blockGone ? Question::BlockGone : Question::Conflict;
}

void answerQuestion(Studio& studio, Answer answer);

// Enter has just opened the value field, which does not have the keyboard
// yet: what is typed next waits in SDL's queue for a frame or two, so that it
// goes into the field rather than acting as the studio's keys or being lost.
bool keysWaitForValueField(Studio& studio) {
    if (!studio.editor || !uiShown(studio) || !studio.editor->valueFieldOpening() || studio.ui.wantsKeyboard())
        return false;
    studio.schedule.overlayChanged();  // the frames that give the field the keyboard
    return true;
}

void handleEvents(Studio& studio) {
    SDL_Event event;
    // A key the UI takes (typing into a field) ends the pass: the rest wait in
    // SDL's queue for the next UI frame. ImGui applies a frame's typed
    // characters before its key presses, so Ctrl+A, Backspace or Enter and
    // the text around them would otherwise be applied out of order.
    bool keyForUi = false;
    while (!keyForUi && !keysWaitForValueField(studio) && SDL_PollEvent(&event)) {
        // A key-down of a key that is already down is the key repeating.
        bool repeated = false;
        if (event.type == SDL_KEYDOWN) repeated = !studio.heldKeys.insert(event.key.keysym.sym).second;
        if (event.type == SDL_KEYUP) studio.heldKeys.erase(event.key.keysym.sym);
        if (event.type == SDL_ACTIVEEVENT && (event.active.state & SDL_APPINPUTFOCUS) && !event.active.gain)
            studio.heldKeys.clear();  // their key-ups go elsewhere
        bool taken = false;
        if (uiShown(studio)) {
            // The UI answers to every event it sees (hover, focus).
            studio.schedule.overlayChanged();
            taken = studio.ui.handleEvent(event);
            keyForUi = taken && event.type == SDL_KEYDOWN;
        } else if (studio.ui.ready()) {
            studio.ui.followEvent(event);  // keeps its key and button state whole
        }
        // While a question is open its keys answer it and nothing else acts;
        // closing the window answers it too, as Escape does.
        if (studio.prompt != Question::None) {
            const Question question = openQuestion(studio);
            if (event.type == SDL_KEYDOWN) answerQuestion(studio, answerForKey(question, event.key.keysym.sym));
            if (event.type == SDL_QUIT) answerQuestion(studio, answerForClose(question));
            continue;
        }
        if (taken && event.type != SDL_QUIT) continue;
        switch (event.type) {
            case SDL_QUIT: askToQuit(studio); break;
            case SDL_KEYDOWN: onKey(studio, event.key.keysym, repeated); break;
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
            case SDL_VIDEOEXPOSE: studio.schedule.overlayChanged(); break;
            default: break;
        }
    }
    if (terminationRequested()) {
        // Unsaved edits go into the recovery file, which the next start offers.
        if (hasUnsaved(studio)) {
            std::string error;
            if (TrackFiles::writeRecovery(studio.editor->history(), error))
                std::fprintf(stderr, "emberwick-studio: unsaved track edits kept in %s\n", TrackFiles::recoveryPath());
            else
                std::fprintf(stderr, "emberwick-studio: unsaved track edits could not be kept: %s\n", error.c_str());
        }
        studio.done = true;
    }
}

// The soundtrack's loudness in blocks of kPeakSamples samples, for the lanes' waveform.
constexpr int kPeakSamples = 256;
void refreshPeaks(Studio& studio) { studio.peaks = demo.music.blockPeaks(kPeakSamples); }

void reportReloads(Studio& studio, const std::vector<ReloadResult>& results) {
    // What the watcher had to say (changes lost and rescanned, a folder it
    // cannot watch) goes on the HUD beside the reloads.
    const std::vector<std::string>& notices = studio.reload.watcherNotices();
    for (; studio.noticesShown < notices.size(); ++studio.noticesShown) {
        studio.reloads.addNotice(notices[studio.noticesShown]);
        studio.view.report = studio.reloads.lines();
        studio.schedule.overlayChanged();
    }
    for (const ReloadResult& result : results) {
        studio.reloads.add(result);
        if (result.ok) {
            studio.awaitingScreen.push_back(result);
        } else {
            std::fprintf(stderr, "emberwick-studio: %s: not reloaded, the last good version stays\n%s%s",
                         result.file.c_str(), result.message.c_str(),
                         result.message.empty() || result.message.back() == '\n' ? "" : "\n");
        }
    }
    if (results.empty()) return;
    for (const ReloadResult& result : results)
        if (result.ok && result.file == fileNameOf(kSoundtrackPath)) refreshPeaks(studio);
    studio.view.report = studio.reloads.lines();
    // A reloaded soundtrack may be longer or shorter.
    const double length = demo.music.lengthSeconds();
    if (length > 0.0) studio.transport.setEndSeconds(length);
    // A reload frees whole pictures, models and programs at once; hand the
    // space back, so that the heap does not keep the high-water mark of every
    // reload while the studio runs for hours.
    malloc_trim(0);
    // Whatever changed shows in the next frame, paused or not.
    studio.schedule.contentChanged();
}

// After the first presented frame that uses a reloaded file: how long after
// its last write that was.
void reportOnScreen(Studio& studio, double presentedAt) {
    for (const ReloadResult& result : studio.awaitingScreen)
        std::fprintf(stderr, "emberwick-studio: %s: reloaded, on screen %.0f ms after its last write (frame %.0f ms)%s%s\n",
                     result.file.c_str(), (presentedAt - result.lastWrite) * 1000.0,
                     studio.rate.lastFrameMilliseconds(), result.message.empty() ? "" : ": ", result.message.c_str());
    studio.awaitingScreen.clear();
}

// The window's title tells the time shown and whether it is held, so that it
// can be read from outside (a window list, a test).
void updateCaption(Studio& studio) {
    const bool paused = !playing(studio);
    std::string caption = "Emberwick studio  " + formatClock(paused ? now() : studio.previousSeconds);
    if (paused) caption += "  paused";
    if (hasUnsaved(studio)) caption += "  (" + studio.editor->unsavedSummary() + ")";
    if (caption == studio.caption) return;
    SDL_WM_SetCaption(caption.c_str(), nullptr);
    studio.caption = caption;
}

// The HUD's view of this frame: the time and the transport's state; the
// timeline's boundaries and the reload report are kept in it between frames.
const HudView& hudView(Studio& studio) {
    HudView& view = studio.view;
    view.seconds = now();
    view.row = view.seconds * kRowsPerSecond;
    view.rowsPerBeat = studio.grid.rowsPerBeat;
    view.beatsPerBar = studio.grid.beatsPerBar;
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
    view.paused = !playing(studio);
    view.speed = studio.speed;
    if (const PassTimes* times = passTimer::latest()) view.passTimes = *times;
    return view;
}

// The show's frame at the music's time, into the back buffer, kept in the
// canvas: rebuilt from its time alone, or drawn over the kept frame.
void drawShowFrame(Studio& studio, bool fromHistory) {
    const double seconds = now();
    if (fromHistory) drawFrameHistory(seconds);
    else studio.canvas.restore();  // the show draws some stretches over its previous frame
    demo.currentRow = seconds * kRowsPerSecond;
    drawFrameAt(float(seconds));
    studio.canvas.keep();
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
        const double current = monotonicSeconds();
        if (due <= current || due > limit) return;
        SDL_Delay(Uint32(std::ceil((due - current) * 1000.0)));
        studio.reload.collect(demo.directoryWatcher);
    }
}

// While playing: the loop's end wraps to its start, and the soundtrack's end
// holds its last frame.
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

// The choreography text's changes come in; questions waiting for the maker
// open; edits go into the live tracks, so the next frame shows them.
void followEdits(Studio& studio) {
    std::vector<ReloadResult> results;
    studio.files->pollText(monotonicSeconds(), studio.editor->history(), results);
    reportReloads(studio, results);
    // Conflicts open their question; ones that went by themselves (the disk
    // came to hold the edits, or what the studio has) close it.
    const bool conflicts = !studio.files->conflicts().empty();
    if (conflicts && studio.prompt == Question::None) studio.prompt = Question::Conflict;
    if (!conflicts && studio.prompt == Question::Conflict) studio.prompt = Question::None;
    if (studio.editor->applyToShow()) {
        studio.schedule.contentChanged();
        if (studio.editKeyAt > 0.0 && studio.editShownAt == 0.0) studio.editShownAt = studio.editKeyAt;
    }
    studio.editKeyAt = 0.0;  // a key that changed nothing has nothing to show
    noteOnHud(studio, studio.editor->takeMessage());
}

// The recovery file's keys become edits (restore), or the file goes
// (discard), or both stay for the next start (not now).
void answerRecovery(Studio& studio, Answer answer) {
    const std::string file = TrackFiles::recoveryPath();
    if (answer == Answer::Restore) {
        EditHistory& history = studio.editor->history();
        int restored = 0;
        for (const auto& entry : studio.recovered) {
            const int track = history.findTrack(entry.first);
            if (track >= 0 && history.apply(track, entry.second)) ++restored;
        }
        noteOnHud(studio, "restored unsaved edits of " + std::to_string(restored) + " tracks from " + file);
        std::remove(file.c_str());
    } else if (answer == Answer::Discard) {
        noteOnHud(studio, "discarded the unsaved edits in " + file);
        std::remove(file.c_str());
    } else {
        noteOnHud(studio, "kept " + file + " for the next start");
    }
    studio.recovered.clear();
}

void answerQuestion(Studio& studio, Answer answer) {
    if (answer == Answer::None) return;
    switch (studio.prompt) {
        case Question::Quit:
            if (answer == Answer::Save) saveTracks(studio);
            studio.done = answer == Answer::Discard || (answer == Answer::Save && !hasUnsaved(studio));
            studio.prompt = Question::None;
            break;
        case Question::Conflict: {
            std::string note;
            studio.files->resolveConflict(answer == Answer::TakeDisk, studio.editor->history(), note);
            noteOnHud(studio, note);
            studio.prompt = studio.files->conflicts().empty() ? Question::None : Question::Conflict;
            break;
        }
        case Question::Recovery:
            answerRecovery(studio, answer);
            studio.prompt = Question::None;
            break;
        default: studio.prompt = Question::None; break;
    }
    studio.schedule.overlayChanged();
}

// The open question, as a box in the middle of the window; its buttons and
// their keys (in brackets) answer it.
void drawPrompt(Studio& studio) {
    const char* id = "##question";
    const Question question = openQuestion(studio);
    if (question == Question::None) {
        // Answered by a key: the box closes from inside its own frame.
        if (studio.promptBoxOpen && ImGui::BeginPopupModal(id)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        studio.promptBoxOpen = false;
        return;
    }
    if (!studio.promptBoxOpen) ImGui::OpenPopup(id);
    studio.promptBoxOpen = true;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.35f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar))
        return;
    // A button answers as its key does.
    auto button = [&studio, question](const char* label, SDLKey key, bool last = false) {
        if (ImGui::Button(label)) answerQuestion(studio, answerForKey(question, key));
        if (!last) ImGui::SameLine();
    };
    switch (question) {
        case Question::Quit:
            ImGui::Text("%s. Save before quitting?", studio.editor->unsavedSummary().c_str());
            button("Save [S]", SDLK_s);
            button("Discard [D]", SDLK_d);
            button("Cancel [C]", SDLK_c, true);
            break;
        case Question::Conflict: {
            const TrackConflict& conflict = studio.files->conflicts().front();
            ImGui::Text("%s changed on disk while the studio holds unsaved edits of %s.", conflict.source.c_str(),
                        studio.editor->history().name(conflict.track).c_str());
            button("Take the file's keys [F]", SDLK_f);
            button("Keep my edits [M]", SDLK_m, true);
            break;
        }
        case Question::BlockGone: {
            const TrackConflict& conflict = studio.files->conflicts().front();
            ImGui::Text("The block of %s is gone from %s while the studio holds unsaved edits of it.",
                        studio.editor->history().name(conflict.track).c_str(), conflict.source.c_str());
            button("Drop my edits [D]", SDLK_d);
            button("Put it back into the text [P]", SDLK_p, true);
            break;
        }
        case Question::Recovery:
            ImGui::Text("%s holds unsaved edits of %zu tracks from an earlier session.", TrackFiles::recoveryPath(),
                        studio.recovered.size());
            button("Restore [R]", SDLK_r);
            button("Discard [D]", SDLK_d);
            button("Not now [N]", SDLK_n, true);
            break;
        case Question::None: break;
    }
    if (openQuestion(studio) == Question::None) {
        ImGui::CloseCurrentPopup();
        studio.promptBoxOpen = false;
    }
    ImGui::EndPopup();
}

// F1: the keys of the shown view of the editor and the transport's, in two
// columns over the show's upper part, from the views' own help lines.
void drawKeyHelp(const Studio& studio) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, 8.0f), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##key help", nullptr, flags)) {
        auto section = [](const char* title, const std::vector<KeyHelp>& lines) {
            ImGui::TextUnformatted(title);
            for (const KeyHelp& line : lines) {
                ImGui::TextDisabled("%s", line.keys);
                ImGui::SameLine(200.0f);
                ImGui::TextUnformatted(line.does);
            }
        };
        if (studio.editor && studio.editor->shown()) {
            section(studio.editor->shownView() == EditorView::Grid ? "Row grid" : "Track lanes",
                    studio.editor->viewKeyHelp());
            ImGui::Separator();
        }
        section("Studio", transportKeyHelp());
    }
    ImGui::End();
}

// The overlays over the finished frame, in one frame of the tools UI: the
// HUD under everything, then the editor's view, the key help and any open
// question.
void drawToolsUi(Studio& studio) {
    const double current = monotonicSeconds();
    studio.ui.beginFrame(demo.settings.width, demo.settings.height, current - studio.uiTime);
    studio.uiTime = current;
    if (hudOnScreen(studio)) hud::addToUiFrame(hudView(studio), demo.settings.width, demo.settings.height);
    if (studio.editor) {
        EditorFrame frame;
        frame.seconds = now();
        frame.endSeconds = studio.transport.endSeconds();
        frame.loopShown = studio.transport.hasLoopIn() && studio.transport.hasLoopOut();
        frame.looping = studio.transport.loopActive();
        frame.loopIn = studio.transport.loopStart();
        frame.loopOut = studio.transport.loopEnd();
        frame.lastRow = lastRow(studio);
        frame.peaks = &studio.peaks;
        frame.secondsPerPeak = double(kPeakSamples) / audio::kSampleRate;
        frame.unreadable = &studio.files->unreadableTracks();
        studio.editor->drawPanel(frame, (SDL_GetModState() & KMOD_SHIFT) != 0);
    }
    if (studio.keyHelpShown) drawKeyHelp(studio);
    drawPrompt(studio);
    studio.ui.draw();
}

void runFrame(Studio& studio) {
    audio::update(0);
    handleEvents(studio);
    attendMessageBoxes();
    if (studio.done) return;

    studio.reload.collect(demo.directoryWatcher);
    waitForSettlingFile(studio);
    reportReloads(studio, studio.reload.reloadSettled(monotonicSeconds()));
    if (studio.editor) followEdits(studio);
    followPlayback(studio);

    using Step = FrameSchedule::Step;
    // At another speed than 1x every frame is rebuilt from its time (the
    // frames of playback are the viewer's frames at 1x only).
    const Step step = studio.schedule.next(!demo.music.paused() && !studio.varispeedPlaying);
    if (step == Step::Wait) {
        SDL_Delay(10);  // nothing moves: wait for input or a reload without spinning
        return;
    }
    const double start = monotonicSeconds();
    const bool drawsShow = step == Step::DrawOver || step == Step::DrawFromHistory;
    if (drawsShow) {
        passTimer::beginFrame();  // frames that draw the show are timed; a redrawn overlay alone is not
        drawShowFrame(studio, step == Step::DrawFromHistory);
    } else {
        studio.canvas.restore();
    }
    // The back buffer holds the show's frame alone: the screenshot's moment.
    if (studio.shotPending && step != Step::Wait) {
        studio.shotPending = false;
        writeShot(studio);
    }
    // The canvas holds the show's frame alone: the overlays go over it only
    // in the window's back buffer.
    if (hudOnScreen(studio) || uiShown(studio) || (studio.keyHelpShown && studio.ui.ready())) {
        const PassScope timed(Pass::Hud);
        drawToolsUi(studio);
    }
    passTimer::endFrame();
    SDL_GL_SwapBuffers();
    const double presented = monotonicSeconds();
    passTimer::collect(nullptr);
    if (drawsShow) studio.rate.frame(start, presented);
    studio.schedule.done(step);
    reportOnScreen(studio, presented);
    // An edit made by a key: how long from the key to the first frame that shows it.
    if (drawsShow && studio.editShownAt > 0.0) {
        std::fprintf(stderr, "emberwick-studio: edit on screen %.0f ms after its key (frame %.0f ms)\n",
                     (presented - studio.editShownAt) * 1000.0, studio.rate.lastFrameMilliseconds());
        studio.editShownAt = 0.0;
    }
    updateCaption(studio);
}

}  // namespace

// The track editor over the show's tracks, its files on disk and its UI.
// Needs the tools UI.
void startEditor(Studio& studio) {
    if (!demo.syncDevice || !studio.ui.ready()) return;
    std::string error;
    studio.files = std::make_unique<TrackFiles>(*demo.syncDevice);
    studio.editor = std::make_unique<TrackEditor>(*demo.syncDevice, studio.grid);
    studio.reload.takeFilesWith([&studio](const std::string& name, std::vector<ReloadResult>& results) {
        return studio.files->onTrackFile(name, studio.editor->history(), results);
    });
    for (const std::string& note : studio.files->takeNotes()) noteOnHud(studio, note);
    refreshPeaks(studio);
    if (TrackFiles::readRecovery(studio.recovered, error)) studio.prompt = Question::Recovery;
    else if (!error.empty()) noteOnHud(studio, "a recovery file cannot be read: " + error);
}

int runStudio(const StudioOptions& options) {
    double end = demo.music.lengthSeconds();
    Studio studio(end > 0.0 ? end : kDemoEndSeconds, StudioGrid{options.rowsPerBeat, options.beatsPerBar});
    studio.view.muted = options.muted;
    // The HUD shows the GL time of each pass, read a few frames late.
    studio.view.passTimesUnavailable = !passTimer::start(passTimer::Readback::Latest);
    if (studio.view.passTimesUnavailable)
        std::fprintf(stderr, "emberwick-studio: no GL timer queries: pass times unavailable\n");
    studio.view.showEndSeconds = kDemoEndSeconds;
    for (const TimelineStretch& stretch : kTimeline) {
        for (float bound : {stretch.start, stretch.end})
            if (studio.view.boundaries.empty() || studio.view.boundaries.back() != bound)
                studio.view.boundaries.push_back(bound);
    }
    studio.boundaries = studio.view.boundaries;
    if (!studio.canvas.create(demo.settings.width, demo.settings.height)) {
        std::fprintf(stderr, "emberwick-studio: the GL cannot make a framebuffer of the window's size\n");
        return 1;
    }
    // The HUD and the track lanes both draw through the tools UI.
    std::string error;
    if (!studio.ui.init(error)) {
        std::fprintf(stderr, "emberwick-studio: no HUD: %s\n", error.c_str());
        if (demo.syncDevice) std::fprintf(stderr, "emberwick-studio: no track lanes: %s\n", error.c_str());
    }

    // Where the last session with this Data folder stopped, unless the
    // command line says where to start.
    std::error_code ignored;
    const std::string dataFolder = std::filesystem::absolute("Data", ignored).lexically_normal().string();
    StudioState state;
    const bool remembered = loadStudioState(dataFolder, state, error);
    if (!error.empty()) std::fprintf(stderr, "emberwick-studio: %s\n", error.c_str());
    double from = options.from;
    if (remembered && !options.fromGiven && !options.loop) from = state.seconds;
    if (options.loop && !options.fromGiven) from = options.loopIn;
    if (options.paused) demo.music.pause();
    // The time first: a remembered time on the loop's end stays there.
    if (from > 0.0 || options.paused) seekTo(studio, from);
    if (remembered) {
        studio.hudShown = state.hudShown;
        if (state.hasLoopIn) studio.transport.setLoopIn(state.loopIn);
        if (state.hasLoopOut) studio.transport.setLoopOut(state.loopOut);
        if (state.looping != studio.transport.loopingOn()) studio.transport.toggleLooping();
    }
    if (options.loop) {
        studio.transport.setLoopIn(options.loopIn);
        studio.transport.setLoopOut(options.loopOut);
        if (!studio.transport.loopingOn()) studio.transport.toggleLooping();
    }
    startEditor(studio);
    if (studio.editor) studio.editor->rowGrid().setBookmarks(state.bookmarks);
    startDirectoryWatcher(demo.directoryWatcher, DirectoryWatcher::Mode::Recover);
    SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    while (!studio.done) runFrame(studio);

    // Remembered for the next session with this Data folder.
    state.seconds = studio.transport.clamp(playing(studio) ? studio.previousSeconds : now());
    state.hasLoopIn = studio.transport.hasLoopIn();
    state.hasLoopOut = studio.transport.hasLoopOut();
    state.loopIn = studio.transport.loopStart();
    state.loopOut = studio.transport.loopEnd();
    state.looping = studio.transport.loopingOn();
    state.hudShown = studio.hudShown;
    if (studio.editor) state.bookmarks = studio.editor->rowGrid().bookmarks();
    if (!saveStudioState(dataFolder, state, error))
        std::fprintf(stderr, "emberwick-studio: where this session stopped is not remembered: %s\n", error.c_str());

    passTimer::stop();
    studio.ui.release();
    studio.canvas.release();
    return 0;
}
