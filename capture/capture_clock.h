#pragma once

// The music clock of a capture: the audio module linked into emberwick-capture
// plays nothing and reports as its position whatever time the capture sets.
void setCaptureTime(double seconds);
