#pragma once

// The monotonic clock's reading, set by the test, and how far it moves on
// after each reading (0: it stands still).
extern double manualClockNow;
extern double manualClockStep;
