// Synthesises the soundtrack from its score (content/score.txt) and encodes it
// as MP3 with LAME: 44.1 kHz stereo, 192 kbit/s, with an Info tag so decoders
// drop the encoder's delay and the music starts at the clock's zero.
//
// Usage: make_soundtrack SCORE.txt OUTPUT.mp3
//
// The mix is brought to the target loudness (integrated loudness after ITU-R
// BS.1770: K-weighting, 400 ms blocks, absolute and relative gates) and held
// under the peak ceiling by a look-ahead limiter. Noise comes from seeded
// generators and nothing reads the clock, so every build writes the same bytes.

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sync/number_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
constexpr double kTargetLufs = -14.0;
constexpr double kCeiling = 0.84;  // -1.5 dBFS: room for the encoder's overshoot

// ------------------------------------------------------------------ the score

struct Step {
    // Rest is silent. Hold lengthens the sounding step before it. Hit triggers a drum. Notes
    // carries one or more MIDI numbers.
    enum Kind { Rest, Hold, Hit, Notes } kind = Rest;
    bool accent = false;
    std::vector<int> notes;  // MIDI numbers
};

struct Pattern {
    // The step length in beats is 1 / stepsPerBeat, so 4 gives sixteenth steps.
    int stepsPerBeat = 1;
    std::vector<Step> steps;
};

struct Play {
    std::string instrument, pattern;
    // from and to are in beats. Brightness goes linearly from brightFrom at `from` to brightTo at
    // `to`.
    double from = 0, to = 0, gain = 1, brightFrom = 0.5, brightTo = 0.5;
};

struct Score {
    double tempo = 120;
    // Sets the length of every mix buffer, so anything sounding after it is cut off.
    double lengthBeats = 0;
    // Patterns are looked up by name; defining a name again replaces its steps.
    std::map<std::string, Pattern> patterns;
    std::vector<Play> plays;
};

bool parseNote(const std::string& word, int& midi) {
    // Semitones above C for the letters A to G.
    static const int kOffsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // The size check guarantees that word[1] exists for the accidental test.
    if (word.size() < 2 || word[0] < 'A' || word[0] > 'G') return false;
    int n = kOffsets[word[0] - 'A'];
    std::size_t i = 1;
    if (word[i] == '#') n += 1, ++i;
    else if (word[i] == 'b') n -= 1, ++i;
    // Exactly one character must remain after the letter and accidental, and it must be an octave
    // digit 0..8.
    if (i + 1 != word.size() || word[i] < '0' || word[i] > '8') return false;
    // C4 gives 0 + 12 * 5 = 60 and A4 gives 9 + 60 = 69. A flat can go below C: Cb4 gives 59.
    midi = n + 12 * (word[i] - '0' + 1);
    return true;
}

bool parseStep(const std::string& word, Step& step) {
    if (word == ".") return step.kind = Step::Rest, true;
    if (word == "-") return step.kind = Step::Hold, true;
    // The comma expressions set the kind (and the accent for "X") before returning true.
    if (word == "x" || word == "X") return step.kind = Step::Hit, step.accent = word == "X", true;
    step.kind = Step::Notes;
    std::stringstream chord(word);
    // Chords join notes with '+', so "C4+E4+G4" gives 60, 64, 67. Any part that is not a note,
    // including an empty one, fails the whole step.
    for (std::string part; std::getline(chord, part, '+');) {
        int midi;
        if (!parseNote(part, midi)) return false;
        step.notes.push_back(midi);
    }
    return !step.notes.empty();
}

