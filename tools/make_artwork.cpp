// Draws the show's pictures with cairo, from the list in content/artwork.txt:
// the loading screen's background and font texture, the logos, the overlays
// and the backgrounds of the 2D part. Text is set in fonts read straight from
// their files with FreeType (no font lookup, no hinting), and every random
// choice comes from a seeded generator, so every build writes the same bytes.
//
// Usage: make_artwork ARTWORK.txt FONT_DIR DATA_DIR
// "Loading.jpg" and "Font.jpg" go to DATA_DIR, everything else to
// DATA_DIR/Textures.

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every surface is this size, and the painters place their shapes at absolute pixel positions
// within it.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A xorshift32 generator. Each painter that needs randomness seeds its own, so its picture stays
// the same when another painter takes more or fewer values.
struct Random {
    std::uint32_t state;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing the 32-bit state by 2^32 gives a value in [0, 1).
        return state / 4294967296.0;
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

struct Rgb {
    double r, g, b;
};
constexpr Rgb kEmber{1.0, 0.55, 0.12};
constexpr Rgb kGold{1.0, 0.85, 0.45};
constexpr Rgb kCream{1.0, 0.96, 0.88};
constexpr Rgb kDeep{0.55, 0.12, 0.04};

// ------------------------------------------------------------------ fonts

enum FontRole { Heavy, Regular, Light, Serif, Mono, FontCount };

// faces and cairo are both indexed by FontRole, and each cairo face wraps the FreeType face at the
// same index, so the FreeType face has to outlive it.
struct Fonts {
    FT_Library library = nullptr;
    FT_Face faces[FontCount] = {};
    cairo_font_face_t* cairo[FontCount] = {};

    bool open(const std::string& dir) {
        // Listed in FontRole order, with paths relative to the font directory given on the command
        // line.
        static const char* const kFiles[FontCount] = {
            "liberation/LiberationSans-Bold.ttf", "liberation/LiberationSans-Regular.ttf",
            "dejavu/DejaVuSans-ExtraLight.ttf", "liberation/LiberationSerif-Italic.ttf",
            "dejavu/DejaVuSansMono.ttf"};
        if (FT_Init_FreeType(&library)) return false;
        for (int i = 0; i < FontCount; ++i) {
            std::string path = dir + "/" + kFiles[i];
            // Stops at the first missing or unreadable file and returns false.
            if (FT_New_Face(library, path.c_str(), 0, &faces[i])) {
                std::fprintf(stderr, "make_artwork: cannot read the font %s\n", path.c_str());
                return false;
            }
            // Load flags 0 keep FreeType's default glyph loading; hinting is switched off per
            // context in useFont.
            cairo[i] = cairo_ft_font_face_create_for_ft_face(faces[i], 0);
        }
        return true;
    }
    // cairo keeps the faces until its own caches are reset.
    void close() {
        // The cairo faces are released first and cairo's static caches cleared next, so cairo
        // drops its last hold on the FreeType faces before they are freed below.
        for (cairo_font_face_t*& face : cairo)
            if (face) cairo_font_face_destroy(face), face = nullptr;
        cairo_debug_reset_static_data();
        for (FT_Face& face : faces)
            if (face) FT_Done_Face(face), face = nullptr;
        if (library) FT_Done_FreeType(library), library = nullptr;
    }
};

// Every painter shares this through useFont; main opens it before the first picture and closes it
// after the last.
Fonts gFonts;

// The font options are set on the context at each call, so all text drawn through here gets grey
// antialiasing with no hinting of outlines or metrics, whatever the context held before.
void useFont(cairo_t* cr, FontRole role, double size) {
    cairo_set_font_face(cr, gFonts.cairo[role]);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// Letter-spaced text as a path, starting at (x, baseline).
double textWidth(cairo_t* cr, const std::string& text, double spacing) {
    // Measures with the context's current font, so callers set the font and size first.
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    std::size_t glyphs = 0;
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx) as one glyph. For example,
    // "café" is five bytes but four glyphs, which adds three spacings.
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;
    return e.x_advance + spacing * double(glyphs > 0 ? glyphs - 1 : 0);
}

void textPath(cairo_t* cr, const std::string& text, double x, double baseline, double spacing) {
    // Without spacing, the whole string is added in one call; otherwise each UTF-8 sequence is
    // placed on its own.
    if (spacing == 0) {
        cairo_move_to(cr, x, baseline);
        cairo_text_path(cr, text.c_str());
        return;
    }
    for (std::size_t i = 0; i < text.size();) {
        // A sequence is its lead byte plus the continuation bytes after it, so a multi-byte
        // character is never split.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        std::string glyph = text.substr(i, n);
        cairo_move_to(cr, x, baseline);
        cairo_text_path(cr, glyph.c_str());
        cairo_text_extents_t e;
        cairo_text_extents(cr, glyph.c_str(), &e);
        // Each glyph moves the pen on by its own advance plus the spacing.
        x += e.x_advance + spacing;
        i += n;
    }
}

enum Align { Left, Centre };

// Glowing text: a dark halo for contrast, a warm glow, then a gradient fill.
void glowText(cairo_t* cr, const std::string& text, FontRole role, double size, double x, double baseline,
              Align align, double spacing = 0, Rgb top = kCream, Rgb bottom = kEmber, Rgb glow = kEmber,
              double glowStrength = 1.0) {
    useFont(cr, role, size);
    // Centring moves the start left by half the spaced width, so the middle of the text lands on
    // the given x.
    if (align == Centre) x -= textWidth(cr, text, spacing) / 2;
    cairo_new_path(cr);
    textPath(cr, text, x, baseline, spacing);
    // Stroking and filling clear the current path, so the outline is copied once here and appended
    // again before each pass.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The widest stroke comes first, and all strokes share the same faint alpha, so overlapping
    // passes build up darkest next to the glyphs. At size 64 the widths run from 19.2 down to 3.2.
    for (int i = 6; i >= 1; --i) {  // the shadow spreads wide and soft
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.07);
        cairo_set_line_width(cr, size * 0.05 * i);
        cairo_stroke(cr);
    }
    // The glow works the same way with narrower strokes, from 9.2 down to about 1.2 at size 64,
    // with alpha scaled by glowStrength.
    for (int i = 8; i >= 1; --i) {
        cairo_new_path(cr);
        cairo_append_path(cr, path);
        cairo_set_source_rgba(cr, glow.r, glow.g, glow.b, 0.05 * glowStrength);
        cairo_set_line_width(cr, size * 0.018 * i);
        cairo_stroke(cr);
    }
    // The vertical gradient runs from 0.75 × size above the baseline down to the baseline, so
    // every letter gets the same shading.
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, baseline - size * 0.75, 0, baseline);
    cairo_pattern_add_color_stop_rgb(fill, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, bottom.r, bottom.g, bottom.b);
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    cairo_path_destroy(path);
}

