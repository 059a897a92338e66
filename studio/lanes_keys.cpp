/*
 * Holds the key table and the help lines for the track lanes view. Each is built on its first call
 * and kept in a function-local static for the rest of the run. findBinding walks the table in
 * order and needs an exact modifier match, so G and Shift+G are separate rows. Several keys share
 * one action, such as K and Insert, or =, + and keypad + for nudging. The help lines are written
 * by hand and are not derived from the table, so a new binding shows in the help only if a line is
 * added here too.
 */
#include "studio/lanes_keys.h"

const std::vector<KeyBinding<LanesKey>>& lanesKeys() {
    using A = LanesKey;
    // Repeat is on only for moving between tracks and keys, nudging and deleting, so a held key
    // keeps acting; group steps, insert, typing, cycling, copy and paste act once per press.
    static const std::vector<KeyBinding<LanesKey>> table = {
        {SDLK_g, kNoModifier, A::NextGroup, false},
        {SDLK_g, kShift, A::PreviousGroup, false},
        {SDLK_UP, kNoModifier, A::TrackAbove, true},
        {SDLK_DOWN, kNoModifier, A::TrackBelow, true},
        {SDLK_LEFTBRACKET, kNoModifier, A::PreviousKey, true},
        {SDLK_RIGHTBRACKET, kNoModifier, A::NextKey, true},
        {SDLK_INSERT, kNoModifier, A::InsertKey, false},
        {SDLK_k, kNoModifier, A::InsertKey, false},
        {SDLK_RETURN, kNoModifier, A::TypeValue, false},
        {SDLK_KP_ENTER, kNoModifier, A::TypeValue, false},
        {SDLK_EQUALS, kNoModifier, A::NudgeUp, true},
        {SDLK_PLUS, kNoModifier, A::NudgeUp, true},
        {SDLK_KP_PLUS, kNoModifier, A::NudgeUp, true},
        {SDLK_EQUALS, kShift, A::NudgeUpCoarse, true},
        {SDLK_PLUS, kShift, A::NudgeUpCoarse, true},
        {SDLK_KP_PLUS, kShift, A::NudgeUpCoarse, true},
        {SDLK_MINUS, kNoModifier, A::NudgeDown, true},
        {SDLK_KP_MINUS, kNoModifier, A::NudgeDown, true},
        {SDLK_MINUS, kShift, A::NudgeDownCoarse, true},
        {SDLK_KP_MINUS, kShift, A::NudgeDownCoarse, true},
        {SDLK_e, kNoModifier, A::CycleType, false},
        {SDLK_DELETE, kNoModifier, A::DeleteKey, true},
        {SDLK_BACKSPACE, kNoModifier, A::DeleteKey, true},
        {SDLK_c, kCtrl, A::Copy, false},
        {SDLK_v, kCtrl, A::Paste, false},
    };
    return table;
}

const std::vector<KeyHelp>& lanesKeyHelp() {
    static const std::vector<KeyHelp> help = {
        {"G, Shift+G", "next / previous group of tracks"},
        {"Up, Down", "the track above / below"},
        {"[, ]", "the track's previous / next key"},
        {"K or Insert", "a key at the play head"},
        {"Enter", "type the selected key's value"},
        {"+, - (Shift: x10)", "nudge the value by 0.01"},
        {"E", "cycle the interpolation"},
        {"Delete", "delete the selected key"},
        {"Ctrl+C, Ctrl+V", "copy the keys in the loop / paste at the play head"},
    };
    return help;
}