bool readScore(const char* path, Score& score) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_soundtrack: cannot open %s\n", path);
        return false;
    }
    std::string line;
    int lineNumber = 0;
    // Points into score.patterns while a pattern block is being read. std::map keeps element
    // addresses stable, so the pointer stays valid.
    Pattern* open = nullptr;
    // Reports the error as path:line and returns false, so `return fail(...)` ends the reading.
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "%s:%d: %s\n", path, lineNumber, what.c_str());
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // A comment starts with a word that begins with '#' (C#4 is a note).
        for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
            if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
                // Everything from the comment's '#' to the end of the line goes. In "C#4" the '#'
                // follows a letter, so it stays.
                line.erase(at);
                break;
            }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (open) {
            // "end" is recognised only as the first word; anything after it on that line is
            // ignored.
            if (w[0] == "end") {
                open = nullptr;
                continue;
            }
            for (const std::string& word : w) {
                // A word of two or more characters from x, X, . and - is a drum row: "x..X" yields
                // four steps. Single characters and note words yield one step each.
                bool drumWord = word.size() > 1 && word.find_first_not_of("xX.-") == std::string::npos;
                for (std::size_t i = 0; i < (drumWord ? word.size() : 1); ++i) {
                    Step step;
                    if (!parseStep(drumWord ? std::string(1, word[i]) : word, step))
                        return fail("not a step: " + word);
                    open->steps.push_back(step);
                }
            }
            continue;
        }
        // Numbers in the notation of every text of the production.
        std::string wrongNumber;
        // Only the first bad word is kept. The line is still handled in full, and the check at its
        // end rejects it.
        auto number = [&](const std::string& word, double& value) {
            if (!parseNumber(word, value) && wrongNumber.empty()) wrongNumber = word;
        };
        if (w[0] == "tempo" && w.size() == 2) {
            number(w[1], score.tempo);
        } else if (w[0] == "length" && w.size() == 2) {
            number(w[1], score.lengthBeats);
        } else if (w[0] == "pattern" && w.size() == 3) {
            // operator[] creates the pattern or reuses an existing one; clearing the steps makes a
            // redefinition replace the old pattern.
            open = &score.patterns[w[1]];
            open->stepsPerBeat = std::stoi(w[2]);
            open->steps.clear();
            // Zero or negative steps per beat would make a zero or negative step length in render.
            if (open->stepsPerBeat < 1) return fail("a pattern needs at least one step per beat");
        } else if (w[0] == "play" && w.size() >= 5) {
            Play play;
            play.instrument = w[1];
            play.pattern = w[2];
            number(w[3], play.from);
            number(w[4], play.to);
            for (std::size_t i = 5; i < w.size(); ++i) {
                // rfind(prefix, 0) == 0 is a prefix test.
                if (w[i].rfind("gain=", 0) == 0) {
                    number(w[i].substr(5), play.gain);
                } else if (w[i].rfind("bright=", 0) == 0) {
                    std::string range = w[i].substr(7);
                    // "bright=0.2..0.8" splits at the "..", giving from 0.2 and to 0.8.
                    std::size_t dots = range.find("..");
                    if (dots == std::string::npos) return fail("bright=<from>..<to>");
                    number(range.substr(0, dots), play.brightFrom);
                    number(range.substr(dots + 2), play.brightTo);
                } else {
                    return fail("unknown option " + w[i]);
                }
            }
            // A pattern must be defined above the play that uses it. The instrument name is not
            // checked here; render checks it.
            if (!score.patterns.count(play.pattern)) return fail("no pattern " + play.pattern);
            score.plays.push_back(play);
        } else {
            return fail("cannot read this line");
        }
        if (!wrongNumber.empty()) return fail("not a number: " + wrongNumber);
    }
    // A file that ends inside a pattern block is an error.
    if (open) return fail("a pattern has no end");
    return true;
}

// ------------------------------------------------------------------ synthesis

struct Random {
    std::uint32_t state;
    double next() {  // -1 .. 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state 0 .. 2^32 - 1 onto -1 .. just under 1.
        return state / 2147483648.0 - 1.0;
    }
};

