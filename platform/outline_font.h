#pragma once

// The loading screen's 3D text: solid glyphs of bold Arial (or the font the
// system offers in its place) as OpenGL display lists, built in the current
// GL context. Needs that context current on the calling thread.
//
// Lists listBase .. listBase + count - 1 get the glyphs of character codes
// 0 .. count - 1 of the Windows-1252 ("ANSI") set. Each glyph is one em high
// (x rightward along the line, y upward from the baseline), its front face at
// z = 0 facing +z, extruded `extrusion` ems towards -z with side walls, its
// curves flattened within `deviation` ems; each list ends by translating the
// modelview matrix by the glyph's advance, so consecutive lists lay out a
// line. False when no font could be had: the lists then stay empty and the
// text is simply not drawn.
bool buildOutlineFontLists(unsigned int listBase, int count, float deviation, float extrusion);
