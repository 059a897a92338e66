#include "render/pass_timer.h"

#include <GL/glew.h>

#include <cstdint>
#include <deque>

namespace {

// Frames in flight: results are read this many frames after they were asked
// for at the latest, which a GL keeping a frame or two queued never waits on.
constexpr int kRingFrames = 4;

// One pass as it ran: the indices of its two timestamps in the slot's queries.
struct Interval {
    Pass pass;
    int start, end;
};

// The queries of one frame. Timestamp 0 is the frame's start.
struct Slot {
    enum class State { Free, Recording, Waiting };
    State state = State::Free;
    long long frame = -1;
    std::vector<GLuint> queries;  // grown as passes come, kept between frames
    int used = 0;                 // timestamps issued in this frame
    std::vector<Interval> intervals;
    int frameEnd = -1;   // timestamp of the frame's end
    int openStart = -1;  // timestamp of the pass begun and not yet ended
    Pass openPass = Pass::Scene;
};

// Lives from start to stop.
struct Timer {
    bool on = false;
    passTimer::Readback readback = passTimer::Readback::Latest;
    Slot slots[kRingFrames];
    int next = 0;                // the slot the next frame records into
    Slot* recording = nullptr;   // the frame between beginFrame and endFrame
    long long frames = 0;        // frames numbered so far
    std::deque<PassTimes> done;  // read by beginFrame's wait, not yet collected
    PassTimes latest;
    bool hasLatest = false;
};

Timer timer;

// Issues the next timestamp of `slot`; returns its index.
int stamp(Slot& slot) {
    if (slot.used == int(slot.queries.size())) {
        GLuint query = 0;
        glGenQueries(1, &query);
        slot.queries.push_back(query);
    }
    glQueryCounter(slot.queries[std::size_t(slot.used)], GL_TIMESTAMP);
    return slot.used++;
}

bool available(const Slot& slot) {
    // Timestamps complete in the order they were issued; the last one
    // answers for all, and the others are asked only to be sure.
    for (int i = slot.used - 1; i >= 0; --i) {
        GLint ready = 0;
        glGetQueryObjectiv(slot.queries[std::size_t(i)], GL_QUERY_RESULT_AVAILABLE, &ready);
        if (!ready) return false;
    }
    return true;
}

// The slot's times (waits for them when they are not in yet), and frees it.
PassTimes read(Slot& slot) {
    std::vector<GLuint64> ns(std::size_t(slot.used), 0);
    for (int i = 0; i < slot.used; ++i)
        glGetQueryObjectui64v(slot.queries[std::size_t(i)], GL_QUERY_RESULT, &ns[std::size_t(i)]);
    auto between = [&](int from, int to) {
        const GLuint64 start = ns[std::size_t(from)], end = ns[std::size_t(to)];
        return end > start ? double(end - start) / 1e6 : 0.0;  // a clock stepping back reads as no time
    };
    PassTimes times;
    times.frame = slot.frame;
    times.frameMs = between(0, slot.frameEnd);
    for (const Interval& interval : slot.intervals)
        times.passMs[int(interval.pass)] += between(interval.start, interval.end);
    slot.state = Slot::State::Free;
    return times;
}

void finish(PassTimes times) {
    timer.latest = times;
    timer.hasLatest = true;
    timer.done.push_back(times);
}

// Reads every waiting slot, oldest frame first; only those whose results are
// in unless `wait`.
void gather(bool wait) {
    for (;;) {
        Slot* oldest = nullptr;
        for (Slot& slot : timer.slots)
            if (slot.state == Slot::State::Waiting && (!oldest || slot.frame < oldest->frame)) oldest = &slot;
        if (!oldest || (!wait && !available(*oldest))) return;
        finish(read(*oldest));
    }
}

void moveDone(std::vector<PassTimes>* into) {
    if (into) into->insert(into->end(), timer.done.begin(), timer.done.end());
    timer.done.clear();
}

}  // namespace

const char* passName(Pass pass) {
    switch (pass) {
        case Pass::Scene: return "scene";
        case Pass::Glow: return "glow";
        case Pass::Crossfade: return "crossfade";
        case Pass::Layers: return "layers";
        case Pass::Particles: return "particles";
        case Pass::Hud: return "hud";
    }
    return "?";
}

double PassTimes::passesMs() const {
    double sum = 0.0;
    for (double ms : passMs) sum += ms;
    return sum;
}

double PassTimes::otherMs() const {
    const double other = frameMs - passesMs();
    return other > 0.0 ? other : 0.0;
}

namespace passTimer {

bool supported() {
    // glewInit leaves the flag and the entry points unset on a GL without the
    // extension. GL_EXT_timer_query alone has no timestamps: passes could not
    // be timed inside a timed frame.
    return GLEW_ARB_timer_query && glQueryCounter && glGetQueryObjectui64v && glGenQueries &&
           glGetQueryObjectiv && glDeleteQueries;
}

bool start(Readback readback) {
    if (!timer.on && !supported()) return false;
    timer.on = true;
    timer.readback = readback;
    return true;
}

void stop() {
    if (!timer.on) return;
    for (Slot& slot : timer.slots)
        if (!slot.queries.empty()) glDeleteQueries(GLsizei(slot.queries.size()), slot.queries.data());
    timer = Timer{};
}

bool running() { return timer.on; }

long long beginFrame() {
    if (!timer.on) return -1;
    timer.recording = nullptr;
    Slot& slot = timer.slots[timer.next];
    if (slot.state == Slot::State::Waiting) {
        gather(false);
        if (slot.state == Slot::State::Waiting) {
            if (timer.readback == Readback::Latest) return -1;  // the GL is more than a ring behind
            gather(true);
        }
    }
    slot.state = Slot::State::Recording;
    slot.frame = timer.frames++;
    slot.used = 0;
    slot.intervals.clear();
    slot.openStart = -1;
    slot.frameEnd = -1;
    stamp(slot);  // 0: the frame's start
    timer.recording = &slot;
    return slot.frame;
}

void endFrame() {
    Slot* slot = timer.recording;
    if (!slot) return;
    if (slot->openStart >= 0) end(slot->openPass);
    slot->frameEnd = stamp(*slot);
    slot->state = Slot::State::Waiting;
    timer.recording = nullptr;
    timer.next = (timer.next + 1) % kRingFrames;
}

void begin(Pass pass) {
    Slot* slot = timer.recording;
    if (!slot || slot->openStart >= 0) return;  // untimed frame, or a pass inside a pass
    slot->openStart = stamp(*slot);
    slot->openPass = pass;
}

void end(Pass pass) {
    Slot* slot = timer.recording;
    if (!slot || slot->openStart < 0 || slot->openPass != pass) return;
    slot->intervals.push_back(Interval{pass, slot->openStart, stamp(*slot)});
    slot->openStart = -1;
}

int collect(std::vector<PassTimes>* done) {
    if (!timer.on) return 0;
    gather(false);
    const int count = int(timer.done.size());
    moveDone(done);
    return count;
}

const PassTimes* latest() { return timer.hasLatest ? &timer.latest : nullptr; }

void drain(std::vector<PassTimes>& done) {
    if (!timer.on) return;
    gather(true);
    moveDone(&done);
}

}  // namespace passTimer