// Topology-preserving state-variable filter (low, band and high outputs).
// `tune` sets the coefficients; instruments retune it every few samples, as
// often as their sweeps need.
struct Svf {
    // ic1 and ic2 are the two integrator states. low, band and high hold the outputs of the latest
    // run, so they are read after run is called.
    double ic1 = 0, ic2 = 0, low = 0, band = 0, high = 0;
    double k = 1, a1 = 1, a2 = 0, a3 = 0;
    void tune(double cutoff, double q) {
        // The cutoff is clamped to 0.45 of the rate (19845 Hz), keeping the tan argument below
        // π/2. A lower q means a larger k, which is more damping.
        double g = std::tan(kPi * std::min(cutoff, kRate * 0.45) / kRate);
        k = 1.0 / q;
        a1 = 1 / (1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Call once per sample, after tune has set the coefficients at least once.
    void run(double input) {
        double v3 = input - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = input - k * v1 - v2;
    }
};

// A band-limited sawtooth (polyBLEP).
struct Saw {
    double phase = 0;
    double next(double frequency) {
        double dt = frequency / kRate;
        // The single subtraction assumes dt < 1, that is, a frequency below the sample rate.
        phase += dt;
        if (phase >= 1) phase -= 1;
        double v = 2 * phase - 1;
        // Within one sample after the wrap (phase < dt) or one sample before it (phase > 1 - dt),
        // a polynomial residual smooths the jump from +1 to -1.
        if (phase < dt) {
            double t = phase / dt;
            v -= t + t - t * t - 1;
        } else if (phase > 1 - dt) {
            double t = (phase - 1) / dt;
            v -= t * t + t + t + 1;
        }
        return v;
    }
};

// MIDI 69 gives 440 Hz and 81 gives 880 Hz. A fractional input is allowed, which the detuning and
// vibrato use.
double midiFrequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Stereo buses that the instruments write into.
struct Mix {
    // Every bus has `frames` samples; writes past the end are dropped.
    std::size_t frames;
    std::vector<float> dryL, dryR;        // drums, straight to the master
    std::vector<float> duckL, duckR;      // bass, pads, arpeggio: ducked by the kick
    std::vector<float> echoL, echoR;      // into the ping-pong echo
    std::vector<float> reverb;            // mono send into the reverb
    // Appended in render order, and sorted in main before the ducking pass.
    std::vector<double> kickTimes;        // seconds, for the ducking
    explicit Mix(std::size_t n)
        : frames(n), dryL(n), dryR(n), duckL(n), duckR(n), echoL(n), echoR(n), reverb(n) {}
};

struct Event {
    double start;     // seconds
    double length;    // seconds
    bool accent;
    int note;         // MIDI, or 0 for a drum hit
    double gain;
    double bright;    // 0 .. 1
    std::uint32_t seed;
};

void put(std::vector<float>& l, std::vector<float>& r, std::size_t i, double v, double pan) {
    if (i >= l.size()) return;
    // Constant-power pan: the squared left and right gains sum to 1. A pan of 0 gives each side
    // √0.5 ≈ 0.707, and -1 puts everything on the left.
    l[i] += float(v * std::sqrt(0.5 * (1 - pan)));
    r[i] += float(v * std::sqrt(0.5 * (1 + pan)));
}

void kick(Mix& mix, const Event& e) {
    // Start times are truncated to whole samples.
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t(0.55 * kRate);
    double phase = 0;
    Random noise{e.seed};
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        // Pitch falls from 139 Hz towards 44 Hz with a 40 ms time constant. The phase is
        // accumulated so that the sweep stays continuous.
        phase += (44 + 95 * std::exp(-t / 0.04)) / kRate;
        // A 2 ms fade-in avoids a step at the onset; the body decays with a 0.32 s time constant.
        double body = std::sin(2 * kPi * phase) * std::exp(-t / 0.32) * std::min(1.0, t / 0.002);
        double click = noise.next() * std::exp(-t / 0.0025) * 0.35;
        // tanh soft-clips the sum of body and click.
        double v = std::tanh(1.6 * (body + click)) * 0.85 * e.gain;
        put(mix.dryL, mix.dryR, begin + i, v, 0);
    }
    // Each kick time is recorded for the side-chain ducking in main.
    mix.kickTimes.push_back(e.start);
}

void snare(Mix& mix, const Event& e) {
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t(0.35 * kRate);
    Random noise{e.seed};
    Svf hp;
    double level = (e.accent ? 0.5 : 0.36) * e.gain;
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        // Every instrument retunes on samples 0, 16, 32 and so on. The tune at i = 0 sets the
        // coefficients before the first run.
        if ((i & 15) == 0) hp.tune(1500, 0.7);
        hp.run(noise.next());
        // A 190 Hz tone decaying over 50 ms, plus high-passed noise decaying over 120 ms.
        double v = (std::sin(2 * kPi * 190 * t) * std::exp(-t / 0.05) * 0.6 + hp.high * std::exp(-t / 0.12)) * level;
        put(mix.dryL, mix.dryR, begin + i, v, -0.1);
        // The reverb send is mono and bounds-checked here because put is not used for it.
        if (begin + i < mix.frames) mix.reverb[begin + i] += float(v * 0.3);
    }
}

void clap(Mix& mix, const Event& e) {
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t(0.3 * kRate);
    Random noise{e.seed};
    Svf bp;
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double bursts = 0;
        for (double at : {0.0, 0.009, 0.019}) bursts += t >= at ? std::exp(-(t - at) / 0.006) : 0;
        // Three 6 ms bursts at 0, 9 and 19 ms shape the first 25 ms; after that a single tail
        // decays with a 90 ms time constant.
        double envelope = t < 0.025 ? bursts * 0.6 : std::exp(-(t - 0.025) / 0.09);
        if ((i & 15) == 0) bp.tune(1300, 1.2);
        bp.run(noise.next());
        double v = bp.band * envelope * 0.9 * e.gain * (e.accent ? 1.0 : 0.8);
        put(mix.dryL, mix.dryR, begin + i, v, 0.1);
        if (begin + i < mix.frames) mix.reverb[begin + i] += float(v * 0.35);
    }
}

void hat(Mix& mix, const Event& e, double decay, double pan) {
    // The length is six decay time constants, so about 0.25 % of the start level remains. That is
    // 0.21 s for "hat" and 0.96 s for "openhat".
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t(decay * 6 * kRate);
    Random noise{e.seed};
    Svf hp;
    double level = (e.accent ? 0.24 : 0.15) * e.gain;
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        if ((i & 15) == 0) hp.tune(7500, 0.8);
        hp.run(noise.next());
        put(mix.dryL, mix.dryR, begin + i, hp.high * std::exp(-t / decay) * level, pan);
    }
}

