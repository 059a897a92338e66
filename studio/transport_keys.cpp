/*
 * Builds, on the first call, a static table that binds SDL keys with modifiers to transport
 * actions, and the help lines that pair key names with what they do. Both are returned by
 * reference and live until the program ends. Left and Right are each bound three times, told apart
 * by no modifier, Shift and Ctrl. A binding's last field is true exactly for the stepping actions
 * (beats, bars, eight bars, boundaries and frames) and false for the rest.
 */
#include "studio/transport_keys.h"

namespace {
using A = TransportAction;
}  // namespace

const std::vector<KeyBinding<TransportAction>>& transportKeys() {
    // This initializer runs once, on the first call; C++11 makes that first run thread-safe.
    static const std::vector<KeyBinding<TransportAction>> table = {
        {SDLK_ESCAPE, kNoModifier, A::Quit, false},
        {SDLK_SPACE, kNoModifier, A::PlayPause, false},
        {SDLK_LEFT, kNoModifier, A::BeatBack, true},
        {SDLK_RIGHT, kNoModifier, A::BeatForward, true},
        {SDLK_LEFT, kShift, A::BarBack, true},
        {SDLK_RIGHT, kShift, A::BarForward, true},
        {SDLK_PAGEUP, kNoModifier, A::EightBarsBack, true},
        {SDLK_PAGEDOWN, kNoModifier, A::EightBarsForward, true},
        {SDLK_LEFT, kCtrl, A::BoundaryBack, true},
        {SDLK_RIGHT, kCtrl, A::BoundaryForward, true},
        {SDLK_HOME, kNoModifier, A::ToStart, false},
        {SDLK_END, kNoModifier, A::ToEnd, false},
        {SDLK_COMMA, kNoModifier, A::FrameBack, true},
        {SDLK_PERIOD, kNoModifier, A::FrameForward, true},
        {SDLK_1, kNoModifier, A::QuarterSpeed, false},
        {SDLK_2, kNoModifier, A::HalfSpeed, false},
        {SDLK_3, kNoModifier, A::NormalSpeed, false},
        {SDLK_4, kNoModifier, A::DoubleSpeed, false},
        {SDLK_F11, kNoModifier, A::FullScreen, false},
        {SDLK_F12, kNoModifier, A::Screenshot, false},
        {SDLK_i, kNoModifier, A::LoopIn, false},
        {SDLK_o, kNoModifier, A::LoopOut, false},
        {SDLK_l, kNoModifier, A::Looping, false},
        {SDLK_h, kNoModifier, A::Hud, false},
        {SDLK_F1, kNoModifier, A::KeyHelp, false},
        {SDLK_s, kCtrl, A::Save, false},
    };
    return table;
}

const std::vector<KeyHelp>& transportKeyHelp() {
    // The help lines appear in display order. Besides this file's bindings, they also list T, R,
    // Ctrl+Z, Ctrl+Y and Alt+key, which the table above does not bind.
    static const std::vector<KeyHelp> help = {
        {"Space", "pause / play"},
        {"Comma, Period", "one frame back / forward (holds the clock)"},
        {"Left, Right", "previous / next beat"},
        {"Shift+Left, Shift+Right", "previous / next bar line"},
        {"Page Up, Page Down", "eight bars back / forward"},
        {"Ctrl+Left, Ctrl+Right", "previous / next segment boundary"},
        {"Home, End", "to the start / the show's end"},
        {"1, 2, 3, 4", "speed 1/4, 1/2, 1, 2"},
        {"I, O, L", "loop in, loop out, loop on / off"},
        {"H", "HUD on / off"},
        {"F1", "this key help on / off"},
        {"F11", "full screen on / off"},
        {"F12", "write the frame shown as a PNG"},
        {"T, R", "track lanes / row grid on / off"},
        {"Ctrl+Z, Ctrl+Y", "undo / redo a track edit"},
        {"Ctrl+S", "save the edited tracks"},
        {"Escape", "quit (asks while edits are unsaved)"},
        {"Alt+key", "the transport's key where the row grid gives it another meaning"},
    };
    return help;
}
