/*
 * Checks the profile report helpers: the CSV of per-frame pass timings, the ranking and one-line
 * summary of the slowest frames, and the segment boundaries found in a stretch of the timeline.
 * Two builders make frames, one timed with only the scene and glow passes set and one never timed,
 * and `split` turns the report text back into lines and fields. The CSV checks lean on every row
 * having as many fields as the header, so a blank timed field must still leave its comma.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "capture/profile_report.h"

namespace {

// Frames run at 60 per second from 20 s, so index 60 lands on 21.000 s. With the other passes at
// zero, `other` is `total - scene - glow`; for frame(0, 10, 3, 5) that is 2.
ProfileFrame frame(int index, double total, double scene = 0.0, double glow = 0.0) {
    ProfileFrame f;
    f.index = index;
    f.seconds = 20.0 + index / 60.0;
    f.timed = true;
    f.times.frame = index;
    f.times.frameMs = total;
    f.times.passMs[int(Pass::Scene)] = scene;
    f.times.passMs[int(Pass::Glow)] = glow;
    return f;
}

// Only the index and time are set, so the report must treat the frame as having no timings.
ProfileFrame untimed(int index) {
    ProfileFrame f;
    f.index = index;
    f.seconds = 20.0 + index / 60.0;
    return f;
}

// `std::getline` drops a trailing empty field, so one is added back: "a,b," gives {"a", "b", ""}
// and "x\n" gives {"x", ""}. Empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

TEST(ProfileReport, CsvHasOneRowPerFrameWhosePassesAndOtherMakeTheFrame) {
    const std::vector<ProfileFrame> frames = {frame(0, 10.0, 3.0, 5.0), untimed(1), frame(2, 4.0, 4.5, 0.0)};
    std::vector<std::string> lines = split(profileCsv(frames), '\n');
    // The header, three rows, and the empty piece after the final newline make five.
    ASSERT_EQ(lines.size(), 5u) << "a header and three rows";
    EXPECT_EQ(lines.back(), "") << "every line ends";
    EXPECT_EQ(lines[0], "frame,time,scene,glow,crossfade,layers,particles,hud,other,frame_total");
    const std::size_t columns = split(lines[0], ',').size();

    const std::vector<std::string> first = split(lines[1], ',');
    ASSERT_EQ(first.size(), columns);
    EXPECT_EQ(first[0], "0");
    EXPECT_DOUBLE_EQ(std::stod(first[1]), 20.0);
    double sum = 0.0;
    // Sums every pass column plus `other` (column 2 up to, but not including, the total) and
    // expects the frame total.
    for (std::size_t i = 2; i + 1 < columns; ++i) sum += std::stod(first[i]);
    EXPECT_DOUBLE_EQ(sum, std::stod(first.back()));
    EXPECT_DOUBLE_EQ(std::stod(first[columns - 2]), 2.0) << "other: the frame less its passes";

    // The untimed frame still gives its index but leaves every timing column empty. The time
    // column, index 1, is not checked.
    const std::vector<std::string> missing = split(lines[2], ',');
    ASSERT_EQ(missing.size(), columns) << lines[2];
    EXPECT_EQ(missing[0], "1");
    for (std::size_t i = 2; i < columns; ++i) EXPECT_EQ(missing[i], "") << "column " << i;

    // Passes a rounding above the frame give no negative other.
    EXPECT_EQ(split(lines[3], ',')[columns - 2], "0.0000");
}

TEST(ProfileReport, WorstFramesAreTheLargestTimedTotalsFirst) {
    std::vector<ProfileFrame> frames;
    // Since 7 and 30 share no factor, `(i * 7) % 30` visits each of 0..29 once, so the totals
    // cover 10..39 with no ties.
    for (int i = 0; i < 30; ++i) frames.push_back(frame(i, 10.0 + (i * 7) % 30));  // every total from 10 to 39 once
    frames.push_back(untimed(30));
    const std::vector<std::size_t> worst = worstFrames(frames);
    ASSERT_EQ(worst.size(), kWorstFramesNamed);
    // Rank r must hold the total 39 - r, so rank 0 is 39 and rank 1 is 38. Only timed frames
    // count, so the untimed frame 30 never appears.
    for (std::size_t rank = 0; rank < worst.size(); ++rank) EXPECT_EQ(frames[worst[rank]].times.frameMs, 39.0 - rank);

    struct {
        std::vector<ProfileFrame> frames;
        std::vector<std::size_t> worst;
    } cases[] = {
        {{}, {}},
        {{untimed(0), untimed(1)}, {}},
        {{frame(0, 5.0), untimed(1), frame(2, 9.0)}, {2, 0}},
        {{frame(0, 5.0), frame(1, 7.0), frame(2, 7.0), frame(3, 7.0)}, {1, 2, 3, 0}},  // ties keep time order
    };
    // Results are indices into `frames`, not frame numbers: {5, untimed, 9} gives {2, 0}. Empty or
    // all-untimed input gives an empty list.
    for (auto& c : cases) EXPECT_EQ(worstFrames(c.frames), c.worst) << c.frames.size() << " frames";
}

TEST(ProfileReport, WorstFrameLineNamesTheFrameAndItsCostliestPass) {
    // Glow (31.0) costs more than scene (10.0), so glow is named. The total of 48.25 is shown with
    // one decimal, and the time 20 + 60/60 = 21 with three.
    EXPECT_EQ(worstFrameLine(frame(60, 48.25, 10.0, 31.0), 3), "3. frame 60 at 21.000 s: 48.2 ms (glow 31.0 ms)");
}

TEST(ProfileReport, SegmentBoundariesInsideTheRange) {
    struct {
        double from, to;
        std::vector<double> seconds;
        std::vector<TimelineSegment> next;
    } cases[] = {
        {0.0, 125.0, {16, 29, 100, 107, 110},
         {TimelineSegment::Crossfade, TimelineSegment::Black, TimelineSegment::None, TimelineSegment::Glow,
          TimelineSegment::Crossfade}},
        {20.0, 21.0, {}, {}},
        {15.0, 17.0, {16}, {TimelineSegment::Crossfade}},
        {16.0, 29.0, {}, {}},  // the range's own ends are no boundaries inside it
        {139.0, 150.0, {140}, {TimelineSegment::None}},
    };
    for (auto& c : cases) {
        std::vector<double> seconds;
        std::vector<TimelineSegment> next;
        // The boundaries are split into times and next segments so that each can be compared to
        // the table as a whole.
        for (const SegmentBoundary& b : segmentBoundaries(kTimeline, kTimelineStretches, c.from, c.to)) {
            seconds.push_back(b.seconds);
            next.push_back(b.next);
        }
        EXPECT_EQ(seconds, c.seconds) << c.from << " .. " << c.to;
        EXPECT_EQ(next, c.next) << c.from << " .. " << c.to;
    }

    // Two stretches of one segment that touch are one stretch to the eye.
    const TimelineStretch touching[] = {{0.0f, 5.0f, TimelineSegment::Glow}, {5.0f, 8.0f, TimelineSegment::Glow}};
    // The range -1..10 holds both outer ends, so the Glow start at 0 and the end at 8 are
    // reported, and the shared edge at 5 is not.
    const std::vector<SegmentBoundary> merged = segmentBoundaries(touching, 2, -1.0, 10.0);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].seconds, 0.0);
    EXPECT_EQ(merged[1].seconds, 8.0);
}

}  // namespace