void crash(Mix& mix, const Event& e) {
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t(3.5 * kRate);
    // Different seeds per side give uncorrelated noise, which makes the crash wide.
    Random noiseL{e.seed}, noiseR{e.seed * 31u + 7u};
    Svf hpL, hpR;
    static const double kPartials[] = {437, 583, 761, 1023, 1389, 1807};
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double metal = 0;
        // Each partial contributes only its sign, a square wave of ±1.
        for (double f : kPartials) metal += std::sin(2 * kPi * f * t + f) > 0 ? 1 : -1;
        if ((i & 15) == 0) hpL.tune(4500, 0.7);
        hpL.run(noiseL.next() + metal * 0.05);
        if ((i & 15) == 0) hpR.tune(4500, 0.7);
        hpR.run(noiseR.next() + metal * 0.05);
        double envelope = std::exp(-t / 0.9) * std::min(1.0, t / 0.001) * 0.3 * e.gain;
        // The left noise goes hard left and the right noise hard right.
        put(mix.dryL, mix.dryR, begin + i, hpL.high * envelope, -1);
        put(mix.dryL, mix.dryR, begin + i, hpR.high * envelope, 1);
        if (begin + i < mix.frames) mix.reverb[begin + i] += float((hpL.high + hpR.high) * envelope * 0.2);
    }
}

// Noise through a band-pass that sweeps up over the note, swelling to its end.
void riser(Mix& mix, const Event& e) {
    // The riser lasts the full held length of its step.
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t(e.length * kRate);
    Random noiseL{e.seed}, noiseR{e.seed + 99u};
    Svf bpL, bpR;
    for (std::size_t i = 0; i < n; ++i) {
        double x = double(i) / double(n);
        // The cutoff rises exponentially from 250 Hz at x = 0 to 9000 Hz at x = 1. At x = 0.5 it
        // is 250 * 6 = 1500 Hz.
        double cutoff = 250 * std::pow(9000.0 / 250, x);
        if ((i & 15) == 0) bpL.tune(cutoff, 2.5);
        bpL.run(noiseL.next());
        // The right filter sits 3 % higher, so the two sides differ.
        if ((i & 15) == 0) bpR.tune(cutoff * 1.03, 2.5);
        bpR.run(noiseR.next());
        // A quadratic swell: at x = 0.5 the level is 0.125 * gain.
        double envelope = x * x * 0.5 * e.gain;
        put(mix.dryL, mix.dryR, begin + i, bpL.band * envelope, -0.7);
        put(mix.dryL, mix.dryR, begin + i, bpR.band * envelope, 0.7);
        if (begin + i < mix.frames) mix.reverb[begin + i] += float((bpL.band + bpR.band) * envelope * 0.25);
    }
}

// Envelope with attack, exponential decay to a sustain level, and release
// after the note's length.
double envelope(double t, double length, double attack, double decay, double sustain, double release) {
    // During the attack the level rises linearly from 0 to 1. After it, the level decays
    // exponentially towards the sustain level.
    double a = t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
    if (t > length) {
        // This is the level reached at the release moment, so the release starts from where the
        // note was, even if that is mid-attack.
        double at = length < attack ? length / attack : sustain + (1 - sustain) * std::exp(-(length - attack) / decay);
        return at * std::exp(-(t - length) / release);
    }
    return a;
}

void bass(Mix& mix, const Event& e) {
    // Notes end 20 ms early so that repeated notes separate. Another 0.1 s is rendered for the 15
    // ms release tail.
    double length = e.length - 0.02;
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t((length + 0.1) * kRate);
    Saw saw;
    Svf filter;
    double f = midiFrequency(e.note), subPhase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double amp = envelope(t, length, 0.003, 0.2, 0.75, 0.015);
        subPhase += f / kRate;
        // The filter opens to 160 + 500 + 2700 * bright and settles within about 90 ms to 160 +
        // 500 * bright. With bright 0.5 that is 2010 Hz falling to 410 Hz.
        double cutoff = 160 + (500 + 2200 * e.bright) * std::exp(-t / 0.09) + 500 * e.bright;
        if ((i & 15) == 0) filter.tune(cutoff, 0.9);
        filter.run(saw.next(f));
        // A sine at the fundamental, added beside the filtered saw.
        double v = (filter.low * 0.55 + std::sin(2 * kPi * subPhase) * 0.55) * amp * 0.5 * e.gain;
        put(mix.duckL, mix.duckR, begin + i, v, 0);
    }
}

