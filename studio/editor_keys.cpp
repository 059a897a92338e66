/*
 * Binds the editor-wide keys: T and R switch views, and undo and redo go on Ctrl chords, with redo
 * on both Ctrl+Shift+Z and Ctrl+Y.
 */
#include "studio/editor_keys.h"

const std::vector<KeyBinding<EditorAction>>& editorKeys() {
    using A = EditorAction;
    static const std::vector<KeyBinding<EditorAction>> table = {
        {SDLK_t, kNoModifier, A::Lanes, false},
        {SDLK_r, kNoModifier, A::Grid, false},
        {SDLK_z, kCtrl, A::Undo, true},
        {SDLK_z, kCtrl | kShift, A::Redo, true},
        {SDLK_y, kCtrl, A::Redo, true},
    };
    return table;
}
