#pragma once

// What the keys of one view of the studio mean: a table of key, modifiers and
// the view's action, and the lines of key help that the HUD and the README
// show for it. Each view (the transport, the lanes, the row grid) owns one
// table; the studio's loop only routes a key to the views in turn, and the
// first whose table holds it acts.

#include <SDL/SDL.h>

#include <vector>

// The modifiers a binding asks for, exactly: a key held with more or other
// modifiers is another key. Num Lock and Caps Lock do not count.
enum KeyModifier : unsigned { kNoModifier = 0, kShift = 1u, kCtrl = 2u, kAlt = 4u };

// The modifiers held for `mod`, as a binding names them.
unsigned keyModifiers(SDLMod mod);

template <typename Action>
struct KeyBinding {
    SDLKey key;
    unsigned modifiers;  // KeyModifier bits
    Action action;
    bool repeats;  // acts again while the key is held; else once per press
};

// One line of a view's key help: the keys as written for people, and what
// they do.
struct KeyHelp {
    const char* keys;
    const char* does;
};

// The binding of `key` with exactly its modifiers, or null.
template <typename Action>
const KeyBinding<Action>* findBinding(const std::vector<KeyBinding<Action>>& table, const SDL_keysym& key) {
    const unsigned held = keyModifiers(key.mod);
    for (const KeyBinding<Action>& binding : table)
        if (binding.key == key.sym && binding.modifiers == held) return &binding;
    return nullptr;
}
