#include "studio/studio_loop.h"

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <imgui.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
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
#include "studio/hud_text.h"
#include "studio/key_table.h"
#include "studio/screenshot.h"
#include "studio/studio_session.h"
#include "studio/studio_state.h"

namespace studio {

bool hasUnsaved(const Studio& studio) {
    return studio.editor && !studio.editor->history().unsavedTracks().empty();
}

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

namespace {

// F12: the frame shown, without the HUD, into the current folder.
void writeShot(Studio& studio) {
    const std::string name = screenshotName(studio.previousSeconds);
    std::string error;
    if (writeScreenshot(name, demo.settings.width, demo.settings.height, error))
        noteOnHud(studio, "wrote " + name);
    else
        noteOnHud(studio, "no screenshot: " + error);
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

// The tools UI's windows are on screen: the editor's view (the lanes or the
// row grid) or a question. They take the events they want before the studio
// sees them.
bool uiShown(const Studio& studio) {
    return studio.ui.ready() &&
           ((studio.editor && studio.editor->shown()) || studio.prompt != Question::None || studio.promptBoxOpen);
}

// Enter (or, in the row grid, a digit) has just opened the value field, which does not have the keyboard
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

// F1: the keys of the shown view of the editor and the transport's, side by
// side over the show, from the views' own help lines.
void drawKeyHelp(const Studio& studio) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, 8.0f), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##key help", nullptr, flags)) {
        // A section a column: the keys, then what they do.
        auto section = [](const char* title, const std::vector<KeyHelp>& lines) {
            float keysWidth = 0.0f;
            for (const KeyHelp& line : lines) keysWidth = std::max(keysWidth, ImGui::CalcTextSize(line.keys).x);
            ImGui::BeginGroup();
            ImGui::TextUnformatted(title);
            for (const KeyHelp& line : lines) {
                ImGui::TextDisabled("%s", line.keys);
                ImGui::SameLine(keysWidth + 16.0f);  // from the group's left edge
                ImGui::TextUnformatted(line.does);
            }
            ImGui::EndGroup();
        };
        if (studio.editor && studio.editor->shown()) {
            section(studio.editor->shownView() == EditorView::Grid ? "Row grid" : "Track lanes",
                    studio.editor->viewKeyHelp());
            ImGui::SameLine(0.0f, 24.0f);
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

}  // namespace

}  // namespace studio

int runStudio(const StudioOptions& options) {
    using namespace studio;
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
