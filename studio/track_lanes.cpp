/*
 * Draws each lane of a LanesFrame through Dear ImGui's draw list and turns the pointer into at
 * most one LanesAction a frame. A frame builds the time window from the play head and the zoom
 * span. It reduces the soundtrack peaks to one loudness a pixel column, which every lane shares.
 * Each lane then draws its background, waveform, loop, grid, curve, key markers, play head and
 * label, and only then reads hover, click and drag. Between frames TrackLanes keeps the span, the
 * dragged track with its frozen value range, and the markers drawn, which keyMarker reads until
 * the next draw clears them.
 */
#include "studio/track_lanes.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "studio/interpolation_style.h"
#include "sync/choreography.h"
#include "sync/number_text.h"

namespace {

constexpr float kLabelWidth = 150.0f;  // the lane's name and value, left of its plot
constexpr float kMinLaneHeight = 34.0f;
// The grab area is a square reaching 6 pixels each way from the marker's centre.
constexpr float kKeyGrab = 6.0f;       // pixels around a key marker that pick it
constexpr float kCurveStep = 2.0f;     // pixels between curve samples

const ImU32 kLaneBack = IM_COL32(20, 22, 28, 200);
const ImU32 kLaneSelected = IM_COL32(38, 44, 62, 220);
const ImU32 kBeatLine = IM_COL32(255, 255, 255, 28);
const ImU32 kBarLine = IM_COL32(255, 255, 255, 70);
const ImU32 kWave = IM_COL32(90, 130, 200, 70);
const ImU32 kLoopActive = IM_COL32(255, 192, 64, 48);
const ImU32 kLoopIdle = IM_COL32(255, 192, 64, 20);
const ImU32 kCurve = IM_COL32(235, 235, 235, 255);
const ImU32 kHead = IM_COL32(255, 80, 80, 255);
const ImU32 kSelectedKey = IM_COL32(255, 220, 60, 255);
const ImU32 kUnsavedMark = IM_COL32(255, 160, 60, 255);
const ImU32 kValueText = IM_COL32(200, 200, 200, 255);

// The time window: the play head a third of the way in.
struct TimeWindow {
    double start, span;
    float left, width;
    // Seconds map linearly onto the plot: with start 9.5, span 8, left 150 and width 800, x(11.5)
    // is 150 + 0.25 × 800 = 350; seconds() is the exact inverse.
    float x(double seconds) const { return left + float((seconds - start) / span) * width; }
    double seconds(float at) const { return start + double(at - left) / double(width) * span; }
};

// The value range a lane shows: its curve and keys inside the window, with a margin.
void valueRange(const TrackKeys& keys, const TimeWindow& window, double rowsPerSecond, float& low, float& high) {
    // The curve is sampled at 65 evenly spaced times across the window; keys inside the window are
    // added so each of them lies in the range; non-finite values are skipped.
    double lo = INFINITY, hi = -INFINITY;
    const int samples = 64;
    for (int i = 0; i <= samples; ++i) {
        const double v = keysValueAt(keys, (window.start + window.span * i / samples) * rowsPerSecond);
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    }
    for (const SyncKey& key : keys) {
        const double t = key.row / rowsPerSecond;
        if (t >= window.start && t <= window.start + window.span && std::isfinite(key.value))
            lo = std::min(lo, double(key.value)), hi = std::max(hi, double(key.value));
    }
    // With nothing finite, lo is still infinity and hi minus infinity, which this test catches,
    // giving 0 to 1.
    if (!(lo <= hi)) lo = 0.0, hi = 1.0;
    // A flat curve is widened by half a unit each way, so a constant 3 becomes 2.5 to 3.5.
    if (hi - lo < 1e-6) lo -= 0.5, hi += 0.5;
    // The margin is 12% of the range on each side: values 2 to 4 give 1.76 to 4.24, and the flat 3
    // gives 2.38 to 3.62.
    const double margin = (hi - lo) * 0.12;
    low = float(lo - margin);
    high = float(hi + margin);
}

}  // namespace

// One wheel notch forward multiplies the span by 0.8 (zoom in), one notch back by 1.25.
void TrackLanes::zoom(double factor) { span = std::clamp(span * factor, 0.5, 140.0); }

