// Draws the setup dialog's banner (500 x 200, 24 bits per pixel) and the
// program icon (128 x 128) as PNG files. Everything is computed here, so the
// pictures come out the same on every build.
//
// Usage: make_pictures BANNER.png ICON.png

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

void putLittleEndian(std::vector<unsigned char>& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

bool writeBytes(const char* path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) std::fprintf(stderr, "make_pictures: cannot write %s\n", path);
    return written;
}

// A 24-bit Windows bitmap of an RGB24 surface (the dialog's banner resource):
// rows bottom-up, blue first, each padded to four bytes.
bool writeBmp(const char* path, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int rowBytes = (width * 3 + 3) & ~3;
    const unsigned pixelBytes = unsigned(rowBytes) * unsigned(height);
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    putLittleEndian(out, 14 + 40 + pixelBytes, 4);  // file size
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 14 + 40, 4);  // offset of the pixels
    putLittleEndian(out, 40, 4);       // BITMAPINFOHEADER
    putLittleEndian(out, unsigned(width), 4);
    putLittleEndian(out, unsigned(height), 4);
    putLittleEndian(out, 1, 2);   // planes
    putLittleEndian(out, 24, 2);  // bits per pixel
    putLittleEndian(out, 0, 4);   // no compression
    putLittleEndian(out, pixelBytes, 4);
    for (int i = 0; i < 4; ++i) putLittleEndian(out, 0, 4);  // resolution, palette
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* row = data + std::ptrdiff_t(y) * stride;
        // Cairo keeps a pixel as a native 32-bit 0x00RRGGBB: blue, green, red in memory here.
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            out.push_back(static_cast<unsigned char>(pixel));
            out.push_back(static_cast<unsigned char>(pixel >> 8));
            out.push_back(static_cast<unsigned char>(pixel >> 16));
        }
        for (int pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return writeBytes(path, out);
}

// A Windows icon holding one PNG picture (the program's icon resource).
bool writeIco(const char* path, const char* pngPath, int size) {
    std::vector<unsigned char> png;
    if (std::FILE* file = std::fopen(pngPath, "rb")) {
        unsigned char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) png.insert(png.end(), chunk, chunk + got);
        std::fclose(file);
    }
    if (png.empty()) return false;
    std::vector<unsigned char> out;
    putLittleEndian(out, 0, 2);  // reserved
    putLittleEndian(out, 1, 2);  // an icon
    putLittleEndian(out, 1, 2);  // one picture
    out.push_back(static_cast<unsigned char>(size));
    out.push_back(static_cast<unsigned char>(size));
    out.push_back(0);  // no palette
    out.push_back(0);
    putLittleEndian(out, 1, 2);   // planes
    putLittleEndian(out, 32, 2);  // bits per pixel
    putLittleEndian(out, unsigned(png.size()), 4);
    putLittleEndian(out, 6 + 16, 4);  // offset of the picture
    out.insert(out.end(), png.begin(), png.end());
    return writeBytes(path, out);
}

// Draws a picture and writes it as PNG, and as a Windows bitmap too when
// `bmpPath` is given.
bool writePicture(const char* path, cairo_format_t format, int width, int height, void (*draw)(cairo_t*, int, int),
                  const char* bmpPath = nullptr) {
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr, width, height);
    cairo_destroy(cr);
    bool written = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    if (!written) std::fprintf(stderr, "make_pictures: cannot write %s\n", path);
    if (bmpPath) written = writeBmp(bmpPath, surface) && written;
    cairo_surface_destroy(surface);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: make_pictures BANNER.png ICON.png [BANNER.bmp ICON.ico]\n");
        return 2;
    }
    // The Windows program's resources: the banner as a bitmap, the icon as an icon.
    const bool forWindows = argc == 5;
    // RGB24 has no alpha: the banner is written as a 24-bit picture.
    bool ok = writePicture(argv[1], CAIRO_FORMAT_RGB24, 500, 200, drawBanner, forWindows ? argv[3] : nullptr);
    ok = writePicture(argv[2], CAIRO_FORMAT_ARGB32, 128, 128, [](cairo_t* cr, int size, int) { drawIcon(cr, size); }) && ok;
    if (forWindows) ok = ok && writeIco(argv[4], argv[2], 128);
    return ok ? 0 : 1;
}