// Plain text in one colour.
void plainText(cairo_t* cr, const std::string& text, FontRole role, double size, double x, double baseline,
               Align align, double spacing, Rgb colour, double alpha) {
    useFont(cr, role, size);
    if (align == Centre) x -= textWidth(cr, text, spacing) / 2;
    cairo_new_path(cr);
    textPath(cr, text, x, baseline, spacing);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
    cairo_fill(cr);
}

// ------------------------------------------------------------------ shapes

void softSpot(cairo_t* cr, double x, double y, double radius, Rgb c, double alpha) {
    // Full alpha at the centre, 45 percent at 35 percent of the radius, fading to nothing at the
    // rim; only the disc of that radius is filled.
    cairo_pattern_t* spot = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(spot, 0.0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(spot, 0.35, c.r, c.g, c.b, alpha * 0.45);
    cairo_pattern_add_color_stop_rgba(spot, 1.0, c.r, c.g, c.b, 0.0);
    cairo_set_source(cr, spot);
    cairo_arc(cr, x, y, radius, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(spot);
}

void verticalGradient(cairo_t* cr, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void embers(cairo_t* cr, Random& random, int count, double maxRadius, Rgb colour, double alpha) {
    for (int i = 0; i < count; ++i) {
        // Each ember takes four values from the generator (x, y, size, alpha), so changing count
        // moves every later draw from the same generator.
        double x = random.range(0, kWidth), y = random.range(0, kHeight);
        // The power skews sizes towards small. A draw of 0.5 with maxRadius 5 gives 5 × 0.177 +
        // 1.2 ≈ 2.1 px; the glow spans three times that and the cream core 0.45 times.
        double r = maxRadius * std::pow(random.next(), 2.5) + 1.2;
        softSpot(cr, x, y, r * 3, colour, alpha * random.range(0.3, 1.0));
        cairo_set_source_rgba(cr, kCream.r, kCream.g, kCream.b, alpha * 0.8);
        cairo_arc(cr, x, y, r * 0.45, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

void darkenEdges(cairo_t* cr, double strength) {
    // The edges stay transparent within 378 px of the centre (0.35 × 1080) and reach full strength
    // only at 1190 px (0.62 × 1920). The corners lie about 1101 px out, so they get most but not
    // all of it.
    cairo_pattern_t* v = cairo_pattern_create_radial(kWidth / 2.0, kHeight / 2.0, kHeight * 0.35, kWidth / 2.0,
                                                     kHeight / 2.0, kWidth * 0.62);
    cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, strength);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    cairo_pattern_destroy(v);
}

// A candle flame: a teardrop from (x, base) up to (x, base - height).
void flame(cairo_t* cr, double x, double base, double height, double width, Rgb low, Rgb mid, Rgb high) {
    // Colours run from low at the base, through mid, to high at the tip.
    cairo_pattern_t* fire = cairo_pattern_create_linear(x, base, x, base - height);
    cairo_pattern_add_color_stop_rgb(fire, 0.0, low.r, low.g, low.b);
    cairo_pattern_add_color_stop_rgb(fire, 0.45, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(fire, 1.0, high.r, high.g, high.b);
    // Two mirrored cubic curves: tip to base on the right, then base back to tip on the left, with
    // the lower control points keeping the bulge near the base.
    cairo_move_to(cr, x, base - height);
    cairo_curve_to(cr, x + width * 0.35, base - height * 0.55, x + width * 0.55, base - height * 0.2, x, base);
    cairo_curve_to(cr, x - width * 0.55, base - height * 0.2, x - width * 0.35, base - height * 0.55, x, base - height);
    cairo_close_path(cr);
    cairo_set_source(cr, fire);
    cairo_fill(cr);
    cairo_pattern_destroy(fire);
}

// ------------------------------------------------------------------ pictures

using Texts = std::vector<std::string>;
// A missing text comes back empty, so a list line may give fewer texts than a painter reads.
std::string text(const Texts& t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }

void drawLoading(cairo_t* cr, const Texts& t) {
    verticalGradient(cr, {0.05, 0.03, 0.05}, {0.16, 0.05, 0.02});
    // Centred below the bottom edge, so only the top of the glow shows.
    softSpot(cr, kWidth * 0.5, kHeight * 1.05, kHeight * 0.9, kDeep, 0.8);
    Random random{101};
    embers(cr, random, 160, 5, kEmber, 0.6);
    glowText(cr, text(t, 0), Heavy, 64, kWidth / 2.0, 150, Centre, 28);
    plainText(cr, text(t, 1), Mono, 26, kWidth / 2.0, kHeight - 90, Centre, 6, kGold, 0.75);
    darkenEdges(cr, 0.7);
}

// Texture of the extruded percentage: one repeat per em of the glyphs, molten
// at the top, cooling towards the baseline, with streaks of heat.
void drawMolten(cairo_t* cr, const Texts&) {
    // Four stops, from near white at the top to dark red at the bottom.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, kHeight);
    cairo_pattern_add_color_stop_rgb(p, 0.0, 1.0, 0.97, 0.8);
    cairo_pattern_add_color_stop_rgb(p, 0.35, 1.0, 0.72, 0.2);
    cairo_pattern_add_color_stop_rgb(p, 0.7, 0.85, 0.3, 0.05);
    cairo_pattern_add_color_stop_rgb(p, 1.0, 0.45, 0.08, 0.02);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    Random random{202};
    // Ninety translucent vertical streaks, each the full height and 4 to 40 px wide.
    for (int i = 0; i < 90; ++i) {
        double x = random.range(0, kWidth), w = random.range(4, 40);
        cairo_set_source_rgba(cr, 1.0, 0.9, 0.6, random.range(0.05, 0.18));
        cairo_rectangle(cr, x, 0, w, kHeight);
        cairo_fill(cr);
    }
}

void drawMaker(cairo_t* cr, const Texts& t) {
    const double cx = kWidth / 2.0;
    // The glow and both flames share the centre line; the smaller, paler flame sits inside the
    // larger one on the same base.
    softSpot(cr, cx, 470, 260, kEmber, 0.35);
    flame(cr, cx, 540, 170, 96, {0.85, 0.18, 0.02}, {1.0, 0.55, 0.1}, {1.0, 0.95, 0.7});
    flame(cr, cx, 540, 100, 50, {1.0, 0.7, 0.2}, {1.0, 0.9, 0.55}, {1.0, 1.0, 0.95});
    cairo_set_source_rgba(cr, kGold.r, kGold.g, kGold.b, 0.85);
    // A 600 px gold rule, centred, 16 px below the flames' base.
    cairo_rectangle(cr, cx - 300, 556, 600, 3);
    cairo_fill(cr);
    glowText(cr, text(t, 0), Heavy, 96, cx, 660, Centre, 22);
    plainText(cr, text(t, 1), Mono, 24, cx, 710, Centre, 14, kGold, 0.8);
}

void drawEvent(cairo_t* cr, const Texts& t) {
    // A 560 × 220 panel centred on the picture, with a corner radius of 28 px.
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, w = 560, h = 220, r = 28;
    const Rgb teal{0.45, 0.95, 1.0};
    softSpot(cr, cx, cy, 420, {0.1, 0.5, 0.7}, 0.35);
    cairo_new_path(cr);
    // Four quarter arcs, clockwise from the top left. cairo joins each arc to the next with a
    // straight edge, which gives a rounded rectangle.
    cairo_arc(cr, cx - w / 2 + r, cy - h / 2 + r, r, kPi, 1.5 * kPi);
    cairo_arc(cr, cx + w / 2 - r, cy - h / 2 + r, r, 1.5 * kPi, 2 * kPi);
    cairo_arc(cr, cx + w / 2 - r, cy + h / 2 - r, r, 0, 0.5 * kPi);
    cairo_arc(cr, cx - w / 2 + r, cy + h / 2 - r, r, 0.5 * kPi, kPi);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.02, 0.06, 0.09, 0.75);
    // fill_preserve keeps the path, so the same outline is then stroked in teal.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, teal.r, teal.g, teal.b, 0.9);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    glowText(cr, text(t, 0), Heavy, 150, cx, cy + 40, Centre, 12, {0.92, 1.0, 1.0}, teal, teal);
    plainText(cr, text(t, 1), Mono, 26, cx, cy + 88, Centre, 12, teal, 0.9);
}

void drawTitle(cairo_t* cr, const Texts& t) {
    glowText(cr, text(t, 0), Heavy, 190, kWidth / 2.0, 820, Centre, 30, kCream, kEmber, kEmber, 1.5);
    plainText(cr, text(t, 1), Mono, 30, kWidth / 2.0, 892, Centre, 10, kGold, 0.9);
}

void drawSubtitle(cairo_t* cr, const Texts& t) {
    glowText(cr, text(t, 0), Serif, 64, kWidth / 2.0, 880, Centre, 1, kCream, kGold, kEmber, 0.8);
}

void drawCredit(cairo_t* cr, const Texts& t) {
    // Inside the instrument frame's corner texts, above the letterbox.
    const double x = 230;
    cairo_set_source_rgba(cr, kEmber.r, kEmber.g, kEmber.b, 0.95);
    cairo_rectangle(cr, x, 668, 90, 5);
    cairo_fill(cr);
    plainText(cr, text(t, 0), Mono, 34, x, 720, Left, 14, kGold, 0.95);
    glowText(cr, text(t, 1), Heavy, 130, x - 6, 845, Left, 4);
}

void drawHeading(cairo_t* cr, const Texts& t) {
    cairo_set_source_rgba(cr, kEmber.r, kEmber.g, kEmber.b, 0.95);
    cairo_rectangle(cr, 150, 180, 120, 6);
    cairo_fill(cr);
    glowText(cr, text(t, 0), Heavy, 110, 144, 300, Left, 16);
}

void drawNames(cairo_t* cr, const Texts& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        // One row per text, 130 px apart starting at 470. The third name's baseline is at 730, and
        // each row's dot sits 28 px above its baseline at x 128.
        double baseline = 470 + 130 * double(i);
        glowText(cr, t[i], Regular, 84, 160, baseline, Left, 2, kCream, kGold, kEmber, 0.7);
        cairo_set_source_rgba(cr, kEmber.r, kEmber.g, kEmber.b, 0.9);
        cairo_arc(cr, 128, baseline - 28, 9, 0, 2 * kPi);
        cairo_fill(cr);
    }
}

void drawLine(cairo_t* cr, const Texts& t) {
    glowText(cr, text(t, 0), Serif, 96, kWidth / 2.0, kHeight / 2.0 + 30, Centre, 2, kCream, kGold, kEmber, 1.2);
    cairo_set_source_rgba(cr, kGold.r, kGold.g, kGold.b, 0.7);
    cairo_rectangle(cr, kWidth / 2.0 - 160, kHeight / 2.0 + 80, 320, 2);
    cairo_fill(cr);
}

void drawLetterbox(cairo_t* cr, const Texts&) {
    // Bars of 118 px at top and bottom, filled in one call.
    const double bar = 118;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, kWidth, bar);
    cairo_rectangle(cr, 0, kHeight - bar, kWidth, bar);
    cairo_fill(cr);
    // A 2 px line directly outside each bar: at 118 under the top bar and at 960 over the bottom
    // bar, which starts at 962. Each line is brightest in the middle and fades to nothing at both
    // sides.
    for (double y : {bar, kHeight - bar - 2}) {
        cairo_pattern_t* line = cairo_pattern_create_linear(0, 0, kWidth, 0);
        cairo_pattern_add_color_stop_rgba(line, 0.0, kEmber.r, kEmber.g, kEmber.b, 0.0);
        cairo_pattern_add_color_stop_rgba(line, 0.5, kEmber.r, kEmber.g, kEmber.b, 0.8);
        cairo_pattern_add_color_stop_rgba(line, 1.0, kEmber.r, kEmber.g, kEmber.b, 0.0);
        cairo_set_source(cr, line);
        cairo_rectangle(cr, 0, y, kWidth, 2);
        cairo_fill(cr);
        cairo_pattern_destroy(line);
    }
}

void drawVignette(cairo_t* cr, const Texts&) { darkenEdges(cr, 0.9); }

void drawFrame(cairo_t* cr, const Texts& t) {
    const double m = 150, top = 150, bottom = kHeight - 150, arm = 70;
    cairo_set_source_rgba(cr, kGold.r, kGold.g, kGold.b, 0.85);
    cairo_set_line_width(cr, 3);
    for (int corner = 0; corner < 4; ++corner) {
        // corner % 2 picks the right side and corner / 2 the bottom, and the arms point inwards.
        // For example, corner 3 is at (1770, 930) with arms going left and up, and all four
        // corners are stroked together.
        double x = corner % 2 ? kWidth - m : m, y = corner / 2 ? bottom : top;
        double dx = corner % 2 ? -arm : arm, dy = corner / 2 ? -arm : arm;
        cairo_move_to(cr, x + dx, y);
        cairo_line_to(cr, x, y);
        cairo_line_to(cr, x, y + dy);
    }
    cairo_stroke(cr);
    for (int i = 0; i <= 40; ++i) {  // a scale along the right edge
        // 41 ticks spread over 540 px, from y 270 to 810, 13.5 px apart. Every fifth tick is 26 px
        // long and the rest 12, all ending at the frame's right line.
        double y = top + 120 + i * (bottom - top - 240) / 40.0;
        cairo_rectangle(cr, kWidth - m - (i % 5 ? 12 : 26), y, i % 5 ? 12 : 26, 2);
    }
    cairo_fill(cr);
    plainText(cr, text(t, 0), Mono, 24, m + 20, top + 44, Left, 10, kGold, 0.9);
    plainText(cr, text(t, 1), Mono, 24, kWidth - m - 20 - 0, bottom - 22, Left, 6, kGold, 0.0);
    // textWidth measures with the current font, so Mono 24 is set before measuring text 1 to
    // right-align it 20 px inside the frame.
    useFont(cr, Mono, 24);
    double w = textWidth(cr, text(t, 1), 6);
    plainText(cr, text(t, 1), Mono, 24, kWidth - m - 20 - w, bottom - 22, Left, 6, kGold, 0.9);
    plainText(cr, text(t, 2), Mono, 24, m + 20, bottom - 22, Left, 6, kEmber, 0.9);
}

void drawFlash(cairo_t* cr, const Texts&) {
    // Runs from near white at the centre to a faint orange with alpha 0.15 at 1152 px (0.6 ×
    // 1920), which is beyond the corners at about 1101 px.
    cairo_pattern_t* p = cairo_pattern_create_radial(kWidth / 2.0, kHeight / 2.0, 0, kWidth / 2.0, kHeight / 2.0,
                                                     kWidth * 0.6);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 1.0, 0.92, 0.75, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1.0, 0.6, 0.2, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 0.9, 0.3, 0.05, 0.15);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
}

void drawRing(cairo_t* cr, const Texts&) {
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, r = 430;
    // Each stroke consumes the arc, so the circle is added again for each of the six halo passes,
    // from 24 px down to 4 px wide.
    for (int i = 6; i >= 1; --i) {
        cairo_set_source_rgba(cr, kEmber.r, kEmber.g, kEmber.b, 0.06);
        cairo_set_line_width(cr, 4.0 * i);
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_stroke(cr);
    }
    cairo_set_source_rgba(cr, kGold.r, kGold.g, kGold.b, 0.95);
    cairo_set_line_width(cr, 3);
    for (int arc = 0; arc < 4; ++arc) {  // four arcs with gaps at the diagonals
        // Arc k starts on a diagonal (−45°, 45°, ...) and is trimmed by 0.12 radians at each end,
        // leaving 0.24-radian gaps centred on the diagonals. new_sub_path stops cairo from joining
        // the arcs with lines.
        double a = arc * kPi / 2 - kPi / 4;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, a + 0.12, a + kPi / 2 - 0.12);
    }
    cairo_stroke(cr);
    for (int i = 0; i < 72; ++i) {
        // 72 ticks, one every 5°, starting 14 px outside the ring; every sixth tick, one per 30°,
        // reaches 44 px out instead of 26.
        double a = i * 2 * kPi / 72, inner = r + 14, outer = r + (i % 6 ? 26 : 44);
        cairo_move_to(cr, cx + inner * std::cos(a), cy + inner * std::sin(a));
        cairo_line_to(cr, cx + outer * std::cos(a), cy + outer * std::sin(a));
    }
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

void drawWord(cairo_t* cr, const Texts& t) {
    glowText(cr, text(t, 0), Heavy, 300, kWidth / 2.0, kHeight / 2.0 + 105, Centre, 24, kCream, kEmber, kEmber, 1.6);
}

void drawThanks(cairo_t* cr, const Texts& t) {
    glowText(cr, text(t, 0), Serif, 100, kWidth / 2.0, 330, Centre, 2, kCream, kGold, kEmber, 1.0);
    plainText(cr, text(t, 1), Mono, 28, kWidth / 2.0, 390, Centre, 10, kGold, 0.9);
}

// --- backgrounds (opaque)

void drawNebula(cairo_t* cr, const Texts&) {
    verticalGradient(cr, {0.06, 0.01, 0.03}, {0.2, 0.04, 0.02});
    Random random{301};
    // The spots reach 200 px past each side and 100 px past top and bottom, so the large glows
    // also cover the edges. i % 3 gives two deep red spots for each purple one.
    for (int i = 0; i < 26; ++i)
        softSpot(cr, random.range(-200, kWidth + 200), random.range(-100, kHeight + 100), random.range(250, 650),
                 i % 3 ? kDeep : Rgb{0.6, 0.1, 0.25}, random.range(0.25, 0.5));
    softSpot(cr, kWidth * 0.5, kHeight * 0.55, 520, kEmber, 0.35);
    // The embers continue from the same generator, so their positions depend on the 26 spots drawn
    // before them.
    embers(cr, random, 420, 6, kEmber, 0.8);
    darkenEdges(cr, 0.6);
}

void drawHorizon(cairo_t* cr, const Texts&) {
    verticalGradient(cr, {0.01, 0.05, 0.1}, {0.02, 0.2, 0.25});
    // The horizon sits at 669.6 px. The glows are centred on it, and the ground drawn next hides
    // their lower halves.
    const double horizon = kHeight * 0.62;
    softSpot(cr, kWidth / 2.0, horizon, 900, {0.2, 0.8, 0.9}, 0.45);
    softSpot(cr, kWidth / 2.0, horizon, 260, {1.0, 0.75, 0.4}, 0.9);
    cairo_set_source_rgb(cr, 0.01, 0.04, 0.07);
    cairo_rectangle(cr, 0, horizon, kWidth, kHeight - horizon);
    cairo_fill(cr);
    for (int i = 0; i < 40; ++i) {
        double y = horizon + std::pow(i / 40.0, 2.0) * (kHeight - horizon);
        cairo_set_source_rgba(cr, 0.3, 0.9, 1.0, 0.5 * (1 - i / 40.0));
        cairo_rectangle(cr, 0, y, kWidth, 1.5 + i * 0.08);
        cairo_fill(cr);
    }
    Random random{302};
    // Stars appear only in the top 80 percent of the sky.
    for (int i = 0; i < 300; ++i) {
        cairo_set_source_rgba(cr, 0.8, 0.95, 1.0, random.range(0.2, 0.9));
        cairo_arc(cr, random.range(0, kWidth), random.range(0, horizon * 0.8), random.range(0.6, 1.8), 0, 2 * kPi);
        cairo_fill(cr);
    }
    darkenEdges(cr, 0.5);
}

void drawRings(cairo_t* cr, const Texts&) {
    cairo_set_source_rgb(cr, 0.05, 0.02, 0.02);
    cairo_paint(cr);
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    // The largest disc comes first (radius 1260), so each smaller disc covers the middle of the
    // last and they read as rings.
    for (int i = 30; i >= 1; --i) {
        double r = i * 42.0;
        double warmth = 1.0 - i / 30.0;
        // Only odd rings take the warm tint, and it grows towards the centre. Ring 1 has warmth
        // 0.967, so its red is 0.08 + 0.5 × 0.967 ≈ 0.56; even rings stay at 0.08, 0.03, 0.02.
        cairo_set_source_rgb(cr, 0.08 + 0.5 * warmth * (i % 2), 0.03 + 0.18 * warmth * (i % 2), 0.02);
        cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
        cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, kGold.r, kGold.g, kGold.b, 0.6);
    cairo_set_line_width(cr, 2);
    // 120 ticks, one every 3°, starting at radius 300; every tenth tick reaches 350 instead of
    // 320.
    for (int i = 0; i < 120; ++i) {
        double a = i * 2 * kPi / 120;
        cairo_move_to(cr, cx + 300 * std::cos(a), cy + 300 * std::sin(a));
        cairo_line_to(cr, cx + (i % 10 ? 320 : 350) * std::cos(a), cy + (i % 10 ? 320 : 350) * std::sin(a));
    }
    cairo_stroke(cr);
    softSpot(cr, cx, cy, 320, kEmber, 0.5);
    darkenEdges(cr, 0.8);
}

void drawGrid(cairo_t* cr, const Texts&) {
    verticalGradient(cr, {0.08, 0.01, 0.12}, {0.3, 0.03, 0.25});
    const double horizon = kHeight * 0.55, cx = kWidth / 2.0;
    // A striped sun on the horizon.
    cairo_save(cr);
    // Clipping to the sun's disc keeps the gradient paint and the full-width stripe rectangles
    // inside it; cairo_restore removes the clip again.
    cairo_arc(cr, cx, horizon - 30, 300, 0, 2 * kPi);
    cairo_clip(cr);
    cairo_pattern_t* sun = cairo_pattern_create_linear(0, horizon - 330, 0, horizon);
    cairo_pattern_add_color_stop_rgb(sun, 0, 1.0, 0.85, 0.3);
    cairo_pattern_add_color_stop_rgb(sun, 1, 1.0, 0.2, 0.45);
    cairo_set_source(cr, sun);
    cairo_paint(cr);
    cairo_pattern_destroy(sun);
    cairo_set_source_rgb(cr, 0.2, 0.02, 0.2);
    for (int i = 0; i < 8; ++i) {
        // Eight dark bands 24 px apart, starting 150 px above the horizon and widening from 4 px
        // by 1.6 px each, so the lower sun is cut more.
        double y = horizon - 150 + i * 24.0;
        cairo_rectangle(cr, 0, y, kWidth, 4 + i * 1.6);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.04, 0.0, 0.07);
    // The ground covers the lower part of the sun, which would otherwise reach 270 px below the
    // horizon.
    cairo_rectangle(cr, 0, horizon, kWidth, kHeight - horizon);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1.0, 0.3, 0.8, 0.8);
    cairo_set_line_width(cr, 2.5);
    for (int i = -30; i <= 30; ++i) {  // lines to the vanishing point
        cairo_move_to(cr, cx + i * 12.0, horizon);
        cairo_line_to(cr, cx + i * 190.0, kHeight);
    }
    for (int i = 1; i < 22; ++i) {
        double y = horizon + (kHeight - horizon) * std::pow(i / 21.0, 2.2);
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, kWidth, y);
    }
    cairo_stroke(cr);
    softSpot(cr, cx, horizon, 700, {1.0, 0.3, 0.7}, 0.35);
    darkenEdges(cr, 0.5);
}