void pad(Mix& mix, const Event& e) {
    const double release = 1.1;
    // The tail covers three release time constants (3.3 s), by which about 5 % of the level
    // remains.
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t((e.length + release * 3) * kRate);
    static const double kDetune[] = {-0.11, 0.0, 0.13};
    static const double kPan[] = {-0.8, 0.0, 0.8};
    Saw saws[3];
    Svf filters[3];
    Random start{e.seed};
    // Random start phases in 0 .. 1 keep the three saws from starting in step.
    for (Saw& s : saws) s.phase = start.next() * 0.5 + 0.5;
    double frequencies[3];
    // The voices are detuned by -0.11, 0 and +0.13 semitone and panned left, centre and right.
    for (int k = 0; k < 3; ++k) frequencies[k] = midiFrequency(e.note + kDetune[k]);
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double amp = envelope(t, e.length, 0.4, 1.5, 0.8, release) * 0.075 * e.gain;
        // Brightness acts squared. A 0.23 Hz sine moves the cutoff by ±250 Hz.
        double cutoff = 350 + 3200 * e.bright * e.bright + 250 * std::sin(2 * kPi * 0.23 * t);
        for (int k = 0; k < 3; ++k) {
            if ((i & 15) == 0) filters[k].tune(cutoff, 0.8);
            filters[k].run(saws[k].next(frequencies[k]));
            put(mix.duckL, mix.duckR, begin + i, filters[k].low * amp, kPan[k]);
            if (begin + i < mix.frames) mix.reverb[begin + i] += float(filters[k].low * amp * 0.35);
        }
    }
}

void lead(Mix& mix, const Event& e) {
    const double release = 0.12;
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t((e.length + release * 6) * kRate);
    Saw a, b;
    Svf filter;
    double vibratoPhase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        // The vibrato depth is zero for 0.18 s, then ramps over 0.3 s to 0.22 semitone at 5.6 Hz.
        double depth = std::min(1.0, std::max(0.0, (t - 0.18) / 0.3)) * 0.22;
        vibratoPhase += 5.6 / kRate;
        double midi = e.note + depth * std::sin(2 * kPi * vibratoPhase);
        double f = midiFrequency(midi);
        // The second saw is 0.4 % sharp.
        double osc = a.next(f) * 0.6 + b.next(f * 1.004) * 0.5;
        double cutoff = 1400 + 2600 * std::exp(-t / 0.25);
        if ((i & 15) == 0) filter.tune(cutoff, 1.1);
        filter.run(osc);
        double v = filter.low * envelope(t, e.length, 0.01, 0.4, 0.85, release) * 0.2 * e.gain;
        put(mix.duckL, mix.duckR, begin + i, v * 0.9, 0);  // light ducking keeps the lead in the groove
        put(mix.echoL, mix.echoR, begin + i, v * 0.35, 0);
        if (begin + i < mix.frames) mix.reverb[begin + i] += float(v * 0.4);
    }
}

void arp(Mix& mix, const Event& e) {
    // Arp notes always last 0.45 s, whatever the held length. The second saw sits about an octave
    // up.
    std::size_t begin = std::size_t(e.start * kRate), n = std::size_t(0.45 * kRate);
    Saw a, b;
    Svf filter;
    double f = midiFrequency(e.note);
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double cutoff = 300 + (600 + 5000 * e.bright) * std::exp(-t / 0.07);
        if ((i & 15) == 0) filter.tune(cutoff, 1.4);
        filter.run(a.next(f) * 0.6 + b.next(f * 2.002) * 0.25);
        double v = filter.low * std::exp(-t / 0.14) * std::min(1.0, t / 0.002) * 0.16 * e.gain;
        put(mix.duckL, mix.duckR, begin + i, v, 0);
        put(mix.echoL, mix.echoR, begin + i, v * 0.6, 0);
    }
}

