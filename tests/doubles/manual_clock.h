#pragma once

// The monotonic clock's reading, set by the test.
extern double manualClockNow;