void drawStripes(cairo_t* cr, const Texts&) {
    cairo_set_source_rgb(cr, 0.12, 0.04, 0.01);
    cairo_paint(cr);
    for (int i = -20; i < 40; ++i) {
        // Parallelograms 45 px wide, one every 90 px, each with its bottom edge 648 px (0.6 ×
        // 1080) left of its top. Tops from −1800 to 3510 keep the slanted stripes covering the
        // picture, and all are filled in one call.
        double x = i * 90.0;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + 45, 0);
        cairo_line_to(cr, x + 45 - kHeight * 0.6, kHeight);
        cairo_line_to(cr, x - kHeight * 0.6, kHeight);
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 0.85, 0.35, 0.05, 0.55);
    cairo_fill(cr);
    // A horizontal shade, darkest at the sides (alpha 0.8) and lightest in the middle.
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, kWidth, 0);
    cairo_pattern_add_color_stop_rgba(shade, 0.0, 0, 0, 0, 0.8);
    cairo_pattern_add_color_stop_rgba(shade, 0.5, 0.3, 0.05, 0, 0.1);
    cairo_pattern_add_color_stop_rgba(shade, 1.0, 0, 0, 0, 0.8);
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
    softSpot(cr, kWidth / 2.0, kHeight / 2.0, 600, kGold, 0.3);
    darkenEdges(cr, 0.6);
}

