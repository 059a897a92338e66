#include "studio/hud.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "studio/hud_text.h"

namespace {

// Layout in window pixels, the same at every window size.
constexpr int kMargin = 8;      // from the window's edges
constexpr int kPadding = 5;     // inside a text panel
constexpr int kPanelGap = 6;    // between the text block and the report
constexpr int kLineGap = 1;     // between lines of a panel, below the font's height
constexpr int kBarHeight = 12;  // the timeline bar
constexpr int kBarGrab = 4;     // rows above and below the bar that still hit it
constexpr int kTickRise = 3;    // segment ticks and loop marks stand out above the bar
constexpr int kHeadRise = 4;    // the play head stands out above and below
constexpr int kPassBarWidth = 100;  // a pass's bar at the whole frame's time
constexpr int kColumnGap = 6;       // between a pass's name, its bar and its time

constexpr ImU32 kPanel = IM_COL32(0, 0, 0, 165);
constexpr ImU32 kText = IM_COL32(238, 238, 238, 255);
constexpr ImU32 kFlag = IM_COL32(255, 192, 64, 255);
constexpr ImU32 kDim = IM_COL32(170, 170, 170, 255);
constexpr ImU32 kReloaded = IM_COL32(120, 232, 120, 255);
constexpr ImU32 kFailed = IM_COL32(255, 112, 100, 255);
constexpr ImU32 kTrack = IM_COL32(72, 72, 72, 210);
constexpr ImU32 kPlayed = IM_COL32(78, 128, 200, 225);
constexpr ImU32 kLoopRange = IM_COL32(255, 192, 64, 100);
constexpr ImU32 kLoopMark = IM_COL32(255, 192, 64, 255);
constexpr ImU32 kTick = IM_COL32(225, 225, 225, 255);
constexpr ImU32 kHead = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kPassBar = IM_COL32(90, 170, 235, 255);

// The bar's pixels: columns left .. right - 1, rows top .. bottom - 1 (window
// rows counted from the top). Column `left` shows time 0, column right - 1
// the end of the timeline.
struct BarPlace {
    int left, right, top, bottom;
    bool usable() const { return right - left >= 2 && top >= 0; }
};

BarPlace barPlace(int width, int height) {
    const int bottom = height - kMargin;
    return BarPlace{kMargin, width - kMargin, bottom - kBarHeight, bottom};
}

// The column that shows `seconds` on the bar.
int columnOf(const BarPlace& bar, double seconds, double endSeconds) {
    double share = seconds / endSeconds;
    if (!(share > 0.0)) share = 0.0;  // before the start, or not a number
    if (share > 1.0) share = 1.0;
    return bar.left + int(std::lround(share * (bar.right - 1 - bar.left)));
}

// `text` as one line: ASCII control characters (tabs, line breaks, NUL) become
// spaces. Everything else is left to ImGui's UTF-8 decoding, which shows the
// font's fallback glyph for what the font lacks and for broken sequences.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return text;
}

// The HUD's painter on the background draw list, in whole window pixels.
class Painter {
public:
    Painter() : list(ImGui::GetBackgroundDrawList()), font(ImGui::GetFont()), size(ImGui::GetFontSize()) {}

    // Rows of a panel line: the font's height and a little air.
    int lineHeight() const { return int(std::ceil(size)) + kLineGap; }

    void rect(int x0, int y0, int x1, int y1, ImU32 colour) const {
        if (x1 <= x0 || y1 <= y0) return;
        list->AddRectFilled(ImVec2(float(x0), float(y0)), ImVec2(float(x1), float(y1)), colour);
    }

    // `text`'s line with its top-left corner at (x, y).
    void text(const std::string& text, int x, int y, ImU32 colour) const {
        list->AddText(font, size, ImVec2(float(x), float(y)), colour, text.data(), text.data() + text.size());
    }

    // Whole pixels `text` covers, measured by ImGui.
    int width(const std::string& text) const {
        return int(std::ceil(font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x));
    }

    // `text` cut to `maxWidth` pixels, ending in "..." when it was cut (empty
    // when not even that fits).
    std::string fitted(const std::string& text, int maxWidth) const {
        if (width(text) <= maxWidth) return text;
        static const std::string ellipsis = "...";
        const int room = maxWidth - width(ellipsis);
        if (room <= 0) return std::string();
        const char* end = text.data();
        font->CalcTextSizeA(size, float(room), 0.0f, text.data(), text.data() + text.size(), &end);
        return std::string(text.data(), end) + ellipsis;
    }

private:
    ImDrawList* list;
    ImFont* font;
    float size;
};

