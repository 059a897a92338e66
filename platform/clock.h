#pragma once

// Seconds on a monotonic clock with an arbitrary zero. Used only where no audio
// position exists (the silent fallback of the demo clock) and for measurements.
double monotonicSeconds();