void drawHexagons(cairo_t* cr, const Texts&) {
    verticalGradient(cr, {0.01, 0.03, 0.08}, {0.02, 0.08, 0.15});
    // Pointy-topped hexagons in rows 96 px apart (1.5 × size) and columns √3 × 64 ≈ 110.9 px
    // apart, with odd rows shifted half a column. Each is drawn 4 px smaller to leave gaps.
    const double size = 64, w = std::sqrt(3.0) * size;
    Random random{306};
    // Rows and columns start at −1 and run past the edges, so partial cells fill every border.
    for (int row = -1; row < 14; ++row)
        for (int col = -1; col < 19; ++col) {
            // row % 2 is −1 for row −1, which is non-zero, so that row is shifted like the odd
            // rows and the tiling stays regular.
            double cx = col * w + (row % 2 ? w / 2 : 0), cy = row * size * 1.5;
            cairo_new_path(cr);
            for (int k = 0; k < 6; ++k) {
                double a = kPi / 6 + k * kPi / 3;
                cairo_line_to(cr, cx + (size - 4) * std::cos(a), cy + (size - 4) * std::sin(a));
            }
            cairo_close_path(cr);
            double lit = random.next();
            // Distance from the picture centre in widths: a corner cell about 1101 px out gives
            // 0.574, and so an outline alpha of 0.55 × 0.426 ≈ 0.23.
            double fromCentre = std::hypot(cx - kWidth / 2.0, cy - kHeight / 2.0) / kWidth;
            // About 12 percent of cells draw above 0.88 and get a warm fill, with alpha from 0.25
            // up to 0.75 as the draw nears 1.
            if (lit > 0.88) {
                cairo_set_source_rgba(cr, 1.0, 0.55, 0.15, 0.25 + 0.5 * (lit - 0.88) / 0.12);
                cairo_fill_preserve(cr);
            }
            cairo_set_source_rgba(cr, 0.3, 0.7, 1.0, 0.55 * (1.0 - fromCentre));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
    softSpot(cr, kWidth / 2.0, kHeight / 2.0, 650, {0.2, 0.5, 0.9}, 0.3);
    darkenEdges(cr, 0.6);
}

void drawGalaxy(cairo_t* cr, const Texts&) {
    cairo_set_source_rgb(cr, 0.02, 0.01, 0.04);
    cairo_paint(cr);
    Random random{307};
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    softSpot(cr, cx, cy, 700, {0.35, 0.15, 0.55}, 0.5);
    for (int i = 0; i < 2600; ++i) {  // two spiral arms of stars
        // t is the position along an arm. Even stars go on the arm starting at angle 0 and odd
        // stars on the arm at π, each arm winding 3.4π with ±0.35 radians of scatter.
        double t = random.next(), arm = (i % 2) * kPi;
        double a = arm + t * 3.4 * kPi + random.range(-0.35, 0.35);
        // The radius grows with t from 40 to 860 px, ±40, and y is squashed to 0.55 so the spiral
        // becomes an ellipse.
        double r = 40 + t * 820 + random.range(-40, 40);
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a) * 0.55;
        // The inner 30 percent of each arm is gold; further out, two stars in three are pale
        // violet and the third is ember.
        Rgb c = t < 0.3 ? kGold : (i % 3 ? Rgb{0.75, 0.7, 1.0} : kEmber);
        // (1.1 − t) fades stars towards the ends of the arms.
        cairo_set_source_rgba(cr, c.r, c.g, c.b, random.range(0.3, 1.0) * (1.1 - t));
        cairo_arc(cr, x, y, random.range(0.6, 2.4), 0, 2 * kPi);
        cairo_fill(cr);
    }
    softSpot(cr, cx, cy, 180, kCream, 0.8);
    for (int i = 0; i < 500; ++i) {
        cairo_set_source_rgba(cr, 1, 1, 1, random.range(0.15, 0.7));
        cairo_arc(cr, random.range(0, kWidth), random.range(0, kHeight), random.range(0.5, 1.4), 0, 2 * kPi);
        cairo_fill(cr);
    }
    darkenEdges(cr, 0.5);
}

