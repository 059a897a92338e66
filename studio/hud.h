#pragma once

#include <string>
#include <vector>

#include <GL/glew.h>

// The studio's heads-up display: a text block (time, row, bar.beat, frame
// rate, segment, transport flags), the last reload's report and a timeline
// bar, drawn over the finished frame in window pixels.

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
    // What reloads and the watcher said (see ReloadReport): lines too wide
    // for the window are cut, at most kReportLines are drawn. Empty: no report.
    std::vector<HudReportLine> report;
};

class Hud {
public:
    static constexpr int kReportLines = 16;

    Hud() = default;
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;
    ~Hud() = default;  // GL objects need the context: call release() while it is current

    // Renders the font into a glyph atlas texture. Needs a current GL context;
    // leaves the GL state as it found it. False with `error` when no font or
    // texture can be made (the HUD then draws nothing).
    bool init(std::string& error);

    // Draws the HUD into the window's (default) framebuffer, `width` x `height`
    // pixels, over whatever it holds. Leaves every piece of GL state as it
    // found it (see OverlayGlState). Immediate mode only.
    void draw(const HudView& view, int width, int height) const;

    // The music time under a window point (SDL mouse coordinates: origin at the
    // top-left) on the timeline bar of a `width` x `height` window whose bar
    // spans 0 .. endSeconds. False when the point is off the bar (or the
    // timeline is empty).
    bool timelineSecondsAt(int x, int y, int width, int height, double endSeconds, double& seconds) const;

    // Deletes the atlas texture (the context still current). init() may follow.
    void release();

    bool ready() const { return atlas != 0; }

    // Placement of one glyph in the atlas and its metrics, whole pixels.
    struct Glyph {
        int x = 0, y = 0;           // top-left texel in the atlas
        int width = 0, height = 0;  // bitmap size (0 for blanks)
        int left = 0, top = 0;      // bitmap offset from pen and baseline (up)
        int advance = 0;
    };

private:
    void drawContent(const HudView& view, int width, int height) const;
    const Glyph& glyphFor(char32_t codepoint) const;  // '?' for what the atlas lacks
    int textWidth(const std::u32string& text) const;
    // `text` cut to `maxWidth` pixels, ending in "..." when it was cut.
    std::u32string fitted(const std::u32string& text, int maxWidth) const;

    static constexpr int kFirstCode = 32;  // the atlas holds printable ASCII
    static constexpr int kLastCode = 126;

    GLuint atlas = 0;
    int atlasWidth = 0, atlasHeight = 0;
    int fontAscender = 0, fontLineHeight = 0;
    Glyph glyphs[kLastCode - kFirstCode + 1];
};
