#pragma once

#include <cstdio>

// Progress of a long capture on standard error: a bar redrawn in place on a
// terminal, a line every tenth of the way otherwise.
class ProgressBar {
public:
    ProgressBar(int total, double startSeconds);
    // `done` frames finished at monotonic time `now`.
    void update(int done, double now);
    void finish(double now);

private:
    int total;
    double started;
    int lastTenth = -1;
    bool terminal;
};
