/*
 * Holds the studio's command line: the usage and version texts, and a parser that fills
 * StudioOptions from argv. The parser makes three passes: --help (or -h) anywhere wins first, then
 * --version, and only then are the other options read in order, so a bad option beside --help
 * still gets the help. Each failure stops at the first bad argument, puts one message in error and
 * returns false.
 */
#include "studio/studio_options.h"

#include <cstring>

#include "capture/option_values.h"
#include "emberwick_version.h"

// One static literal; the caller prints it as it is and owns nothing.
const char* studioUsage() {
    return "Usage: emberwick-studio [--size WxH] [--from T] [--loop IN OUT] [--paused] [--mute]\n"
           "                        [--rows-per-beat N] [--beats-per-bar N]\n"
           "       emberwick-studio --help | --version\n"
           "\n"
           "Plays the show from the Data folder in the current directory in a window,\n"
           "for the people who make it, and reloads every file of Data that is saved\n"
           "while it runs (shaders, pictures, models, sync tracks, the soundtrack).\n"
           "\n"
           "  --size WxH   window size (default 1280x720)\n"
           "  --from T     start at T seconds of music (default: where the last session\n"
           "               with this Data folder stopped, else 0)\n"
           "  --loop IN OUT  start with a loop from IN to OUT seconds, looping on (and\n"
           "               at IN unless --from says otherwise)\n"
           "  --paused     start held still (Space plays)\n"
           "  --mute       play without sound, on the same clock\n"
           "  --rows-per-beat N   sync rows in a beat (default 8), for steps, snapping\n"
           "                      and the lanes' grid\n"
           "  --beats-per-bar N   beats in a bar (default 4)\n"
           "  --help       this text\n"
           "  --version    the program's version\n"
           "\n"
           "Keys:\n"
           "  Space               pause / play\n"
           "  Comma, Period       one frame (1/60 s) back / forward, paused\n"
           "  Left, Right         to the previous / next beat\n"
           "  Shift+Left, Right   to the previous / next bar\n"
           "  Page Up, Page Down  eight bars back / forward, onto the bar lines\n"
           "  Ctrl+Left, Right    to the previous / next boundary of the timeline's segments\n"
           "  Home, End           to 0 / to the show's end\n"
           "  1, 2, 3, 4          play at 1/4, 1/2, 1 and 2 times the speed (sound only at 1x)\n"
           "  F11                 full screen on / off\n"
           "  F12                 write the frame (without the HUD) as frame-<time>.png\n"
           "                      into the current folder\n"
           "  I, O                loop in / out point at the current time\n"
           "  L                   loop between them on / off\n"
           "  H                   show / hide the HUD\n"
           "  T                   show / hide the track lanes\n"
           "  Ctrl+Z, Ctrl+Y      undo / redo a track edit (also Ctrl+Shift+Z)\n"
           "  Ctrl+S              save the edited tracks\n"
           "  Escape              quit (asks first when edits are unsaved)\n"
           "With the lanes shown:\n"
           "  G, Shift+G          next / previous group of tracks\n"
           "  Up, Down            select the track above / below\n"
           "  [, ]                go to the selected track's previous / next key\n"
           "  K or Insert         insert a key at the play head (the curve's value)\n"
           "  Enter               type the selected key's value (Enter applies)\n"
           "  +, -                nudge the value by 0.01 (with Shift 0.1)\n"
           "  E                   cycle the interpolation: hold, linear, smooth, ramp\n"
           "  Delete              delete the selected key\n"
           "  Ctrl+C, Ctrl+V      copy the keys inside the loop / paste them at the\n"
           "                      play head, on the same or another track\n"
           "Held keys repeat. The studio remembers, per Data folder, where it stopped,\n"
           "the loop and the HUD, in $XDG_STATE_HOME/emberwick/studio (default\n"
           "~/.local/state). A click or drag on the HUD's timeline moves to that time. In the lanes a\n"
           "click selects a track or a key; dragging a key moves it in time (snapped\n"
           "to rows, to beats with Shift) and in value; the wheel zooms.\n";
}