// One line of a text panel and its colour.
struct Line {
    std::string text;
    ImU32 colour;
};

// The pass panel at the window's top-right corner: one line a pass, then the
// work between passes and the whole frame; a bar shows each one's share of
// the frame. Or the one line saying the GL cannot time passes.
void addPassPanel(const Painter& paint, const HudView& view, int width, int bottomLimit) {
    const int lineHeight = paint.lineHeight();
    if (view.passTimesUnavailable) {
        const std::string text =
            paint.fitted("no GL timer queries: pass times unavailable", width - 2 * kMargin - 2 * kPadding);
        const int right = width - kMargin, left = right - paint.width(text) - 2 * kPadding;
        if (text.empty() || kMargin + 2 * kPadding + lineHeight > bottomLimit) return;
        paint.rect(left, kMargin, right, kMargin + 2 * kPadding + lineHeight, kPanel);
        paint.text(text, left + kPadding, kMargin + kPadding, kFlag);
        return;
    }
    const PassTimes& times = view.passTimes;
    if (times.frame < 0) return;
    struct Row {
        std::string name;
        double ms;
        bool bar;
    };
    std::vector<Row> rows;
    for (int pass = 0; pass < kPassCount; ++pass) rows.push_back({passName(Pass(pass)), times.passMs[pass], true});
    rows.push_back({"other", times.otherMs(), true});
    rows.push_back({"frame", times.frameMs, false});
    const int fit = (bottomLimit - kMargin - 2 * kPadding) / lineHeight;
    const int count = std::min(int(rows.size()), fit);
    if (count <= 0) return;

    int nameWidth = 0;
    for (const Row& row : rows) nameWidth = std::max(nameWidth, paint.width(row.name));
    const int valueWidth = paint.width(formatPassMs(999.99));
    const int panelWidth = 2 * kPadding + nameWidth + kColumnGap + kPassBarWidth + kColumnGap + valueWidth;
    const int right = width - kMargin, left = right - panelWidth;
    if (left < kMargin) return;  // a window too narrow for it
    paint.rect(left, kMargin, right, kMargin + 2 * kPadding + count * lineHeight, kPanel);
    const int barLeft = left + kPadding + nameWidth + kColumnGap;
    for (int i = 0; i < count; ++i) {
        const Row& row = rows[std::size_t(i)];
        const int top = kMargin + kPadding + i * lineHeight;
        paint.text(row.name, left + kPadding, top, row.bar ? kDim : kText);
        if (row.bar) {
            double share = times.frameMs > 0.0 ? row.ms / times.frameMs : 0.0;
            share = std::min(std::max(share, 0.0), 1.0);
            const int barTop = top + lineHeight / 4, barBottom = top + lineHeight - lineHeight / 4;
            paint.rect(barLeft, barTop, barLeft + kPassBarWidth, barBottom, kTrack);
            paint.rect(barLeft, barTop, barLeft + int(std::lround(share * kPassBarWidth)), barBottom, kPassBar);
        }
        const std::string value = formatPassMs(row.ms);
        paint.text(value, right - kPadding - paint.width(value), top, row.bar ? kDim : kText);
    }
}

}  // namespace

