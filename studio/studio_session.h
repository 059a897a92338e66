#pragma once

// The studio's session: everything it keeps between frames while it runs
// (one `Studio` for one runStudio call), and the operations its pieces share.
// The loop (studio/studio_loop.cpp) reads the events and routes them, and
// draws the frames; the transport's actions on the clock are in
// studio/studio_transport.cpp, the questions' box in
// studio/studio_question_box.cpp. Main thread only.

#include <SDL/SDL.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "studio/frame_rate.h"
#include "studio/frame_schedule.h"
#include "studio/hud.h"
#include "studio/live_reload.h"
#include "studio/reload_report.h"
#include "studio/show_canvas.h"
#include "studio/studio_questions.h"
#include "studio/tools_ui.h"
#include "studio/track_editor.h"
#include "studio/track_files.h"
#include "studio/transport.h"
#include "studio/transport_keys.h"

namespace studio {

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
double now();
// The clock runs: the music plays, or the studio moves it at another speed.
bool playing(const Studio& studio);
void seekTo(Studio& studio, double seconds);
// Holds the clock on the whole millisecond nearest where it is heard.
void holdStill(Studio& studio);
// Stops the clock where it is, without holdStill's rounding: what follows
// (a frame step, a grid row) sets the time.
void holdClock(Studio& studio);
// While playing: the loop's end wraps to its start, and the soundtrack's end
// holds its last frame.
void followPlayback(Studio& studio);
// Where the show ends (End goes there): its end unless the soundtrack is shorter.
double showEndSeconds(const Studio& studio);
// The last row of the show: where the grid's End goes.
int lastRow(const Studio& studio);
// What a transport key does.
void actOnTransportKey(Studio& studio, TransportAction action);

bool hasUnsaved(const Studio& studio);
// Ending the studio: asked first while edits are unsaved.
void askToQuit(Studio& studio);
// A line on the HUD's report and standard error; nothing for an empty text.
void noteOnHud(Studio& studio, const std::string& text);
void saveTracks(Studio& studio);

// The question on screen: the open one, a conflict by its kind.
Question openQuestion(const Studio& studio);
void answerQuestion(Studio& studio, Answer answer);
// The open question as a box in the middle of the window (in a UI frame).
void drawPrompt(Studio& studio);

}  // namespace studio
