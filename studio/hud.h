#pragma once

#include <string>
#include <vector>

#include "render/pass_timer.h"

// The studio's heads-up display: a text block (time, row, bar.beat, frame
// rate, segment, transport flags), the last reload's report, the GL time of
// each pass of a recent frame (top right) and a timeline bar, in window pixels over the finished frame. It is drawn through the
// tools UI (see ToolsUi): into the background draw list of the UI's frame,
// under every ImGui window, in the UI's font.

// One line of the reload report, coloured by what it says.
struct HudReportLine {
    enum class Kind { Reloaded, Failed, Detail, Notice };
    std::string text;
    Kind kind = Kind::Detail;
};

// What the HUD shows; filled by the studio loop each frame.
struct HudView {
    double seconds = 0, endSeconds = 125;  // play head and end of the timeline (the soundtrack's length)
    double showEndSeconds = 0;             // where the show ends when it does not loop, marked on the bar (0: none)
    double row = 0;                        // sync row of the play head
    int rowsPerBeat = 8, beatsPerBar = 4;  // the grid "bar.beat" counts on
    double fps = 0, frameMs = 0;
    const char* segment = "";              // timeline segment name, e.g. "Crossfade"
    std::vector<double> boundaries;        // segment boundaries, seconds, drawn as ticks on the bar
    bool hasLoopIn = false, hasLoopOut = false;
    double loopIn = 0, loopOut = 0;
    bool looping = false;
    bool paused = false, muted = false;
    double speed = 1;                      // playback speed; off 1x the sound is off
    // What reloads and the watcher said (see ReloadReport): lines too wide
    // for the window are cut, at most hud::kReportLines are drawn. Empty: no
    // report.
    std::vector<HudReportLine> report;
    // The GL time of each pass of the newest timed frame, a bar per pass as
    // its share of the frame, with milliseconds. passTimes.frame < 0: none
    // yet, nothing drawn. passTimesUnavailable: the GL has no timer queries,
    // which the HUD says in place of the bars.
    PassTimes passTimes;
    bool passTimesUnavailable = false;
};

namespace hud {

constexpr int kReportLines = 16;

// Adds the HUD of `view`, for a `width` x `height` window, to the ImGui frame
// in progress (ToolsUi::beginFrame has begun it and its context is current);
// ToolsUi::draw renders it with the rest of the frame. Makes no GL calls.
// Text is UTF-8: control characters show as spaces, characters the font
// lacks as its fallback glyph, and lines too wide end in "...".
void addToUiFrame(const HudView& view, int width, int height);

// The music time under a window point (SDL mouse coordinates: origin at the
// top-left) on the timeline bar of a `width` x `height` window whose bar
// spans 0 .. endSeconds. False when the point is off the bar (or the
// timeline is empty). Pure arithmetic: no ImGui, no GL.
bool timelineSecondsAt(int x, int y, int width, int height, double endSeconds, double& seconds);

}  // namespace hud
