#pragma once

// What each pass of the studio's loop does with the show's picture. The show
// is drawn into the back buffer and kept in the canvas; the HUD goes over it
// on the way to the window. A frame that follows the previous one in
// playback is drawn over the kept frame (some stretches clear nothing); a
// frame after a jump in time, a pause, or a change to what it shows while
// held still, is rebuilt from its time alone (drawFrameHistory), never
// inherited from what the studio happened to draw. Pure: no GL, no clock.
class FrameSchedule {
public:
    enum class Step {
        Wait,             // nothing changed: present nothing
        Present,          // the kept frame again, with a new HUD
        DrawOver,         // the next frame of playback over the kept one
        DrawFromHistory,  // the frame rebuilt from its time alone
    };

    // The time jumped (a seek, a loop's wrap, the end reached) or the clock
    // stopped (a pause): the next show frame is rebuilt from its time.
    void timeMoved() { rebuild = true; }

    // A file the show uses changed: the next pass draws the show, paused or not.
    void contentChanged() { redraw = true; }

    // What the window shows over the show changed (the HUD, an expose).
    void overlayChanged() { present = true; }

    // The step for this pass: `playing` when the clock runs.
    Step next(bool playing) const;

    // The step was carried out.
    void done(Step step);

private:
    bool canvasHoldsFrame = false;  // the canvas holds the last frame the show drew
    bool rebuild = false;
    bool redraw = false;
    bool present = true;  // the first pass presents
};
