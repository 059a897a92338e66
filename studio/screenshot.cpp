#include "studio/screenshot.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "capture/frame_writer.h"
#include "platform/audio.h"

std::string screenshotName(double seconds) {
    if (!(seconds > 0.0)) seconds = 0.0;
    const double milliseconds = std::floor(seconds * 1000.0 + 0.5);
    // Whole milliseconds when they name the same sample as the time itself.
    const bool whole = audio::sampleByteAt(milliseconds / 1000.0) == audio::sampleByteAt(seconds);
    const long long minutes = whole ? (long long)(milliseconds / 60000.0) : (long long)(seconds / 60.0);
    const double rest = whole ? (milliseconds - minutes * 60000.0) / 1000.0 : seconds - minutes * 60.0;
    char name[64];
    std::snprintf(name, sizeof name, whole ? "frame-%lldm%06.3fs.png" : "frame-%lldm%09.6fs.png", minutes, rest);
    return name;
}

bool writeScreenshot(const std::string& path, int width, int height, std::string& error) {
    std::vector<unsigned char> pixels;
    readBackBuffer(width, height, pixels);
    return writePng(path, width, height, pixels, error);
}
