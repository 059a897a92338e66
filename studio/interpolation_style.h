#pragma once

// How the studio's views show a key's interpolation (how the curve goes on
// from it to the next key): one colour and one mark per kind, the same in
// the lanes and the row grid.

#include <imgui.h>

// Grey hold, green linear, blue smooth, orange ramp (quadratic), red for a
// type the show does not know.
ImU32 interpolationColour(int type);

// '-' hold, '/' linear, '~' smooth, '^' ramp, '?' a type the show does not know.
char interpolationMark(int type);
