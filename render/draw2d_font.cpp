// The loading screen's outline font: every character of the Windows-1252 set
// in bold Arial (or the font the system offers in its place) as a solid 3D
// glyph, one display list per character code.

#include <cstring>

#include <GL/glew.h>

#include "platform/outline_font.h"
#include "render/draw2d.h"

namespace {

constexpr int kListCount = 256;   // one list per byte value
constexpr int kGlyphCount = 255;  // codes 0 .. 254; the list of 255 stays empty
constexpr float kDeviation = 0.1f;  // ems a flattened curve may stray from the outline
constexpr float kExtrusion = 0.2f;  // ems from the front face (z = 0) back to z = -kExtrusion

}  // namespace

void Draw2D::buildFont() {
    fontListBase = glGenLists(kListCount);
    // No font at all leaves every list empty: the text is simply not drawn.
    buildOutlineFontLists(fontListBase, kGlyphCount, kDeviation, kExtrusion);
}
void Draw2D::printText(const char* text) const {
    if (!text) return;
    glPushAttrib(GL_LIST_BIT);
    glListBase(fontListBase);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}
