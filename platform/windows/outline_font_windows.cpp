// The outline font on Windows: GDI's bold Arial selected into the GL
// context's device context, and wglUseFontOutlinesA building one display list
// of polygons per glyph.
#include "platform/outline_font.h"

#include <windows.h>

#include <GL/gl.h>

bool buildOutlineFontLists(unsigned int listBase, int count, float deviation, float extrusion) {
    HDC context = wglGetCurrentDC();
    if (!context || count <= 0) return false;
    // 12 units high (the em is what the lists measure in, whatever this
    // height), bold, ANSI characters, TrueType outlines.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Arial");
    if (!font) return false;
    // Stays selected for the context's life; the font is never deleted.
    SelectObject(context, font);
    // Filled by the call; not used further.
    static GLYPHMETRICSFLOAT metrics[256];
    const int glyphs = count < 256 ? count : 256;
    return wglUseFontOutlinesA(context, 0, DWORD(glyphs), listBase, deviation, extrusion, WGL_FONT_POLYGONS, metrics) !=
           FALSE;
}
