#pragma once

#include <vector>

// The glyph outlines of a system font, for building 3D text.
//
// Units are ems: the font's design units divided by its units per em, so a
// glyph one em high measures 1.0; x grows rightward along the line, y upward
// from the baseline. Curves come flattened into straight segments.

struct OutlinePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One glyph: its closed contours as polylines (the last point joins the first
// again and is not repeated) and the distance to the next glyph's origin.
struct GlyphOutline {
    std::vector<std::vector<OutlinePoint>> contours;
    float advance = 0.0f;
};

// Character codes 0 .. count - 1 of the Windows-1252 ("ANSI") character set in
// the font that best matches `pattern` (a fontconfig pattern such as
// "Arial:bold"), one GlyphOutline per code, in code order. Every curve is
// replaced by segments that stay within `deviation` ems of it. A code the font
// has no glyph for gets the font's missing-glyph shape. Empty when no font
// file can be found or opened. Thread-compatible; needs no display.
std::vector<GlyphOutline> readFontOutlines(const char* pattern, float deviation, int count);