void render(const Score& score, Mix& mix) {
    const double beatSeconds = 60.0 / score.tempo;
    // The seed rises with every event, so each hit gets different noise while every run repeats
    // the same sequence.
    std::uint32_t seed = 1;
    for (const Play& play : score.plays) {
        const Pattern& pattern = score.patterns.at(play.pattern);
        const double stepBeats = 1.0 / pattern.stepsPerBeat;
        const std::size_t count = pattern.steps.size();
        // Steps in order from the play's start, the pattern repeating, up to its end.
        const std::size_t total = std::size_t(std::llround((play.to - play.from) / stepBeats));
        for (std::size_t s = 0; s < total; ++s) {
            const Step& step = pattern.steps[s % count];
            if (step.kind != Step::Hit && step.kind != Step::Notes) continue;
            std::size_t held = 1;
            while (s + held < total && pattern.steps[(s + held) % count].kind == Step::Hold) ++held;
            double beat = play.from + double(s) * stepBeats;
            // x is the step's position in the play, from 0 at `from` towards 1, used for
            // brightness. The max guards a play of zero length.
            double x = (beat - play.from) / std::max(1e-9, play.to - play.from);
            Event e{beat * beatSeconds, double(held) * stepBeats * beatSeconds, step.accent, 0, play.gain,
                    play.brightFrom + (play.brightTo - play.brightFrom) * x, seed++ * 2654435761u + 17u};
            const std::string& in = play.instrument;
            if (in == "kick") kick(mix, e);
            else if (in == "snare") snare(mix, e);
            else if (in == "clap") clap(mix, e);
            else if (in == "hat") hat(mix, e, 0.035, 0.35);
            else if (in == "openhat") hat(mix, e, 0.16, -0.3);
            else if (in == "crash") crash(mix, e);
            else if (in == "riser") riser(mix, e);
            else {
                // Each chord note becomes its own event with its own seed. A Hit step with no
                // notes plays MIDI 57.
                for (int note : step.notes.empty() ? std::vector<int>{57} : step.notes) {
                    e.note = note;
                    e.seed = seed++ * 2654435761u + 17u;
                    if (in == "bass") bass(mix, e);
                    else if (in == "pad") pad(mix, e);
                    else if (in == "lead") lead(mix, e);
                    else if (in == "arp") arp(mix, e);
                    else {
                        // An unknown name ends the program with status 1, and only once a sounding
                        // step reaches it.
                        std::fprintf(stderr, "make_soundtrack: no instrument %s\n", in.c_str());
                        std::exit(1);
                    }
                }
            }
        }
    }
}

// A plain stereo reverb: parallel damped combs into series all-passes per side.
void reverb(const std::vector<float>& in, std::vector<float>& outL, std::vector<float>& outR) {
    struct Comb {
        std::vector<float> line;
        std::size_t at = 0;
        float store = 0;
        // The delayed sample is damped by a one-pole low-pass (0.72 / 0.28) and fed back at 0.82.
        float run(float x) {
            float y = line[at];
            store = y * 0.72f + store * 0.28f;
            line[at] = x + store * 0.82f;
            at = (at + 1) % line.size();
            return y;
        }
    };
    struct AllPass {
        std::vector<float> line;
        std::size_t at = 0;
        float run(float x) {
            float y = line[at];
            line[at] = x + y * 0.5f;
            at = (at + 1) % line.size();
            return y - x;
        }
    };
    static const int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllPasses[] = {556, 441, 341, 225};
    for (int side = 0; side < 2; ++side) {
        std::vector<Comb> combs;
        std::vector<AllPass> passes;
        // The right side's delay lines are 23 samples longer, so the two sides decorrelate.
        for (int c : kCombs) combs.push_back({std::vector<float>(std::size_t(c + side * 23)), 0, 0});
        for (int a : kAllPasses) passes.push_back({std::vector<float>(std::size_t(a + side * 23)), 0});
        std::vector<float>& out = side ? outR : outL;
        for (std::size_t i = 0; i < in.size(); ++i) {
            // The 0.1 scaling allows for the sum of eight combs. The result is added to the
            // output, so the dry mix stays.
            float x = in[i] * 0.1f, y = 0;
            for (Comb& c : combs) y += c.run(x);
            for (AllPass& p : passes) y = p.run(y);
            out[i] += y;
        }
    }
}

// Ping-pong echo of three eighths.
void echo(const std::vector<float>& inL, const std::vector<float>& inR, double beatSeconds, std::vector<float>& outL,
          std::vector<float>& outR) {
    // Three eighths are 0.75 beat: at 120 bpm that is 0.375 s, or 16538 samples.
    std::size_t delay = std::size_t(std::llround(beatSeconds * 0.75 * kRate));
    std::vector<float> lineL(delay), lineR(delay);
    float lowL = 0, lowR = 0;
    for (std::size_t i = 0, at = 0; i < inL.size(); ++i, at = (at + 1) % delay) {
        float l = lineL[at], r = lineR[at];
        // A one-pole low-pass darkens each repeat, and each pass feeds back at 0.45.
        lowL += (l - lowL) * 0.5f;
        lowR += (r - lowR) * 0.5f;
        // Only the left line takes the input, and the two lines feed each other, so repeats
        // alternate: left after one delay, right after two, left after three.
        lineL[at] = (inL[i] + inR[i]) * 0.5f + lowR * 0.45f;  // each side feeds the other
        lineR[at] = lowL * 0.45f;
        outL[i] += l;
        outR[i] += r;
    }
}

// ------------------------------------------------------------------ loudness

