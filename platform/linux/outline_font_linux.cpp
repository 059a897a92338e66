// The outline font on Linux, in place of GDI's wglUseFontOutlinesA: the
// glyph outlines come from FreeType (font_outlines_linux.cpp), GLU's
// tessellator fills them, and each glyph becomes a solid of front face, back
// face and side walls in a display list of its own.

#include <array>
#include <deque>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/linux/font_outlines.h"
#include "platform/outline_font.h"

namespace {

using Vertex = std::array<GLdouble, 3>;

// What the GLU tessellator hands back: triangles only (an edge-flag callback is
// installed, so it never emits fans or strips).
struct Tessellation {
    std::vector<const GLdouble*> triangleCorners;  // three per triangle
    std::deque<Vertex> madeVertices;  // where contours cross; a deque keeps them in place
    bool failed = false;
};

void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY onVertex(void* vertex, void* data) {
    static_cast<Tessellation*>(data)->triangleCorners.push_back(static_cast<const GLdouble*>(vertex));
}
void GLAPIENTRY onEnd(void*) {}
void GLAPIENTRY onCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    Tessellation& t = *static_cast<Tessellation*>(data);
    t.madeVertices.push_back(Vertex{coords[0], coords[1], coords[2]});
    *out = t.madeVertices.back().data();
}
void GLAPIENTRY onError(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }

template <class F>
_GLUfuncptr callback(F* f) {
    return reinterpret_cast<_GLUfuncptr>(f);
}

// Fills the glyph's outline (non-zero winding, as TrueType glyphs are filled)
// with triangles, each wound counter-clockwise seen from +z.
std::vector<std::array<Vertex, 3>> fillTriangles(const GlyphOutline& glyph) {
    std::vector<Vertex> corners;
    for (const auto& contour : glyph.contours)
        for (const OutlinePoint& p : contour) corners.push_back(Vertex{p.x, p.y, 0.0});

    Tessellation t;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return {};
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, callback(&onBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, callback(&onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, callback(&onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, callback(&onEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, callback(&onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, callback(&onError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(tess, &t);
    std::size_t next = 0;
    for (const auto& contour : glyph.contours) {
        gluTessBeginContour(tess);
        for (std::size_t i = 0; i < contour.size(); ++i, ++next) gluTessVertex(tess, corners[next].data(), corners[next].data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    std::vector<std::array<Vertex, 3>> triangles;
    if (t.failed) return triangles;
    for (std::size_t i = 0; i + 2 < t.triangleCorners.size(); i += 3) {
        std::array<Vertex, 3> tri;
        for (int k = 0; k < 3; ++k) {
            const GLdouble* c = t.triangleCorners[i + std::size_t(k)];
            tri[std::size_t(k)] = Vertex{c[0], c[1], c[2]};
        }
        const double area = (tri[1][0] - tri[0][0]) * (tri[2][1] - tri[0][1]) -
                            (tri[2][0] - tri[0][0]) * (tri[1][1] - tri[0][1]);
        if (area < 0.0) std::swap(tri[1], tri[2]);
        triangles.push_back(tri);
    }
    return triangles;
}

// Twice the signed area of all contours together: negative when the outer
// contours run clockwise (TrueType's convention), positive for the reverse.
double orientation(const GlyphOutline& glyph) {
    double sum = 0.0;
    for (const auto& contour : glyph.contours)
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const OutlinePoint& a = contour[i];
            const OutlinePoint& b = contour[(i + 1) % contour.size()];
            sum += double(a.x) * b.y - double(b.x) * a.y;
        }
    return sum;
}

// The solid glyph: front face at z = 0 facing +z, back face at z = -extrusion
// facing -z, and a wall along every outline edge facing away from the glyph.
void emitGlyph(const GlyphOutline& glyph, float extrusion) {
    const std::vector<std::array<Vertex, 3>> triangles = fillTriangles(glyph);
    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (const auto& tri : triangles)
        for (const Vertex& v : tri) glVertex3d(v[0], v[1], 0.0);
    glNormal3f(0.0f, 0.0f, -1.0f);
    for (const auto& tri : triangles)
        for (int k = 2; k >= 0; --k) glVertex3d(tri[std::size_t(k)][0], tri[std::size_t(k)][1], -extrusion);
    glEnd();

    // With clockwise outer contours the glyph lies to the right of each edge,
    // so the outward side is the left one.
    const bool clockwise = orientation(glyph) < 0.0;
    glBegin(GL_QUADS);
    for (const auto& contour : glyph.contours)
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const OutlinePoint& p = contour[i];
            const OutlinePoint& q = contour[(i + 1) % contour.size()];
            float nx = -(q.y - p.y), ny = q.x - p.x;  // left of p -> q
            if (!clockwise) nx = -nx, ny = -ny;
            glNormal3f(nx, ny, 0.0f);
            if (clockwise) {
                glVertex3f(p.x, p.y, 0.0f);
                glVertex3f(q.x, q.y, 0.0f);
                glVertex3f(q.x, q.y, -extrusion);
                glVertex3f(p.x, p.y, -extrusion);
            } else {
                glVertex3f(p.x, p.y, 0.0f);
                glVertex3f(p.x, p.y, -extrusion);
                glVertex3f(q.x, q.y, -extrusion);
                glVertex3f(q.x, q.y, 0.0f);
            }
        }
    glEnd();
}

}  // namespace

bool buildOutlineFontLists(unsigned int listBase, int count, float deviation, float extrusion) {
    const std::vector<GlyphOutline> glyphs = readFontOutlines("Arial:bold", deviation, count);
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        glNewList(listBase + GLuint(code), GL_COMPILE);
        emitGlyph(glyphs[code], extrusion);
        // Consecutive lists lay out a line: each ends at the next glyph's origin.
        glTranslatef(glyphs[code].advance, 0.0f, 0.0f);
        glEndList();
    }
    return !glyphs.empty();
}
