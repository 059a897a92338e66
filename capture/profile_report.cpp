/*
 * Builds the text a profile run reports from plain frame data: a CSV row per frame, the positions
 * of the costliest timed frames, a one-line summary of a frame, and the times inside a range where
 * the timeline's segment changes. worstFrames returns positions into the caller's frame vector,
 * and the caller looks each one up to pass to worstFrameLine with its rank. segmentBoundaries
 * works only on the timeline array and asks segmentIn which segment holds a given time.
 */
#include "capture/profile_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sync/number_text.h"

namespace {

// A field of the CSV: a comma and the number with that many decimals.
void appendField(std::string& out, double value, int decimals) {
    out += ',';
    out += formatNumber(value, NumberNotation::Fixed, decimals);
}

}  // namespace

std::string profileCsv(const std::vector<ProfileFrame>& frames) {
    std::string csv = "frame,time";
    for (int pass = 0; pass < kPassCount; ++pass) csv += std::string(",") + passName(Pass(pass));
    csv += ",other,frame_total\n";
    for (const ProfileFrame& frame : frames) {
        csv += std::to_string(frame.index);
        appendField(csv, frame.seconds, 6);
        if (!frame.timed) {
            // An untimed frame still gets one comma per pass plus two for other and frame_total,
            // so every row has as many columns as the header (with three passes, five commas).
            csv += std::string(kPassCount + 2, ',') + "\n";
            continue;
        }
        for (double ms : frame.times.passMs) appendField(csv, ms, 4);
        appendField(csv, frame.times.otherMs(), 4);
        appendField(csv, frame.times.frameMs, 4);
        csv += '\n';
    }
    return csv;
}

std::vector<std::size_t> worstFrames(const std::vector<ProfileFrame>& frames, std::size_t count) {
    std::vector<std::size_t> timed;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].timed) timed.push_back(i);
    // Clamping keeps the partial_sort middle inside the vector: asking for 10 with 4 timed frames
    // keeps 4, and asking for 0 returns an empty vector.
    const std::size_t kept = std::min(count, timed.size());
    auto worse = [&](std::size_t a, std::size_t b) {
        const double left = frames[a].times.frameMs, right = frames[b].times.frameMs;
        // partial_sort is not stable, so equal totals are ordered by position to keep the earlier
        // frame first and the result the same on every run.
        return left != right ? left > right : a < b;
    };
    std::partial_sort(timed.begin(), timed.begin() + std::ptrdiff_t(kept), timed.end(), worse);
    timed.resize(kept);
    return timed;
}

std::string worstFrameLine(const ProfileFrame& frame, std::size_t rank) {
    int costliest = 0;
    // The strict > keeps the earlier pass in Pass order when two passes cost the same.
    for (int pass = 1; pass < kPassCount; ++pass)
        if (frame.times.passMs[pass] > frame.times.passMs[costliest]) costliest = pass;
    // snprintf cuts a longer line to fit the 160 bytes rather than overrunning.
    char text[160];
    std::snprintf(text, sizeof text, "%zu. frame %d at %.3f s: %.1f ms (%s %.1f ms)", rank, frame.index, frame.seconds,
                  frame.times.frameMs, passName(Pass(costliest)), frame.times.passMs[costliest]);
    return text;
}

std::vector<SegmentBoundary> segmentBoundaries(const TimelineStretch* timeline, std::size_t stretches, double from,
                                               double to) {
    std::vector<double> edges;
    for (std::size_t i = 0; i < stretches; ++i) {
        edges.push_back(timeline[i].start);
        edges.push_back(timeline[i].end);
    }
    // Sorting and removing duplicates puts the edges in time order and checks an edge shared by
    // one stretch's end and the next one's start only once.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<SegmentBoundary> boundaries;
    for (double edge : edges) {
        // The negated test also drops a NaN edge, and an edge equal to from or to is not reported.
        if (!(edge > from && edge < to)) continue;
        // Stretches include their start: the segment just before the edge is
        // the one holding the largest time below it.
        const float at = float(edge);
        const TimelineSegment next = segmentIn(timeline, stretches, at);
        // nextafter toward -1 gives the largest float below the edge, which lies in the segment
        // before it because stretches include their start.
        const TimelineSegment previous = segmentIn(timeline, stretches, std::nextafter(at, -1.0f));
        // A stretch ending at 20 s followed by one of the same segment starting at 20 s gives
        // equal segments here and no boundary.
        if (next != previous) boundaries.push_back(SegmentBoundary{edge, next});
    }
    return boundaries;
}