// EMBERWICK_VERSION is joined to the literals around it when compiled, so it has to expand to a
// string literal.
const char* studioVersion() { return "emberwick-studio " EMBERWICK_VERSION "\n"; }

bool parseStudioOptions(int argc, const char* const* argv, StudioOptions& options, std::string& error) {
    // Starts from the defaults on each call, so an earlier parse leaves nothing behind.
    options = StudioOptions{};
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            options.help = true;
            return true;
        }
    // Checked after --help, so with both given only help is set.
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            options.version = true;
            return true;
        }

    for (int i = 0; i < argc; ++i) {
        const char* name = argv[i];
        if (std::strcmp(name, "--mute") == 0) {
            options.muted = true;
            continue;
        }
        if (std::strcmp(name, "--paused") == 0) {
            options.paused = true;
            continue;
        }
        // Flags for the four options that take one value; the one matched decides the checks
        // below, and any name other than these, --loop, --mute and --paused is unknown.
        bool size = std::strcmp(name, "--size") == 0;
        bool from = std::strcmp(name, "--from") == 0;
        bool rows = std::strcmp(name, "--rows-per-beat") == 0;
        bool beats = std::strcmp(name, "--beats-per-bar") == 0;
        if (std::strcmp(name, "--loop") == 0) {
            // Both times must follow; a missing one leaves its pointer null and fails the same
            // check as a bad number.
            const char* in = i + 1 < argc ? argv[i + 1] : nullptr;
            const char* out = i + 2 < argc ? argv[i + 2] : nullptr;
            // Example: --loop 2 5 gives loopIn 2 and loopOut 5; --loop 5 5 or --loop -1 3 fails,
            // since IN must be at least 0 and below OUT.
            if (!in || !out || !readNumber(in, options.loopIn) || !readNumber(out, options.loopOut) ||
                options.loopIn < 0.0 || options.loopOut <= options.loopIn) {
                error = "--loop needs two times IN OUT in seconds, 0 <= IN < OUT";
                return false;
            }
            options.loop = true;
            // Skips past IN and OUT, so they are not read as option names.
            i += 2;
            continue;
        }
        if (!size && !from && !rows && !beats) {
            error = std::string("unknown option ") + name;
            return false;
        }
        // Takes the next argument as the value and moves i onto it, so the loop's own increment
        // steps past it; at the end of argv there is none.
        const char* value = i + 1 < argc ? argv[++i] : nullptr;
        if (!value) {
            error = std::string("missing value after ") + name;
            return false;
        }
        if (size && !readSize(value, options.width, options.height)) {
            error = std::string("--size needs WIDTHxHEIGHT, each from 1 to 8192, not \"") + value + "\"";
            return false;
        }
        double count = 0.0;
        // Whole numbers only: 8 passes, 2.5 fails because it differs from its int cast, and 0 or
        // 65 fall outside 1 to 64. The cast to int comes only after the range checks, since ||
        // stops at the first failing test.
        if ((rows || beats) && (!readNumber(value, count) || count < 1.0 || count > 64.0 || count != double(int(count)))) {
            error = std::string(name) + " needs a whole number from 1 to 64, not \"" + value + "\"";
            return false;
        }
        // A repeated option overwrites: the last value wins.
        if (rows) options.rowsPerBeat = int(count);
        if (beats) options.beatsPerBar = int(count);
        // Set before the value is read; a bad value returns false just below anyway. runStudio
        // uses it to prefer this time, even 0, over the remembered one and over the loop's IN.
        options.fromGiven = options.fromGiven || from;
        if (from && (!readNumber(value, options.from) || options.from < 0.0)) {
            error = std::string("--from needs a time of 0 or more seconds, not \"") + value + "\"";
            return false;
        }
    }
    return true;
}
