#pragma once

// The studio's transport arithmetic: steps in sync rows, clamping to the
// soundtrack and the loop between an in and an out point. Pure: the studio
// loop applies the results to the music.

#include <vector>

#include "sync/beat_grid.h"

class Transport {
public:
    // `endSeconds`: the end of the soundtrack (or of the show without one).
    explicit Transport(double endSeconds) : end(endSeconds) {}

    double endSeconds() const { return end; }
    // A new end (a reloaded soundtrack); the loop's points are held inside it.
    void setEndSeconds(double endSeconds);

    // `seconds` held inside [0, end]; NaN gives 0.
    double clamp(double seconds) const;

    // `seconds` moved by `rows` sync rows (negative: back), clamped.
    double stepped(double seconds, int rows) const;

    // `steps` steps of `unitRows` rows (negative: back), landing on that
    // step's grid (lines every `unitRows` rows from time 0): from between two
    // lines the first step goes to the line next to it in its direction, from
    // a line (to within half a sample) to the one after. Clamped.
    double gridStepped(double seconds, int steps, int unitRows) const;

    // `seconds` moved by `frames` of the viewer's 60 Hz frames, clamped.
    double frameStepped(double seconds, int frames) const;

    // The nearest of `boundaries` (ascending) strictly after `seconds` (to
    // within half a sample) when `direction` > 0, strictly before it
    // otherwise; the end or 0 when there is none. Clamped.
    double boundaryStepped(double seconds, int direction, const std::vector<double>& boundaries) const;

    // Where a seek to `seconds` lands: clamped; and when that is the active
    // loop's end (to the sample), the loop's start, as playback that reaches
    // the end wraps there.
    double seekTarget(double seconds) const;

    void setLoopIn(double seconds);
    void setLoopOut(double seconds);
    void toggleLooping() { looping = !looping; }

    bool hasLoopIn() const { return hasIn; }
    bool hasLoopOut() const { return hasOut; }
    bool loopingOn() const { return looping; }
    // The loop range: the earlier of the two points first, whichever was set first.
    double loopStart() const;
    double loopEnd() const;
    // Looping is on and both points are set a positive time apart.
    bool loopActive() const;

    // When the loop is active and playback went from `previous` to `now`
    // across its end (or reached it, or started on it), the time to jump back
    // to: the loop's start. False otherwise: a seek past the end is not
    // pulled back.
    bool loopWrap(double previous, double now, double& target) const;

private:
    double end;
    double in = 0.0, out = 0.0;
    bool hasIn = false, hasOut = false, looping = false;
};