void drawRidges(cairo_t* cr, const Texts&) {
    cairo_set_source_rgb(cr, 0.02, 0.01, 0.01);
    cairo_paint(cr);
    Random random{308};
    // The phases are drawn once, so every line uses the same phase for the same sine term.
    std::vector<double> phases(12);
    for (double& p : phases) p = random.range(0, 2 * kPi);
    for (int line = 0; line < 36; ++line) {
        // 36 ridges with bases from 220 to 920 px, drawn back to front.
        double base = 220 + line * 20.0;
        cairo_new_path(cr);
        cairo_move_to(cr, 0, kHeight);
        for (int x = 0; x <= kWidth; x += 6) {
            // A Gaussian centred mid-width with width 0.16 keeps the peaks in the middle: bump is
            // 1 at the centre and below 0.0001 at either edge.
            double u = double(x) / kWidth, bump = std::exp(-std::pow((u - 0.5) / 0.16, 2.0));
            double wave = 0;
            // Six sines of rising frequency with amplitude 1/(k+1), whose sum stays within ±2.45,
            // so at the centre the ridge rises between −67 and 227 px above its base. line × 0.37
            // × (k+1) shifts each term, so neighbouring ridges differ gradually.
            for (int k = 0; k < 6; ++k)
                wave += std::sin(u * (8 + 5 * k) + phases[std::size_t(k)] + line * 0.37 * (k + 1)) / (k + 1);
            cairo_line_to(cr, x, base - bump * (80 + 60 * wave));
        }
        cairo_line_to(cr, kWidth, kHeight);
        cairo_close_path(cr);
        // Each ridge is filled with the background colour before its outline is stroked, so it
        // hides the ridges drawn before it.
        cairo_set_source_rgb(cr, 0.02, 0.01, 0.01);
        cairo_fill_preserve(cr);
        // Warmth runs from 0 for the first line to 1 for the last, moving the outline from red
        // towards orange.
        double warmth = line / 35.0;
        cairo_set_source_rgba(cr, 1.0, 0.35 + 0.4 * warmth, 0.1 + 0.2 * warmth, 0.9);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
    }
    darkenEdges(cr, 0.5);
}

