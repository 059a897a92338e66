#pragma once

#include <cstdint>
#include <string>

// A virtual X server of the capture's own, for machines without a display.
// It runs until stop() or this object's end, and never outlives the capture:
// the kernel sends it SIGTERM when the capture ends, however it ends. It
// writes nothing to the capture's output and accepts only connections that
// present the cookie of its authority file (see display_authority.h), which
// DISPLAY and XAUTHORITY point at meanwhile.
class VirtualDisplay {
public:
    ~VirtualDisplay();
    // Starts Xvfb with a screen of at least width x height when the capture
    // has no display to draw on (no DISPLAY); true at once when it has one,
    // as it always has on Windows, where its window shows while it renders.
    // False with a message (and nothing left running).
    bool startWhereNeeded(int width, int height, std::string& error);
    // Ends the server and removes its authority file. The capture's own
    // connections must be closed first (SDL_Quit). Nothing to do when the
    // server is not running.
    void stop();

private:
    bool start(int width, int height, std::string& error);

    std::intptr_t server = -1;  // the X server's pid
    std::string authority;
};