struct Biquad {
    // Transposed direct form II, with a0 already divided out.
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Integrated loudness in LUFS of a stereo signal.
double integratedLoudness(const std::vector<float>& l, const std::vector<float>& r) {
    // K-weighting: a high shelf and a high-pass, designed for this rate.
    auto shelf = [] {
        double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
        double k = std::tan(kPi * f0 / kRate), vh = std::pow(10.0, gain / 20), vb = std::pow(vh, 0.4996667741545416);
        double a0 = 1 + k / q + k * k;
        return Biquad{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                      2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    };
    auto highPass = [] {
        double f0 = 38.13547087602444, q = 0.5003270373238773;
        double k = std::tan(kPi * f0 / kRate), a0 = 1 + k / q + k * k;
        return Biquad{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    };
    // The hop is 4410 samples (100 ms). Four hops make a 400 ms block, and blocks start every hop.
    // A final partial hop is never part of a block.
    const std::size_t hop = kRate / 10, n = l.size();
    std::vector<double> power(n / hop + 1, 0.0);  // weighted energy per 100 ms
    Biquad sl = shelf(), sr = shelf(), hl = highPass(), hr = highPass();
    for (std::size_t i = 0; i < n; ++i) {
        double a = hl.run(sl.run(l[i])), b = hr.run(sr.run(r[i]));
        power[i / hop] += a * a + b * b;
    }
    std::vector<double> blocks;  // mean square of 400 ms blocks, 75 % overlap
    // A 10 s signal has 100 full hops and so 97 blocks.
    for (std::size_t q = 0; q + 4 <= n / hop; ++q)
        blocks.push_back((power[q] + power[q + 1] + power[q + 2] + power[q + 3]) / double(4 * hop));
    // The floor at 1e-20 keeps log10 away from zero.
    auto lufs = [](double meanSquare) { return -0.691 + 10 * std::log10(std::max(meanSquare, 1e-20)); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int count = 0;
        for (double z : blocks)
            if (lufs(z) > gate) sum += z, ++count;
        // With no block above the gate, the result is 1e-20, about -200.7 LUFS.
        return count ? sum / count : 1e-20;
    };
    // The mean of the blocks above -70 LUFS, less 10 LU, is the relative gate; the final mean uses
    // whichever gate is higher.
    double relativeGate = lufs(gatedMean(-70.0)) - 10.0;
    return lufs(gatedMean(std::max(-70.0, relativeGate)));
}

// Scales both channels by the same gain, which never lets a sample pass the
// ceiling: the gain looks 5 ms ahead, falls smoothly to what the coming peak
// needs and recovers over about 100 ms.
void limit(std::vector<float>& l, std::vector<float>& r) {
    // ahead is 220 samples (5 ms).
    const std::size_t n = l.size(), ahead = kRate / 200;
    std::vector<double> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        double peak = std::max(std::fabs(l[i]), std::fabs(r[i]));
        // The gain that brings this sample's louder channel exactly to the ceiling: a peak of 1.68
        // needs 0.5.
        need[i] = peak > kCeiling ? kCeiling / peak : 1.0;
    }
    // Minimum of need over [i, i + ahead] (a monotonic queue).
    std::vector<double> low(n);
    std::deque<std::size_t> queue;
    for (std::size_t j = n; j-- > 0;) {
        while (!queue.empty() && need[queue.back()] >= need[j]) queue.pop_back();
        queue.push_back(j);
        while (queue.front() > j + ahead) queue.pop_front();
        low[j] = need[queue.front()];
    }
    // A moving average over the last `ahead` + 1 values of low stays at or under
    // need[i], since every one of them covers i.
    double sum = 0, gain = 1;
    // A per-sample coefficient for a 0.1 s (4410-sample) recovery time constant.
    const double recover = 1.0 - std::exp(-1.0 / (0.1 * kRate));
    for (std::size_t i = 0; i < n; ++i) {
        sum += low[i];
        if (i > ahead) sum -= low[i - ahead - 1];
        // The first `ahead` samples average over fewer values.
        double smooth = sum / double(std::min(i + 1, ahead + 1));
        if (i < ahead) smooth = std::min(smooth, low[i]);
        // The gain drops at once to the smoothed value but rises only at the recovery rate.
        gain = std::min(smooth, gain + (1.0 - gain) * recover);
        l[i] = float(l[i] * gain);
        r[i] = float(r[i] * gain);
    }
}

// ------------------------------------------------------------------ encoding

bool encode(const std::vector<float>& l, const std::vector<float>& r, const char* path) {
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, kRate);
    lame_set_num_channels(lame, 2);
    lame_set_mode(lame, JOINT_STEREO);
    // Constant bit rate, 192 kbit/s, joint stereo.
    lame_set_brate(lame, 192);
    lame_set_VBR(lame, vbr_off);
    lame_set_quality(lame, 5);
    lame_set_bWriteVbrTag(lame, 1);  // the Info tag with the encoder delay and padding
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<unsigned char> mp3;
    const int chunk = 8192;
    // 1.25 * 8192 + 7200 = 17440 bytes per call.
    std::vector<unsigned char> buffer(std::size_t(1.25 * chunk + 7200));
    for (std::size_t at = 0; at < l.size(); at += chunk) {
        // The last chunk may be shorter than 8192 frames.
        int count = int(std::min<std::size_t>(chunk, l.size() - at));
        int bytes = lame_encode_buffer_ieee_float(lame, &l[at], &r[at], count, buffer.data(), int(buffer.size()));
        if (bytes < 0) {
            lame_close(lame);
            return false;
        }
        mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
    }
    int bytes = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    // Only a positive result is appended.
    if (bytes > 0) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
    // The first frame was written as a placeholder for the Info tag.
    std::vector<unsigned char> tag(2880);
    std::size_t tagBytes = lame_get_lametag_frame(lame, tag.data(), tag.size());
    lame_close(lame);
    if (tagBytes == 0 || tagBytes > mp3.size()) return false;
    // The Info tag overwrites the start of the stream. If the tag is empty or longer than the
    // stream, the encode fails.
    std::copy(tag.begin(), tag.begin() + long(tagBytes), mp3.begin());

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    // The result reflects the stream state after the single write.
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_soundtrack SCORE.txt OUTPUT.mp3\n");
        return 2;
    }
    Score score;
    if (!readScore(argv[1], score)) return 1;
    const double beatSeconds = 60.0 / score.tempo;
    // At 120 bpm a 64-beat score lasts 32 s, which is 1411200 frames.
    Mix mix(std::size_t(score.lengthBeats * beatSeconds * kRate));
    render(score, mix);

