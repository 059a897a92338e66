#pragma once

#include <vector>

// How long the GL spends on each pass of a frame, measured with GL timestamp
// queries (glQueryCounter, GL_ARB_timer_query) and read back a few frames
// late, so that asking never stalls the pipeline.
//
// Off unless a tool turns it on with passTimer::start: the player never does,
// and while off every call below returns at once without touching the GL.
// Main thread only, with the GL context current.
//
// A frame is bracketed by beginFrame / endFrame; inside it each pass by
// begin / end (or a PassScope). Passes do not nest: one pass ends before the
// next begins. A pass may run several times in a frame (the cross-fade
// stretches draw two scene passes); its times add up. Whatever the GL does
// between passes inside the frame is the frame's "other" time.

// The passes, in the order the tools list them.
enum class Pass { Scene, Glow, Crossfade, Layers, Particles, Hud };
constexpr int kPassCount = 6;

// "scene", "glow", "crossfade", "layers", "particles", "hud".
const char* passName(Pass pass);

// One timed frame.
struct PassTimes {
    long long frame = -1;             // the number beginFrame gave it
    double passMs[kPassCount] = {};   // per Pass, milliseconds; 0 for a pass not drawn
    double frameMs = 0.0;             // from beginFrame to endFrame

    double passesMs() const;          // the sum of passMs
    // frameMs minus the passes: the work between them (never below 0, which
    // only rounding of the GL's clock could give).
    double otherMs() const;
};

namespace passTimer {

// What start asks of the read-back.
enum class Readback {
    // Frames whose results are not in when the ring of queries is full go
    // untimed: never waits (an interactive tool).
    Latest,
    // Every frame is timed: beginFrame waits for the oldest frame's results
    // when the ring is full (an offline tool).
    EveryFrame,
};

// Whether the current GL offers timestamp queries.
bool supported();

// Turns timing on. False, and timing stays off, when the GL lacks timestamp
// queries. A second start while on only changes the read-back.
bool start(Readback readback);

// Turns timing off and deletes every query object; results not collected are
// dropped.
void stop();

bool running();

// Starts a frame; returns its number (counting from 0 since start), or -1 when
// this frame goes untimed (off, or the ring full under Readback::Latest).
long long beginFrame();
void endFrame();

void begin(Pass pass);
void end(Pass pass);

// Frames whose results have come in, without waiting: appended to `done` in
// frame order (when not null). Returns how many came in.
int collect(std::vector<PassTimes>* done);

// The newest frame collect or drain has read; null before the first.
const PassTimes* latest();

// Waits for every frame that has ended and appends them to `done` in frame
// order.
void drain(std::vector<PassTimes>& done);

}  // namespace passTimer

// Times `pass` over its own lifetime.
class PassScope {
public:
    explicit PassScope(Pass pass) : pass_(pass) { passTimer::begin(pass_); }
    ~PassScope() { passTimer::end(pass_); }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    Pass pass_;
};
