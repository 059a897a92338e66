/*
 * Reports a capture's progress on standard error from the frames done and the monotonic time since
 * the start. The rate and the seconds left are recomputed on each update; a terminal gets a
 * 30-character bar rewritten in place after a carriage return, anything else one line each time
 * the finished tenth changes. finish reports the full count and ends the bar's line.
 */
#include "capture/progress_bar.h"

#include "capture/capture_system.h"

ProgressBar::ProgressBar(int totalFrames, double startSeconds)
    : total(totalFrames), started(startSeconds), terminal(standardErrorIsTerminal()) {}

void ProgressBar::update(int done, double now) {
    double elapsed = now - started;
    double rate = elapsed > 0 ? done / elapsed : 0.0;
    // Rounded to whole seconds: 300 of 1000 frames in 10 s is 30 fps, and 700 / 30 + 0.5 gives 23,
    // shown as 0:23.
    int left = rate > 0 ? int((total - done) / rate + 0.5) : 0;
    // With no frames to make, the run counts as complete (tenth 10, full bar).
    int tenth = total > 0 ? done * 10 / total : 10;
    if (terminal) {
        constexpr int kWidth = 30;
        int filled = total > 0 ? done * kWidth / total : kWidth;
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\r[%s] %d/%d frames  %.1f fps  %d:%02d left ", bar, done, total, rate, left / 60,
                     left % 60);
    } else if (tenth != lastTenth) {
        std::fprintf(stderr, "%d/%d frames, %.1f fps, %d:%02d left\n", done, total, rate, left / 60, left % 60);
    }
    // lastTenth starts at -1, so the first update off a terminal always prints.
    lastTenth = tenth;
}

void ProgressBar::finish(double now) {
    update(total, now);
    if (terminal) std::fprintf(stderr, "\n");
}
