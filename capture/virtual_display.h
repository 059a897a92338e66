#pragma once

#include <sys/types.h>

#include <string>

// A virtual X server of the capture's own, for machines without a display.
// It lives as long as this object; DISPLAY points at it meanwhile.
class VirtualDisplay {
public:
    ~VirtualDisplay();
    // Starts Xvfb with a screen of at least width x height. False with a message.
    bool start(int width, int height, std::string& error);

private:
    pid_t server = -1;
};
