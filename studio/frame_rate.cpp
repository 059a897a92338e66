/*
 * Keeps the latest 64 presentation times in a ring buffer and derives both figures from them.
 */
#include "studio/frame_rate.h"

void FrameRate::frame(double start, double end) {
    lastMs = (end - start) * 1000.0;
    ends[next] = end;
    next = (next + 1) % kKept;
    if (count < kKept) ++count;
    // The frames presented within the last second, oldest first.
    int inWindow = 0;
    double oldest = end;
    for (int i = 0; i < count; ++i) {
        double t = ends[(next - 1 - i + kKept) % kKept];
        if (end - t > 1.0) break;
        ++inWindow;
        oldest = t;
    }
    // The rate is intervals over span: 61 frames across 1 s give 60 fps. With one frame, it falls
    // back to 1000 over the last frame's milliseconds.
    fps = inWindow > 1 && end > oldest ? (inWindow - 1) / (end - oldest) : (lastMs > 0.0 ? 1000.0 / lastMs : 0.0);
}