bool TrackLanes::keyMarker(int track, int key, float& x, float& y) const {
    // A linear search over the markers the last draw recorded, which covers only keys within a
    // second of that frame's window.
    for (const Marker& marker : markers) {
        if (marker.track == track && marker.key == key) {
            x = marker.x, y = marker.y;
            return true;
        }
    }
    return false;
}

LanesAction TrackLanes::draw(const LanesFrame& frame, bool snapToBeats) {
    LanesAction action;
    // Cleared first, so a frame that returns early leaves keyMarker with no markers.
    markers.clear();
    const ImGuiIO& io = ImGui::GetIO();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float fullWidth = ImGui::GetContentRegionAvail().x;
    const float room = ImGui::GetContentRegionAvail().y;
    const int count = int(frame.lanes.size());
    // Each lane gets an even share of the room less a 2-pixel gap, but never under 34 pixels: 300
    // pixels over 4 lanes gives 73 each, while 20 lanes get 34 each and run past the room.
    const float laneHeight = count ? std::max(kMinLaneHeight, std::floor(room / float(count)) - 2.0f) : 0.0f;
    TimeWindow window{frame.seconds - span / 3.0, span, origin.x + kLabelWidth, fullWidth - kLabelWidth};
    // A plot this narrow, or no row rate, draws nothing and also ignores the wheel.
    if (window.width < 20.0f || frame.rowsPerSecond <= 0.0) return action;
    const bool hovered = ImGui::IsWindowHovered();
    if (hovered && io.MouseWheel != 0.0f) zoom(std::pow(0.8, double(io.MouseWheel)));
    // The window was built before the wheel was read, so span and start are refreshed to show this
    // frame's zoom at once, with the head still a third of the way in.
    window.span = span;
    window.start = frame.seconds - span / 3.0;

    // The soundtrack's loudness per pixel column, shared by every lane.
    std::vector<float> columns(std::size_t(std::max(0.0f, window.width)), 0.0f);
    if (frame.peaks && !frame.peaks->empty() && frame.secondsPerPeak > 0.0) {
        const std::vector<float>& peaks = *frame.peaks;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // a and b are the peak-block positions at the column's edges: with 0.01 s a block, a
            // column covering 1.000 to 1.012 s takes the louder of blocks 100 and 101.
            const double a = window.seconds(window.left + float(c)) / frame.secondsPerPeak;
            const double b = window.seconds(window.left + float(c + 1)) / frame.secondsPerPeak;
            if (b < 0.0 || a >= double(peaks.size())) continue;
            const std::size_t from = std::size_t(std::max(0.0, a));
            // The +1 keeps at least the block under a, even when a column is narrower than one
            // block.
            const std::size_t to = std::min(peaks.size(), std::size_t(std::max(0.0, b)) + 1);
            float loudest = 0.0f;
            for (std::size_t i = from; i < to; ++i) loudest = std::max(loudest, peaks[i]);
            columns[c] = loudest;
        }
    }
    const double beatSeconds = frame.rowsPerBeat / frame.rowsPerSecond;
    // Beat lines show only when a beat is at least 5 pixels wide: a 0.5 s beat over an 8 s span on
    // 800 pixels is 50 pixels, but over 140 s it is under 3, so only bar lines are drawn.
    const bool beatsVisible = beatSeconds / window.span * window.width >= 5.0;
    const double barSeconds = beatSeconds * frame.beatsPerBar;

    for (int lane = 0; lane < count; ++lane) {
        const LaneTrack& track = frame.lanes[std::size_t(lane)];
        const TrackKeys& keys = *track.keys;
        const float y0 = origin.y + float(lane) * (laneHeight + 2.0f);
        const float y1 = y0 + laneHeight;
        const bool selected = track.track == frame.selectedTrack;
        const ImVec2 plotMin(window.left, y0), plotMax(window.left + window.width, y1);
        // The background also covers the label column, while the clip rectangle that follows
        // covers only the plot, so everything drawn until PopClipRect is cut at the plot's edges.
        draw->AddRectFilled(ImVec2(origin.x, y0), plotMax, selected ? kLaneSelected : kLaneBack);
        draw->PushClipRect(plotMin, plotMax, true);

        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c] <= 0.0f) continue;
            const float half = columns[c] * laneHeight * 0.5f;
            const float mid = (y0 + y1) * 0.5f;
            // A one-pixel column: a plain quad, far cheaper than an anti-aliased line.
            draw->AddRectFilled(ImVec2(window.left + float(c), mid - half),
                                ImVec2(window.left + float(c) + 1.0f, mid + half), kWave);
        }
        if (frame.loopShown) {
            draw->AddRectFilled(ImVec2(window.x(frame.loopIn), y0), ImVec2(window.x(frame.loopOut), y1),
                                frame.looping ? kLoopActive : kLoopIdle);
        }
        const double gridStep = beatsVisible ? beatSeconds : barSeconds;
        // Lines start at the first whole step at or after the window's start, never before time 0;
        // a line whose rounded beat index is a multiple of beatsPerBar is a bar line.
        for (double k = std::ceil(std::max(0.0, window.start) / gridStep);; k += 1.0) {
            const double t = k * gridStep;
            if (t > window.start + window.span) break;
            const long beat = std::lround(t / beatSeconds);
            const bool bar = beat % frame.beatsPerBar == 0;
            draw->AddLine(ImVec2(window.x(t), y0), ImVec2(window.x(t), y1), bar ? kBarLine : kBeatLine);
        }

        float low, high;
        // While this lane's key is dragged, its range stays as it was at the click. Otherwise
        // valueRange would follow the moving key, and the same pointer height would map to a
        // drifting value.
        if (dragging() && track.track == dragTrack) {
            low = dragLow, high = dragHigh;
        } else {
            valueRange(keys, window, frame.rowsPerSecond, low, high);
        }
        // Low sits at the lane's bottom and high at its top: with low 0, high 1, a 70-pixel lane
        // and y1 at 170, the value 0.5 is drawn at 135, and valueAt(135) gives 0.5 back.
        auto yOf = [&](double v) { return y1 - float((v - low) / (high - low)) * laneHeight; };
        auto valueAt = [&](float y) { return low + (y1 - y) / laneHeight * (high - low); };

        std::vector<ImVec2> curve;
        curve.reserve(std::size_t(window.width / kCurveStep) + 2);
        // Samples run one step past the right edge so the polyline reaches it; a non-finite value
        // leaves its point out.
        for (float x = 0.0f; x <= window.width + kCurveStep; x += kCurveStep) {
            const double v = keysValueAt(keys, window.seconds(window.left + x) * frame.rowsPerSecond);
            if (std::isfinite(v)) curve.push_back(ImVec2(window.left + x, yOf(v)));
        }
        if (curve.size() >= 2) draw->AddPolyline(curve.data(), int(curve.size()), kCurve, 0, 1.5f);

        // Where markers overlap, the hover test leaves the last key in order as the hovered one.
        int hoveredKey = -1;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const double t = keys[k].row / frame.rowsPerSecond;
            // Keys up to a second outside the window still get a marker, so one that straddles the
            // edge shows in part.
            if (t < window.start - 1.0 || t > window.start + window.span + 1.0) continue;
            const ImVec2 at(window.x(t), yOf(keys[k].value));
            markers.push_back({track.track, int(k), at.x, at.y});
            const bool isSelected = selected && int(k) == frame.selectedKey;
            const float r = isSelected ? 6.0f : 4.0f;
            draw->AddQuadFilled(ImVec2(at.x, at.y - r), ImVec2(at.x + r, at.y), ImVec2(at.x, at.y + r),
                                ImVec2(at.x - r, at.y), isSelected ? kSelectedKey : interpolationColour(keys[k].type));
            // Only over the plot: a key just before the window is drawn under the label column, clipped away.
            if (hovered && io.MousePos.x >= window.left && std::fabs(io.MousePos.x - at.x) <= kKeyGrab &&
                std::fabs(io.MousePos.y - at.y) <= kKeyGrab)
                hoveredKey = int(k);
        }
        draw->AddLine(ImVec2(window.x(frame.seconds), y0), ImVec2(window.x(frame.seconds), y1), kHead, 1.5f);
        draw->PopClipRect();

        // The label: the name (marked when unsaved) and the value at the play head.
        char label[96];
        // A name longer than 95 characters is cut to fit the buffer; it turns orange while the
        // track has unsaved edits.
        std::snprintf(label, sizeof label, "%s", track.name->c_str());
        draw->AddText(ImVec2(origin.x + 6.0f, y0 + 2.0f), track.unsaved ? kUnsavedMark : kCurve, label);
        if (track.unreadable)
            std::snprintf(label, sizeof label, "file cannot be read");
        else
            std::snprintf(label, sizeof label, "%s",
                          formatNumber(keysValueAt(keys, frame.seconds * frame.rowsPerSecond), NumberNotation::Fixed, 4)
                              .c_str());
        draw->AddText(ImVec2(origin.x + 6.0f, y0 + 2.0f + ImGui::GetTextLineHeight()),
                      track.unreadable ? kHead : kValueText, label);

        // The lane includes its label column, so a click on a name selects the track, while a key
        // can be hovered only over the plot.
        const bool inLane = hovered && io.MousePos.y >= y0 && io.MousePos.y < y1 && io.MousePos.x >= origin.x;
        if (hoveredKey >= 0 && !dragging()) {
            const SyncKey& key = keys[std::size_t(hoveredKey)];
            // Bars, beats and rows count from 1: row 77, with 8 rows a beat and 4 beats a bar, is
            // beat 9, shown as bar 3, beat 2, row 6.
            const int beat = key.row / frame.rowsPerBeat;
            ImGui::SetTooltip("%s\nrow %d  (bar %d, beat %d, row %d)\nvalue %s\n%s", track.name->c_str(), key.row,
                              beat / frame.beatsPerBar + 1, beat % frame.beatsPerBar + 1,
                              key.row % frame.rowsPerBeat + 1,
                              formatNumber(key.value, NumberNotation::General, 6).c_str(), interpolationName(key.type));
        }
        // Only the first click of a frame makes an action. A key click also starts a drag and
        // holds the lane's current range.
        if (inLane && ImGui::IsMouseClicked(0) && action.kind == LanesAction::Kind::None) {
            if (hoveredKey >= 0) {
                action = {LanesAction::Kind::SelectKey, track.track, hoveredKey, keys[std::size_t(hoveredKey)].row,
                          keys[std::size_t(hoveredKey)].value};
                dragTrack = track.track;
                dragLow = low;
                dragHigh = high;
            } else {
                action.kind = LanesAction::Kind::SelectTrack;
                action.track = track.track;
            }
        }
        // The drag moves the caller's selected key, not the hovered one, and does nothing in the
        // click's own frame, where the action is already set.
        if (dragging() && dragTrack == track.track && action.kind == LanesAction::Kind::None && frame.selectedKey >= 0 &&
            std::size_t(frame.selectedKey) < keys.size()) {
            if (!ImGui::IsMouseDown(0)) {
                action.kind = LanesAction::Kind::EndDrag;
                action.track = dragTrack;
                dragTrack = -1;
            } else if (ImGui::IsMouseDragging(0, 2.0f)) {
                double rows = window.seconds(io.MousePos.x) * frame.rowsPerSecond;
                const double grid = snapToBeats ? frame.rowsPerBeat : 1.0;
                // At 16 rows a second, a pointer at 3.3 s is row 52.8, which becomes 53, or 56
                // when snapping to 8-row beats.
                rows = std::round(rows / grid) * grid;
                const SyncKey& key = keys[std::size_t(frame.selectedKey)];
                const int row = int(std::clamp(rows, 0.0, 2.0e9));
                const float value = float(valueAt(io.MousePos.y));
                // A key already at the pointer's row and value gives no action, so a still pointer
                // sends nothing.
                if (row != key.row || value != key.value)
                    action = {LanesAction::Kind::DragKey, track.track, frame.selectedKey, row, value};
            }
        }
    }
    // A drag whose track left the group ends too.
    if (dragging() && !ImGui::IsMouseDown(0) && action.kind == LanesAction::Kind::None) {
        action.kind = LanesAction::Kind::EndDrag;
        action.track = dragTrack;
        dragTrack = -1;
    }
    // Drawing through the draw list does not move ImGui's cursor, so the dummy reserves the lanes'
    // full height for the window's layout.
    ImGui::Dummy(ImVec2(fullWidth, std::max(0.0f, float(count) * (laneHeight + 2.0f))));
    return action;
}
