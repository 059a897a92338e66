/*
 * Turns the HUD's figures into text. Each number first goes through shownValue, which reads
 * negative and NaN input as 0 and caps it at a billion, so the integer conversions after it stay
 * defined; fixed decimals come from formatNumber.
 */
#include "studio/hud_text.h"

#include <cmath>
#include <cstdio>

#include "sync/beat_grid.h"
#include "sync/number_text.h"

namespace {

// Beyond this the figures stop meaning anything on a HUD; clamping keeps the
// conversions to integers defined.
constexpr double kLargestShown = 1e9;

double shownValue(double value) {
    if (!(value >= 0.0)) return 0.0;  // negative or NaN
    return value > kLargestShown ? kLargestShown : value;
}

long long wholeRow(double row) { return static_cast<long long>(std::floor(shownValue(row))); }

std::string fixed(double value, int decimals) { return formatNumber(value, NumberNotation::Fixed, decimals); }

}  // namespace

std::string formatClock(double seconds) {
    // Rounding to whole milliseconds first carries 59.9996 s over to 1:00.000
    // instead of showing 0:60.000.
    const long long milliseconds = std::llround(shownValue(seconds) * 1000.0);
    char text[48];
    // For 104.0 s there are 104000 ms: 104000 / 60000 gives minute 1, 104000 / 1000 % 60 gives 44
    // s and 104000 % 1000 gives 0 ms, so the text is "1:44.000".
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", milliseconds / 60000, milliseconds / 1000 % 60,
                  milliseconds % 1000);
    return text;
}

std::string formatRow(double row) { return std::to_string(wholeRow(row)); }

std::string formatBarBeat(double row, int rowsPerBeat, int beatsPerBar) {
    const long long whole = wholeRow(row);
    const long long rowsPerBar = (long long)rowsPerBeat * beatsPerBar;
    // With 8 rows a beat and 4 beats a bar, a bar is 32 rows. Row 40 gives bar 40 / 32 + 1 = 2 and
    // beat 40 % 32 / 8 + 1 = 2, so "2.2". Both counts divide here, so they must be 1 or more.
    return std::to_string(whole / rowsPerBar + 1) + "." + std::to_string(whole % rowsPerBar / rowsPerBeat + 1);
}

std::string formatFps(double fps) { return fixed(shownValue(fps), 1) + " fps"; }

std::string formatFrameMs(double milliseconds) { return fixed(shownValue(milliseconds), 0) + " ms"; }

std::string formatSpeed(double speed) {
    // A speed below 1 whose reciprocal is a whole number reads as a fraction: 0.25 gives "1/4x".
    // Others, such as 0.3 or 2, use general notation with six significant digits.
    if (speed > 0.0 && speed < 1.0 && std::fabs(1.0 / speed - std::round(1.0 / speed)) < 1e-9)
        return "1/" + fixed(1.0 / speed, 0) + "x";
    return formatNumber(speed, NumberNotation::General, 6) + "x";
}

std::string formatPassMs(double milliseconds) { return fixed(shownValue(milliseconds), 2) + " ms"; }
