#include "studio/transport.h"

#include <algorithm>

#include "platform/audio.h"
#include "sync/music.h"

double Transport::clamp(double seconds) const {
    if (!(seconds > 0.0)) return 0.0;
    return std::min(seconds, end);
}

double Transport::stepped(double seconds, int rows) const { return clamp(seconds + rows / kRowsPerSecond); }

double Transport::seekTarget(double seconds) const {
    seconds = clamp(seconds);
    if (loopActive() && audio::sampleByteAt(seconds) == audio::sampleByteAt(loopEnd())) return loopStart();
    return seconds;
}

void Transport::setEndSeconds(double endSeconds) {
    end = endSeconds;
    in = clamp(in);
    out = clamp(out);
}

void Transport::setLoopIn(double seconds) {
    in = clamp(seconds);
    hasIn = true;
}

void Transport::setLoopOut(double seconds) {
    out = clamp(seconds);
    hasOut = true;
}

double Transport::loopStart() const { return hasIn && hasOut ? std::min(in, out) : in; }

double Transport::loopEnd() const { return hasIn && hasOut ? std::max(in, out) : out; }

bool Transport::loopActive() const { return looping && hasIn && hasOut && loopEnd() > loopStart(); }

bool Transport::loopWrap(double previous, double now, double& target) const {
    if (!loopActive()) return false;
    if (!(previous < loopEnd() && now >= loopEnd())) return false;
    target = loopStart();
    return true;
}