void drawRays(cairo_t* cr, const Texts&) {
    cairo_set_source_rgb(cr, 0.35, 0.06, 0.02);
    cairo_paint(cr);
    const double cx = kWidth / 2.0, cy = kHeight * 0.6;
    // Every other 10° sector, 18 wedges in all, reaching 3000 px out. That is well past the
    // farthest corner, about 1158 px from the centre at (960, 648).
    for (int i = 0; i < 36; i += 2) {
        double a = i * 2 * kPi / 36, b = (i + 1) * 2 * kPi / 36;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 3000 * std::cos(a), cy + 3000 * std::sin(a));
        cairo_line_to(cr, cx + 3000 * std::cos(b), cy + 3000 * std::sin(b));
        cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 0.9, 0.4, 0.06, 0.7);
    cairo_fill(cr);
    softSpot(cr, cx, cy, 800, kGold, 0.7);
    softSpot(cr, cx, cy, 200, kCream, 0.9);
    darkenEdges(cr, 0.85);
}

void drawBokeh(cairo_t* cr, const Texts&) {
    verticalGradient(cr, {0.07, 0.02, 0.08}, {0.14, 0.05, 0.03});
    Random random{310};
    // Each circle takes four generator values (x, y, radius, alpha), and its colour cycles violet,
    // ember, gold by index.
    for (int i = 0; i < 70; ++i) {
        double x = random.range(0, kWidth), y = random.range(0, kHeight), r = random.range(30, 140);
        Rgb c = i % 3 == 0 ? Rgb{0.6, 0.3, 0.8} : (i % 3 == 1 ? kEmber : kGold);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, random.range(0.05, 0.22));
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.25);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    darkenEdges(cr, 0.7);
}

