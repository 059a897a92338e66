/*
 * Returns the set time, then moves it on by the step.
 */
#include "doubles/manual_clock.h"

#include "platform/clock.h"

double manualClockNow = 0.0;
double manualClockStep = 0.0;

double monotonicSeconds() {
    double now = manualClockNow;
    manualClockNow += manualClockStep;
    return now;
}
