/*
 * Names and writes the studio's screenshots. The name uses whole milliseconds when rounding to
 * them lands on the same audio sample, six decimals otherwise; the PNG comes from the read-back
 * buffer.
 */
#include "studio/screenshot.h"

#include <cmath>
#include <vector>

#include "capture/frame_writer.h"
#include "platform/audio.h"
#include "sync/number_text.h"

std::string screenshotName(double seconds) {
    // The negated test also turns NaN into zero.
    if (!(seconds > 0.0)) seconds = 0.0;
    const double milliseconds = std::floor(seconds * 1000.0 + 0.5);
    // Whole milliseconds when they name the same sample as the time itself.
    const bool whole = audio::sampleByteAt(milliseconds / 1000.0) == audio::sampleByteAt(seconds);
    // E.g. 20.16 s is 20160 ms, sample-equal, so minutes 0 and rest 20.16, written "20.160".
    const long long minutes = whole ? (long long)(milliseconds / 60000.0) : (long long)(seconds / 60.0);
    const double rest = whole ? (milliseconds - minutes * 60000.0) / 1000.0 : seconds - minutes * 60.0;
    // The seconds with two digits before the point: "frame-0m05.500s.png".
    std::string secondsText = formatNumber(rest, NumberNotation::Fixed, whole ? 3 : 6);
    // E.g. "5.500" has its point at 1, so one '0' goes before it: "05.500".
    if (secondsText.find('.') < 2) secondsText.insert(0, 2 - secondsText.find('.'), '0');
    return "frame-" + std::to_string(minutes) + "m" + secondsText + "s.png";
}

bool writeScreenshot(const std::string& path, int width, int height, std::string& error) {
    std::vector<unsigned char> pixels;
    readBackBuffer(width, height, pixels);
    return writePng(path, width, height, pixels, error);
}