// Maps each kind name in the list to its painter. readList checks kinds against this map and main
// looks the painter up with at, so every accepted entry has one.
const std::map<std::string, std::function<void(cairo_t*, const Texts&)>>& painters() {
    static const std::map<std::string, std::function<void(cairo_t*, const Texts&)>> kPainters = {
        {"loading", drawLoading}, {"molten", drawMolten},     {"maker", drawMaker},       {"event", drawEvent},
        {"title", drawTitle},     {"subtitle", drawSubtitle}, {"credit", drawCredit},     {"heading", drawHeading},
        {"names", drawNames},     {"line", drawLine},         {"letterbox", drawLetterbox}, {"vignette", drawVignette},
        {"frame", drawFrame},     {"flash", drawFlash},       {"ring", drawRing},         {"word", drawWord},
        {"thanks", drawThanks},   {"nebula", drawNebula},     {"horizon", drawHorizon},   {"rings", drawRings},
        {"grid", drawGrid},       {"stripes", drawStripes},   {"hexagons", drawHexagons}, {"galaxy", drawGalaxy},
        {"ridges", drawRidges},   {"rays", drawRays},         {"bokeh", drawBokeh}};
    return kPainters;
}

// ------------------------------------------------------------------ the list

struct Entry {
    // file is the output name, which also decides the folder and the format; kind is a key of
    // painters(); texts are the words after the kind, in order.
    std::string file, kind;
    Texts texts;
};

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Words separated by blanks; "quoted text" is one word, with \uXXXX escapes.
bool splitLine(const std::string& line, std::vector<std::string>& words) {
    std::size_t i = 0;
    while (i < line.size()) {
        // Blanks only separate words. A # that starts a word ends the line, while a # inside a
        // word or inside quotes is kept.
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            std::string word;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // An escape needs the backslash, the u and four hex digits all on the line. It
                // adds one code point and leaves i on the last digit, and the loop's ++i then
                // moves past it.
                if (line[i] == '\\' && i + 5 < line.size() && line[i + 1] == 'u') {
                    appendUtf8(word, unsigned(std::stoul(line.substr(i + 2, 4), nullptr, 16)));
                    i += 5;
                } else {
                    word += line[i];
                }
            }
            // Reaching the end of the line without a closing quote makes the line unterminated.
            if (i == line.size()) return false;
            ++i;
            words.push_back(word);
        } else {
            // An unquoted word runs to the next blank or to the end of the line; any quotes inside
            // it are kept as they are.
            std::size_t end = line.find_first_of(" \t", i);
            words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return true;
}

