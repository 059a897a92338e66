/*
 * Seconds on a monotonic clock, for measuring intervals that wall-clock changes cannot disturb.
 */
#include "platform/clock.h"

#include <time.h>

double monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