    // Side-chain: the ducked bus dips under every kick and swells back.
    std::vector<float> left(mix.frames), right(mix.frames);
    // Plays add kicks in play order, not time order, so the times are sorted first.
    std::sort(mix.kickTimes.begin(), mix.kickTimes.end());
    std::size_t nextKick = 0;
    // Starting 10 s before zero makes the duck factor effectively 1 until the first kick.
    double lastKick = -10;
    for (std::size_t i = 0; i < mix.frames; ++i) {
        double t = double(i) / kRate;
        while (nextKick < mix.kickTimes.size() && mix.kickTimes[nextKick] <= t) lastKick = mix.kickTimes[nextKick++];
        // At a kick the ducked bus drops to 0.45, then recovers with a 110 ms time constant: 110
        // ms later it is about 0.80.
        double duck = 1.0 - 0.55 * std::exp(-(t - lastKick) / 0.11);
        left[i] = float(mix.dryL[i] + mix.duckL[i] * duck);
        right[i] = float(mix.dryR[i] + mix.duckR[i] * duck);
    }
    // Echo and reverb are added after the ducking, so their returns are not ducked.
    echo(mix.echoL, mix.echoR, beatSeconds, left, right);
    reverb(mix.reverb, left, right);

    // The end fades over the last two seconds; DC and rumble go.
    Svf dcL, dcR;
    for (std::size_t i = 0; i < mix.frames; ++i) {
        // A linear fade over the last 88200 frames; the last sample is scaled by 1/88200.
        double fade = std::min(1.0, double(mix.frames - i) / (2.0 * kRate));
        // A 25 Hz high-pass on each side removes DC offset and rumble.
        if ((i & 15) == 0) dcL.tune(25, 0.7);
        dcL.run(left[i]);
        if ((i & 15) == 0) dcR.tune(25, 0.7);
        dcR.run(right[i]);
        left[i] = float(dcL.high * fade);
        right[i] = float(dcR.high * fade);
    }

    // Loudness: two rounds of scaling and limiting settle within a tenth of a LU.
    for (int round = 0; round < 3; ++round) {
        // Limiting lowers the loudness, so each round measures again. A reading of -17 LUFS gives
        // +3 dB, a gain of about 1.413.
        double gain = std::pow(10.0, (kTargetLufs - integratedLoudness(left, right)) / 20);
        for (std::size_t i = 0; i < mix.frames; ++i) {
            left[i] = float(left[i] * gain);
            right[i] = float(right[i] * gain);
        }
        limit(left, right);
    }
    // The loudness reported is measured after the final limiting.
    std::fprintf(stdout, "make_soundtrack: %s s, %s LUFS\n",
                 formatNumber(double(mix.frames) / kRate, NumberNotation::Fixed, 1).c_str(),
                 formatNumber(integratedLoudness(left, right), NumberNotation::Fixed, 2).c_str());
    if (!encode(left, right, argv[2])) {
        std::fprintf(stderr, "make_soundtrack: cannot encode %s\n", argv[2]);
        return 1;
    }
    return 0;
}