bool readList(const char* path, std::vector<Entry>& entries) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_artwork: cannot open %s\n", path);
        return false;
    }
    std::string line;
    // number counts every line, blank or not, so the error messages name the right line.
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> words;
        if (!splitLine(line, words)) {
            std::fprintf(stderr, "%s:%d: unterminated text\n", path, number);
            return false;
        }
        if (words.empty()) continue;
        if (words.size() < 2 || !painters().count(words[1])) {
            std::fprintf(stderr, "%s:%d: expected <file> <kind> [\"text\" ...]\n", path, number);
            return false;
        }
        // Everything after the kind becomes the picture's texts, in order.
        entries.push_back({words[0], words[1], Texts(words.begin() + 2, words.end())});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_artwork ARTWORK.txt FONT_DIR DATA_DIR\n");
        return 2;
    }
    std::vector<Entry> entries;
    // The list is read and checked before the fonts are opened, so a bad list fails without
    // touching the font directory.
    if (!readList(argv[1], entries)) return 1;
    if (!gFonts.open(argv[2])) return 1;
    const std::string data = argv[3];
    // Also creates DATA_DIR if needed, so both output folders exist before any file is written.
    std::filesystem::create_directories(data + "/Textures");

    bool ok = true;
    for (const Entry& entry : entries) {
        // Only names longer than ".jpg" that end in exactly ".jpg" count as JPEG. "Loading.jpg"
        // goes to DATA_DIR as a JPEG, while "a.JPG" or "x.png" goes to Textures as a PNG.
        const bool jpeg = entry.file.size() > 4 && entry.file.substr(entry.file.size() - 4) == ".jpg";
        // A fresh, fully transparent surface for each entry, so overlays keep their transparency
        // and nothing carries over between pictures.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        painters().at(entry.kind)(cr, entry.texts);
        cairo_destroy(cr);
        // Flushing makes sure all drawing has landed in the surface memory before that memory is
        // read directly.
        cairo_surface_flush(surface);
        Image image = imageFromCairo(cairo_image_surface_get_data(surface), kWidth, kHeight,
                                     cairo_image_surface_get_stride(surface));
        cairo_surface_destroy(surface);
        const std::string path = (jpeg ? data + "/" : data + "/Textures/") + entry.file;
        // The write comes before && ok, so every entry is still written after an earlier failure,
        // and the exit status still reports the failure.
        ok = (jpeg ? writeJpeg(path, image, 92) : writePng(path, image)) && ok;
    }
    // Closed only after every surface and context is gone, since close frees the fonts those
    // contexts used.
    gFonts.close();
    return ok ? 0 : 1;
}
