#pragma once

#include <string>
#include <vector>

#include "capture/profile_report.h"

// The picture of a profile, drawn with cairo: the time of each pass stacked
// frame by frame across the music time (the top of the stack is the frame's
// whole time), the segment boundaries as labelled vertical lines, the 60 Hz
// frame budget as a horizontal line, the worst frames marked and listed, axis
// labels and a legend naming each pass's colour. Frames far above the rest are
// cut at the top of the plot so that the others stay readable; the list gives
// their full time.
struct ProfilePlot {
    std::string title;                      // one line at the top
    double from = 0.0, to = 1.0;            // the music time the x axis spans
    std::vector<ProfileFrame> frames;       // in time order
    std::vector<SegmentBoundary> boundaries;
    std::vector<std::size_t> worst;         // positions in `frames`, worst first
    bool timed = true;                      // false: the GL had no timer queries, nothing to stack
};

// The plot as PNG bytes. False with a message when cairo fails.
bool drawProfilePlot(const ProfilePlot& plot, std::vector<unsigned char>& png, std::string& error);
