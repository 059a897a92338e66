#pragma once

#include <string>

// What emberwick-studio was asked to do, from its command line.
struct StudioOptions {
    bool help = false;
    bool version = false;
    int width = 1280;
    int height = 720;
    double from = 0.0;  // music time to start at, seconds
    bool fromGiven = false;  // --from was given: it wins over the remembered time
    bool loop = false;       // --loop IN OUT: start with that loop, looping on
    double loopIn = 0.0, loopOut = 0.0;
    bool muted = false;
    bool paused = false;  // start held still at `from`
    int rowsPerBeat = 8;  // the musical grid: steps, snapping and the lanes' lines
    int beatsPerBar = 4;
};

// Reads the arguments after the program name. False with a message for the
// user when they are not valid studio options.
bool parseStudioOptions(int argc, const char* const* argv, StudioOptions& options, std::string& error);

// The --help text.
const char* studioUsage();

// The --version line: the program's name and version.
const char* studioVersion();
