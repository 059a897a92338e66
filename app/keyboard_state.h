#pragma once

#include <SDL/SDL.h>

// SDL's key-state array, indexed by key symbol, an entry non-zero while that
// key is held. Owns nothing: the array belongs to SDL.
class KeyboardState {
public:
    KeyboardState() : keys(SDL_GetKeyState(nullptr)) {}
    void refresh() { keys = SDL_GetKeyState(nullptr); }
    bool isDown(int symbol) const { return keys[symbol] != 0; }

private:
    const Uint8* keys;
};
