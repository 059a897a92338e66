/*
 * Two fixed tables tie each picture to three consecutive sync tracks: x, y and alpha. drawGroup
 * reads all of a group's values first, then draws the visible layers in table order, so later
 * entries land on top. anyShown answers visibility from the alpha tracks alone, without drawing,
 * and layerPictureNames lists the pictures in the same order as they are drawn.
 */
#include "render/layers.h"

#include "app/demo_state.h"
#include "assets/shader_program.h"
#include "render/draw2d.h"
#include "render/post_processor.h"

namespace {

struct Layer {
    const char* texture;
    // Within a table, entries step by 3 because each layer uses firstTrack + 0, + 1 and + 2; the
    // last two overlays take their bases from their own constants.
    int firstTrack;  // index of the x track in demo.tracks; y and alpha follow
};

constexpr Layer kUnderlays[] = {
    {"UL01.png", kUnderlayTracks + 0},  {"UL02.png", kUnderlayTracks + 3},  {"UL03.png", kUnderlayTracks + 6},
    {"UL04.png", kUnderlayTracks + 9},  {"UL05.png", kUnderlayTracks + 12}, {"UL06.png", kUnderlayTracks + 15},
    {"UL07.png", kUnderlayTracks + 18}, {"UL08.png", kUnderlayTracks + 21}, {"UL09.png", kUnderlayTracks + 24},
    {"UL10.png", kUnderlayTracks + 27},
};

constexpr Layer kOverlays[] = {
    {"01.png", kOverlayTracks + 0},  {"02.png", kOverlayTracks + 3},  {"03.png", kOverlayTracks + 6},
    {"04.png", kOverlayTracks + 9},  {"05.png", kOverlayTracks + 12}, {"06.png", kOverlayTracks + 15},
    {"07.png", kOverlayTracks + 18}, {"08.png", kOverlayTracks + 21}, {"09.png", kOverlayTracks + 24},
    {"10.png", kOverlayTracks + 27}, {"11.png", kOverlayTracks + 30}, {"12.png", kOverlayTracks + 33},
    {"13.png", kOverlayTracks + 36}, {"14.png", kOverlayTracks + 39}, {"15.png", kOverlayTracks + 42},
    {"16.png", kOverlayTracks + 45}, {"17.png", kOverlayTracks + 48}, {"18.png", kOverlayTracks + 51},
    {"19.png", kOverlayTracks + 54}, {"20.png", kOverlayTracks + 57}, {"Emberwick.png", kEmberTracks},
    {"QV52.png", kFlintTracks},
};

// 22, the larger group; the static_assert below keeps any group from overrunning the value array
// sized by it.
constexpr int kMaxLayers = sizeof kOverlays / sizeof kOverlays[0];

struct LayerValues {
    float x, y, alpha;
};

// Every track of the group is read before anything is drawn.
template <int N>
void drawGroup(const Layer (&layers)[N]) {
    static_assert(N <= kMaxLayers, "group larger than the value table");
    LayerValues values[kMaxLayers];
    for (int i = 0; i < N; ++i) {
        SyncTrack* const* tracks = &demo.tracks[layers[i].firstTrack];
        values[i].x = static_cast<float>(trackValue(tracks[0], demo.currentRow));
        values[i].y = static_cast<float>(trackValue(tracks[1], demo.currentRow));
        values[i].alpha = static_cast<float>(trackValue(tracks[2], demo.currentRow));
    }
    // The scene passes leave the normal-map program bound; drawLayer's fixed-function quads must
    // not be shaded by it.
    ShaderProgram::unbind();
    const Draw2D& draw2D = *demo.postProcessor->draw2D;
    for (int i = 0; i < N; ++i) {
        if (!(values[i].alpha > 0.0f)) continue;  // also skips NaN
        // The texture is looked up only for a layer that is drawn.
        draw2D.drawLayer(demo.demoTextures.getTextureId(layers[i].texture), values[i].x, values[i].y, values[i].alpha);
    }
}

template <int N>
bool anyShown(const Layer (&layers)[N]) {
    for (const Layer& layer : layers)
        if (static_cast<float>(trackValue(demo.tracks[layer.firstTrack + 2], demo.currentRow)) > 0.0f) return true;
    return false;
}

}  // namespace

// Short-circuits: the overlays are not read once an underlay is shown.
bool anyLayerShown() { return anyShown(kUnderlays) || anyShown(kOverlays); }

void drawUnderlays() { drawGroup(kUnderlays); }

void drawOverlays() { drawGroup(kOverlays); }

// 32 names: the 10 underlays, then the 22 overlays, each group in table order.
std::vector<std::string> layerPictureNames() {
    std::vector<std::string> names;
    for (const Layer& layer : kUnderlays) names.push_back(layer.texture);
    for (const Layer& layer : kOverlays) names.push_back(layer.texture);
    return names;
}
