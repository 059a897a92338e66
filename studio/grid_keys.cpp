/*
 * Holds the grid view's key table and its help lines, each built once on first call and returned
 * by reference. Several keys share one action. The digits, minus and period of both the main row
 * and the keypad all open the value field. Ctrl with =, Shift+=, + or keypad + all raise the keys
 * by the step. The help list is written out separately rather than derived from the table, so a
 * change to one is not reflected in the other.
 */
#include "studio/grid_keys.h"

const std::vector<KeyBinding<GridKey>>& gridKeys() {
    using A = GridKey;
    // A lambda builds the table so the digit keys can be appended in a loop after the fixed
    // entries. The function-local static runs it once, and since C++11 that initialisation is
    // thread-safe.
    static const std::vector<KeyBinding<GridKey>> table = [] {
        // One key with different modifiers maps to different actions. Up alone moves a row,
        // Ctrl+Up goes to the previous key, Shift+Up selects and Ctrl+Shift+Up moves the keys
        // earlier. Minus alone starts a number while Ctrl+minus lowers by the step.
        std::vector<KeyBinding<GridKey>> made = {
            {SDLK_UP, kNoModifier, A::RowUp, true},
            {SDLK_DOWN, kNoModifier, A::RowDown, true},
            {SDLK_LEFT, kNoModifier, A::ColumnLeft, true},
            {SDLK_RIGHT, kNoModifier, A::ColumnRight, true},
            {SDLK_PAGEUP, kNoModifier, A::BeatUp, true},
            {SDLK_PAGEDOWN, kNoModifier, A::BeatDown, true},
            {SDLK_HOME, kNoModifier, A::FirstRow, false},
            {SDLK_END, kNoModifier, A::LastRow, false},
            {SDLK_UP, kCtrl, A::PreviousKey, true},
            {SDLK_DOWN, kCtrl, A::NextKey, true},
            {SDLK_UP, kShift, A::SelectRowUp, true},
            {SDLK_DOWN, kShift, A::SelectRowDown, true},
            {SDLK_LEFT, kShift, A::SelectColumnLeft, true},
            {SDLK_RIGHT, kShift, A::SelectColumnRight, true},
            {SDLK_PAGEUP, kShift, A::SelectBeatUp, true},
            {SDLK_PAGEDOWN, kShift, A::SelectBeatDown, true},
            {SDLK_HOME, kShift, A::SelectFirstRow, false},
            {SDLK_END, kShift, A::SelectLastRow, false},
            {SDLK_MINUS, kNoModifier, A::StartNumber, false},
            {SDLK_KP_MINUS, kNoModifier, A::StartNumber, false},
            {SDLK_PERIOD, kNoModifier, A::StartNumber, false},
            {SDLK_KP_PERIOD, kNoModifier, A::StartNumber, false},
            {SDLK_RETURN, kNoModifier, A::Enter, false},
            {SDLK_KP_ENTER, kNoModifier, A::Enter, false},
            {SDLK_DELETE, kNoModifier, A::DeleteKeys, true},
            {SDLK_e, kNoModifier, A::CycleType, false},
            {SDLK_c, kCtrl, A::Copy, false},
            {SDLK_x, kCtrl, A::Cut, false},
            {SDLK_v, kCtrl, A::Paste, false},
            {SDLK_EQUALS, kCtrl, A::BiasUp, true},
            {SDLK_EQUALS, kCtrl | kShift, A::BiasUp, true},
            {SDLK_PLUS, kCtrl, A::BiasUp, true},
            {SDLK_KP_PLUS, kCtrl, A::BiasUp, true},
            {SDLK_MINUS, kCtrl, A::BiasDown, true},
            {SDLK_KP_MINUS, kCtrl, A::BiasDown, true},
            {SDLK_LEFTBRACKET, kNoModifier, A::SmallerStep, false},
            {SDLK_RIGHTBRACKET, kNoModifier, A::LargerStep, false},
            {SDLK_s, kNoModifier, A::Scale, false},
            {SDLK_p, kNoModifier, A::NextPivot, false},
            {SDLK_EQUALS, kNoModifier, A::SetValue, false},
            {SDLK_UP, kCtrl | kShift, A::MoveEarlier, true},
            {SDLK_DOWN, kCtrl | kShift, A::MoveLater, true},
            {SDLK_INSERT, kNoModifier, A::InsertRows, true},
            {SDLK_BACKSPACE, kNoModifier, A::DeleteRows, true},
            {SDLK_b, kNoModifier, A::Bookmark, false},
            {SDLK_PAGEUP, kCtrl, A::PreviousBookmark, true},
            {SDLK_PAGEDOWN, kCtrl, A::NextBookmark, true},
            {SDLK_g, kNoModifier, A::NextGroup, false},
            {SDLK_g, kShift, A::PreviousGroup, false},
            {SDLK_f, kNoModifier, A::Fold, false},
            {SDLK_f, kShift, A::FoldOthers, false},
            {SDLK_SLASH, kNoModifier, A::Filter, false},
            {SDLK_KP_DIVIDE, kNoModifier, A::Filter, false},
        };
        // Twenty entries, digits 0 to 9 on the main row and the keypad, relying on each set's key
        // codes running consecutively from SDLK_0 and SDLK_KP0.
        for (int digit = 0; digit <= 9; ++digit) {
            // The cast back to SDLKey is needed because adding an int to an enum value yields an
            // int.
            made.push_back({SDLKey(SDLK_0 + digit), kNoModifier, A::StartNumber, false});
            made.push_back({SDLKey(SDLK_KP0 + digit), kNoModifier, A::StartNumber, false});
        }
        return made;
    }();
    // A reference to the static, valid for the rest of the program.
    return table;
}

const std::vector<KeyHelp>& gridKeyHelp() {
    // Each line is a key label and its effect. Some lines cover several bindings, as Shift+moves
    // stands for the eight selection keys. Alt+key names the transport's keys, which this table
    // does not bind.
    static const std::vector<KeyHelp> help = {
        {"Up, Down", "one row (the play head follows)"},
        {"Left, Right", "one column (track)"},
        {"Page Up, Page Down", "one beat"},
        {"Home, End", "the first / last row of the show"},
        {"Ctrl+Up, Ctrl+Down", "the column's previous / next key"},
        {"Shift+moves", "select rows x tracks"},
        {"0-9, -, .", "type a value at the cursor (Enter sets, Escape leaves it)"},
        {"Enter", "empty row: a key with the curve's value; key: type its value"},
        {"Delete", "delete the keys at the cursor / selected"},
        {"E", "cycle the interpolation"},
        {"Ctrl+C, Ctrl+X, Ctrl+V", "copy, cut, paste at the cursor"},
        {"Ctrl++, Ctrl+-", "add / subtract the step to the keys"},
        {"[, ]", "step / 10, step x 10 (0.01 ... 100)"},
        {"S, P", "scale by a typed factor; next pivot (first key, 0, typed)"},
        {"=", "set the keys to a typed value"},
        {"Ctrl+Shift+Up, Down", "move the keys a row earlier / later"},
        {"Insert, Backspace", "insert / delete rows at the cursor"},
        {"B", "bookmark the row on / off"},
        {"Ctrl+Page Up, Down", "previous / next bookmark"},
        {"G, Shift+G", "next / previous group (\"all\": every track)"},
        {"F, Shift+F", "fold the group's columns; fold the others / unfold all"},
        {"/", "show the tracks whose names hold a typed text"},
        {"Alt+key", "the transport's key (Alt+Left: previous beat, Alt+1: 1/4 speed ...)"},
    };
    return help;
}
