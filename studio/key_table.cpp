/*
 * Maps SDL's modifier flags to KeyModifier bits, dropping any other held modifier.
 */
#include "studio/key_table.h"

unsigned keyModifiers(SDLMod mod) {
    unsigned held = kNoModifier;
    if (mod & KMOD_SHIFT) held |= kShift;
    if (mod & KMOD_CTRL) held |= kCtrl;
    if (mod & KMOD_ALT) held |= kAlt;
    return held;
}
