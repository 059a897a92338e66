#include "studio/frame_schedule.h"

FrameSchedule::Step FrameSchedule::next(bool playing) const {
    // Held still, the frame on screen is the one at the held time: drawing it
    // again over itself would stack a stretch that clears nothing twice.
    if (!canvasHoldsFrame || rebuild || (!playing && redraw)) return Step::DrawFromHistory;
    if (playing) return Step::DrawOver;
    return present ? Step::Present : Step::Wait;
}

void FrameSchedule::done(Step step) {
    switch (step) {
        case Step::DrawFromHistory:
        case Step::DrawOver:
            canvasHoldsFrame = true;
            rebuild = redraw = present = false;
            break;
        case Step::Present: present = false; break;
        case Step::Wait: break;
    }
}
