// Draws the setup dialog's banner (500 x 200, 24 bits per pixel) and the
// program icon (128 x 128) as PNG files. Everything is computed here, so the
// pictures come out the same on every build.
//
// Usage: make_pictures BANNER.png ICON.png

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator for the ember positions.
struct Sequence {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

void glow(cairo_t* cr, double x, double y, double radius, double r, double g, double b, double alpha) {
    cairo_pattern_t* spot = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(spot, 0.0, r, g, b, alpha);
    cairo_pattern_add_color_stop_rgba(spot, 1.0, r, g, b, 0.0);
    cairo_set_source(cr, spot);
    cairo_arc(cr, x, y, radius, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(spot);
}

// A candle flame: a teardrop from (x, base) up to (x, base - height).
void flame(cairo_t* cr, double x, double base, double height, double width) {
    cairo_pattern_t* fire = cairo_pattern_create_linear(x, base, x, base - height);
    cairo_pattern_add_color_stop_rgb(fire, 0.0, 1.0, 0.95, 0.7);
    cairo_pattern_add_color_stop_rgb(fire, 0.45, 1.0, 0.62, 0.12);
    cairo_pattern_add_color_stop_rgb(fire, 1.0, 0.85, 0.18, 0.02);
    cairo_move_to(cr, x, base - height);
    cairo_curve_to(cr, x + width * 0.35, base - height * 0.55, x + width * 0.55, base - height * 0.2, x, base);
    cairo_curve_to(cr, x - width * 0.55, base - height * 0.2, x - width * 0.35, base - height * 0.55, x, base - height);
    cairo_close_path(cr);
    cairo_set_source(cr, fire);
    cairo_fill(cr);
    cairo_pattern_destroy(fire);
}

void drawBanner(cairo_t* cr, int width, int height) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.03, 0.02, 0.05);
    cairo_pattern_add_color_stop_rgb(sky, 0.65, 0.10, 0.03, 0.04);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.38, 0.08, 0.02);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // Embers drifting up from the bottom edge: more and brighter near it.
    Sequence random{0x9e3779b9u};
    for (int i = 0; i < 140; ++i) {
        double x = random.next() * width;
        double rise = random.next();
        double y = height - rise * rise * height;
        double size = 1.0 + 3.0 * random.next() * (1.0 - rise);
        double heat = 0.4 + 0.6 * random.next();
        glow(cr, x, y, size * 3.0, 1.0, 0.35 + 0.4 * heat, 0.05, 0.35 + 0.5 * (1.0 - rise));
    }

    // The wick's flame with its halo, left of the name.
    glow(cr, 70, 112, 70, 1.0, 0.45, 0.08, 0.45);
    flame(cr, 70, 140, 76, 34);
    cairo_set_source_rgb(cr, 0.12, 0.07, 0.05);
    cairo_rectangle(cr, 68, 138, 4, 18);
    cairo_fill(cr);

    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 54);
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, 70, 0, 125);
    cairo_pattern_add_color_stop_rgb(metal, 0.0, 1.0, 0.86, 0.55);
    cairo_pattern_add_color_stop_rgb(metal, 1.0, 0.95, 0.38, 0.08);
    cairo_move_to(cr, 130, 120);
    cairo_text_path(cr, "EMBERWICK");
    cairo_set_source(cr, metal);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);

    cairo_set_font_size(cr, 20);
    cairo_set_source_rgb(cr, 0.85, 0.78, 0.72);
    cairo_move_to(cr, 134, 150);
    cairo_show_text(cr, "d e m o s y s t e m");
}

void drawIcon(cairo_t* cr, int size) {
    double s = size;
    double radius = s * 0.18;
    cairo_new_sub_path(cr);
    cairo_arc(cr, s - radius, radius, radius, -kPi / 2, 0);
    cairo_arc(cr, s - radius, s - radius, radius, 0, kPi / 2);
    cairo_arc(cr, radius, s - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, radius, radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
    cairo_pattern_t* back = cairo_pattern_create_linear(0, 0, 0, s);
    cairo_pattern_add_color_stop_rgb(back, 0.0, 0.08, 0.04, 0.08);
    cairo_pattern_add_color_stop_rgb(back, 1.0, 0.32, 0.07, 0.03);
    cairo_set_source(cr, back);
    cairo_fill(cr);
    cairo_pattern_destroy(back);

    glow(cr, s / 2, s * 0.55, s * 0.42, 1.0, 0.45, 0.08, 0.5);
    flame(cr, s / 2, s * 0.78, s * 0.62, s * 0.42);
    cairo_set_source_rgb(cr, 0.1, 0.06, 0.04);
    cairo_rectangle(cr, s / 2 - s * 0.025, s * 0.76, s * 0.05, s * 0.14);
    cairo_fill(cr);
}

bool writePicture(const char* path, cairo_format_t format, int width, int height, void (*draw)(cairo_t*, int, int)) {
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, width, height);
    cairo_destroy(cr);
    bool written = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) std::fprintf(stderr, "make_pictures: cannot write %s\n", path);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures BANNER.png ICON.png\n");
        return 2;
    }
    // RGB24 has no alpha: the banner is written as a 24-bit picture.
    bool ok = writePicture(argv[1], CAIRO_FORMAT_RGB24, 500, 200, drawBanner);
    ok = writePicture(argv[2], CAIRO_FORMAT_ARGB32, 128, 128, [](cairo_t* cr, int size, int) { drawIcon(cr, size); }) && ok;
    return ok ? 0 : 1;
}
