#include "platform/clock.h"

#include <windows.h>

double monotonicSeconds() {
    // The counter's frequency is fixed at boot, so it is read once.
    static const double ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return double(frequency.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / ticksPerSecond;
}
