#pragma once

#include <string>

// What emberwick-capture was asked to do, from its command line.
struct CaptureOptions {
    enum class Mode { Help, Version, Still, Range, Profile };
    Mode mode = Mode::Help;

    double time = 0.0;      // Still: music time of the frame, seconds
    std::string out;        // Still: PNG file

    double from = 0.0;      // Range, Profile: first frame's time, seconds
    double to = 0.0;        // Range, Profile: end of the span (excluded)
    int fps = 0;            // Range, Profile: frames per second
    std::string framesDir;  // Range: folder for numbered PNG frames (optional)
    std::string video;      // Range: video file made by ffmpeg (optional)

    // Profile: the CSV of the time per pass of every frame; the plot goes
    // beside it (profilePlotPath). Without --from, --to and --fps a profile
    // covers the whole show at 60 frames per second.
    std::string profile;

    int width = 1280;
    int height = 720;

    // Replace an existing --out, --video or --profile file (and its plot) and
    // the numbered frames of an earlier run in --frames; without it their
    // presence stops the capture.
    bool overwrite = false;
};

// Reads the arguments after the program name. False with a message for the
// user when they do not describe one valid capture.
bool parseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& error);

// The --help text.
const char* captureUsage();

// The --version line: the program's name and version.
const char* captureVersion();

// Frames of a range: one every 1/fps seconds from `from`, before `to`.
int rangeFrameCount(const CaptureOptions& options);
double rangeFrameTime(const CaptureOptions& options, int frame);

// A profile's plot: the CSV's path with its extension replaced by ".png"
// ("cost.csv" -> "cost.png", "cost" -> "cost.png").
std::string profilePlotPath(const std::string& csvPath);
