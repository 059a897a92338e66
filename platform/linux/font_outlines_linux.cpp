#include "platform/linux/font_outlines.h"

#include <cmath>
#include <string>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "platform/linux/font_match.h"

namespace {

// Unicode of the Windows-1252 codes 0x80 .. 0x9F; 0 where the code page leaves a
// code unassigned (it keeps its own value and finds no glyph). Every other code
// is the Unicode character of the same number.
constexpr unsigned kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

unsigned unicodeOf(int code) {
    if (code >= 0x80 && code <= 0x9F && kWindows1252High[code - 0x80] != 0) return kWindows1252High[code - 0x80];
    return unsigned(code);
}

struct Point {
    double x, y;
};

// Distance of `p` from the line through a and b (from a itself when a == b).
double distanceFromLine(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0.0) return std::hypot(p.x - a.x, p.y - a.y);
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Collects one glyph's contours in ems while FreeType walks its outline.
struct OutlineWalk {
    GlyphOutline* glyph;
    double scale;      // ems per font unit
    double deviation;  // in font units
    Point current{0, 0};

    static constexpr int kMaxDepth = 16;

    void add(Point p) {
        glyph->contours.back().push_back(OutlinePoint{float(p.x * scale), float(p.y * scale)});
        current = p;
    }

    // A quadratic curve strays from its chord by at most half its control
    // point's distance from the chord; split until that is within the deviation.
    void quadratic(Point p0, Point p1, Point p2, int depth) {
        if (depth >= kMaxDepth || distanceFromLine(p1, p0, p2) / 2 <= deviation) {
            add(p2);
            return;
        }
        const Point a = mid(p0, p1), b = mid(p1, p2), m = mid(a, b);
        quadratic(p0, a, m, depth + 1);
        quadratic(m, b, p2, depth + 1);
    }

    // A cubic curve strays from its chord by at most 3/4 of its farther control
    // point's distance from the chord.
    void cubic(Point p0, Point p1, Point p2, Point p3, int depth) {
        const double spread = std::fmax(distanceFromLine(p1, p0, p3), distanceFromLine(p2, p0, p3));
        if (depth >= kMaxDepth || spread * 0.75 <= deviation) {
            add(p3);
            return;
        }
        const Point a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
        const Point ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
        cubic(p0, a, ab, m, depth + 1);
        cubic(m, bc, c, p3, depth + 1);
    }

    static Point point(const FT_Vector* v) { return {double(v->x), double(v->y)}; }
    static OutlineWalk& of(void* user) { return *static_cast<OutlineWalk*>(user); }

    static int moveTo(const FT_Vector* to, void* user) {
        OutlineWalk& walk = of(user);
        walk.glyph->contours.emplace_back();
        walk.add(point(to));
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        of(user).add(point(to));
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        OutlineWalk& walk = of(user);
        walk.quadratic(walk.current, point(control), point(to), 0);
        return 0;
    }
    static int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
        OutlineWalk& walk = of(user);
        walk.cubic(walk.current, point(control1), point(control2), point(to), 0);
        return 0;
    }
};

// FreeType closes each contour with a segment back to its first point; drop
// that repeated point, and contours too small to enclose anything.
void tidyContours(GlyphOutline& glyph) {
    std::vector<std::vector<OutlinePoint>> kept;
    for (std::vector<OutlinePoint>& contour : glyph.contours) {
        if (contour.size() > 1 && contour.back().x == contour.front().x && contour.back().y == contour.front().y)
            contour.pop_back();
        if (contour.size() >= 3) kept.push_back(std::move(contour));
    }
    glyph.contours = std::move(kept);
}

std::vector<GlyphOutline> readGlyphs(FT_Face face, float deviation, int count) {
    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineWalk::moveTo;
    funcs.line_to = &OutlineWalk::lineTo;
    funcs.conic_to = &OutlineWalk::conicTo;
    funcs.cubic_to = &OutlineWalk::cubicTo;

    std::vector<GlyphOutline> glyphs(count > 0 ? std::size_t(count) : 0);
    for (int code = 0; code < count; ++code) {
        GlyphOutline& glyph = glyphs[std::size_t(code)];
        const FT_UInt index = FT_Get_Char_Index(face, unicodeOf(code));
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
        glyph.advance = float(face->glyph->advance.x / unitsPerEm);
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        OutlineWalk walk{&glyph, 1.0 / unitsPerEm, double(deviation) * unitsPerEm};
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0) glyph.contours.clear();
        tidyContours(glyph);
    }
    return glyphs;
}

}  // namespace

std::vector<GlyphOutline> readFontOutlines(const char* pattern, float deviation, int count) {
    std::string file;
    int faceIndex = 0;
    if (!pattern || !findFontFile(pattern, file, faceIndex)) return {};

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return {};
    std::vector<GlyphOutline> glyphs;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) == 0) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        glyphs = readGlyphs(face, deviation, count);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyphs;
}
