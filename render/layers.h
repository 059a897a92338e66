#pragma once

#include <string>
#include <vector>

// The 32 full-screen picture layers, moved and faded by sync tracks. Both
// groups are drawn over whatever the window holds, underlays first, so every
// overlay covers every underlay. Each layer's x, y and alpha tracks are read at
// demo.currentRow; a layer whose alpha is 0, negative or not a number is
// skipped without looking its picture up. Pictures are found by name in
// demo.demoTextures; a missing one is drawn with texture 0.
//
// GL state: no program current afterwards; what Draw2D::drawLayer leaves.

// "UL01.png" .. "UL10.png".
void drawUnderlays();

// "01.png" .. "20.png", then the maker's logo "Emberwick.png" and the event's
// logo "QV52.png".
void drawOverlays();

// Whether any layer of either group is drawn at demo.currentRow (its alpha
// above 0). When none is, the layers leave the window as it was.
bool anyLayerShown();

// The names of the pictures of both groups, underlays first: every picture the
// layers look up.
std::vector<std::string> layerPictureNames();