namespace hud {

bool timelineSecondsAt(int x, int y, int width, int height, double endSeconds, double& seconds) {
    const BarPlace bar = barPlace(width, height);
    if (!bar.usable() || !(endSeconds > 0.0)) return false;
    if (x < bar.left || x >= bar.right || y < bar.top - kBarGrab || y >= bar.bottom + kBarGrab) return false;
    seconds = double(x - bar.left) / double(bar.right - 1 - bar.left) * endSeconds;
    return true;
}

void addToUiFrame(const HudView& view, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const Painter paint;
    const BarPlace bar = barPlace(width, height);
    const int textRoom = width - 2 * kMargin - 2 * kPadding;
    const int lineHeight = paint.lineHeight();
    // Panels end above the bar's reach.
    const int panelsEnd = bar.usable() ? bar.top - kBarGrab - kPanelGap : height - kMargin;

    // A panel of lines at `top`; as many lines as fit above `panelsEnd`.
    // Returns the row below it.
    auto panel = [&](const std::vector<Line>& lines, int top) {
        const int fit = (panelsEnd - top - 2 * kPadding) / lineHeight;
        const int count = std::min(int(lines.size()), std::max(fit, 0));
        if (count == 0 || textRoom <= 0) return top;
        std::vector<std::string> shown;
        int widest = 0;
        for (int i = 0; i < count; ++i) {
            shown.push_back(paint.fitted(lines[std::size_t(i)].text, textRoom));
            widest = std::max(widest, paint.width(shown.back()));
        }
        const int bottom = top + 2 * kPadding + count * lineHeight;
        paint.rect(kMargin, top, kMargin + widest + 2 * kPadding, bottom, kPanel);
        for (int i = 0; i < count; ++i)
            paint.text(shown[std::size_t(i)], kMargin + kPadding, top + kPadding + i * lineHeight,
                       lines[std::size_t(i)].colour);
        return bottom;
    };

    // The text block: where the play head is, how fast frames come, the
    // segment and the transport's state.
    std::vector<Line> block;
    block.push_back({formatClock(view.seconds) + " / " + formatClock(view.endSeconds), kText});
    block.push_back({"row " + formatRow(view.row) + "  bar " + formatBarBeat(view.row, view.rowsPerBeat, view.beatsPerBar), kText});
    block.push_back({formatFps(view.fps) + "  " + formatFrameMs(view.frameMs), kText});
    if (view.segment && *view.segment) block.push_back({oneLine(view.segment), kText});
    if (view.hasLoopIn || view.hasLoopOut) {
        const std::string in = view.hasLoopIn ? formatClock(view.loopIn) : "--";
        const std::string out = view.hasLoopOut ? formatClock(view.loopOut) : "--";
        block.push_back({"loop " + in + " - " + out, view.looping ? kFlag : kDim});
    }
    std::string flags;
    if (view.paused) flags += "PAUSED ";
    if (view.looping) flags += "LOOP ";
    if (view.muted) flags += "MUTED ";
    if (view.speed != 1.0) flags += formatSpeed(view.speed) + " (NO SOUND) ";
    if (!flags.empty()) block.push_back({flags.substr(0, flags.size() - 1), kFlag});
    const int blockEnd = panel(block, kMargin);

    // The reload report under it.
    if (!view.report.empty()) {
        std::vector<Line> report;
        for (std::size_t i = 0; i < view.report.size() && i < std::size_t(kReportLines); ++i) {
            const HudReportLine& line = view.report[i];
            ImU32 colour = kDim;
            switch (line.kind) {
                case HudReportLine::Kind::Reloaded: colour = kReloaded; break;
                case HudReportLine::Kind::Failed: colour = kFailed; break;
                case HudReportLine::Kind::Notice: colour = kFlag; break;
                case HudReportLine::Kind::Detail: break;
            }
            report.push_back({oneLine(line.text), colour});
        }
        panel(report, blockEnd + kPanelGap);
    }

    addPassPanel(paint, view, width, panelsEnd);

    // The timeline bar: track, played part, loop range, segment ticks, the
    // show's end, loop marks, play head.
    if (!bar.usable() || !(view.endSeconds > 0.0)) return;
    const double end = view.endSeconds;
    paint.rect(bar.left - 3, bar.top - kHeadRise - 2, bar.right + 3, bar.bottom + 3, kPanel);
    paint.rect(bar.left, bar.top, bar.right, bar.bottom, kTrack);
    const int head = columnOf(bar, view.seconds, end);
    paint.rect(bar.left, bar.top, head, bar.bottom, kPlayed);
    const int loopStart = view.hasLoopIn ? columnOf(bar, view.loopIn, end) : bar.left;
    const int loopEnd = view.hasLoopOut ? columnOf(bar, view.loopOut, end) + 1 : bar.right;
    if (view.hasLoopIn || view.hasLoopOut) paint.rect(loopStart, bar.top, loopEnd, bar.bottom, kLoopRange);
    for (double boundary : view.boundaries) {
        if (!(boundary > 0.0 && boundary < end)) continue;
        const int column = columnOf(bar, boundary, end);
        paint.rect(column, bar.top - kTickRise, column + 1, bar.bottom, kTick);
    }
    if (view.showEndSeconds > 0.0 && view.showEndSeconds < end) {
        const int column = columnOf(bar, view.showEndSeconds, end);
        paint.rect(column, bar.top - kHeadRise, column + 1, bar.bottom + 2, kFailed);
    }
    if (view.hasLoopIn) paint.rect(loopStart, bar.top - kTickRise, loopStart + 1, bar.bottom + 1, kLoopMark);
    if (view.hasLoopOut) paint.rect(loopEnd - 1, bar.top - kTickRise, loopEnd, bar.bottom + 1, kLoopMark);
    paint.rect(head - 1, bar.top - kHeadRise, head + 2, bar.bottom + 2, view.paused ? kFlag : kHead);
}

}  // namespace hud
