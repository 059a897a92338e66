#include "studio/hud.h"

#include <algorithm>
#include <cmath>

#include "platform/font_bitmaps.h"
#include "studio/hud_text.h"
#include "studio/overlay_gl_state.h"

namespace {

// The font: a bold monospace face, rendered once at one size and drawn 1:1.
constexpr const char* kFontPattern = "Liberation Mono:bold";
constexpr int kFontPixels = 14;

// The atlas is kAtlasWidth texels wide; its first 2 x 2 texels are opaque and
// give the flat rectangles (panels, bar) their colour, so everything is drawn
// as textured quads in one pass.
constexpr int kAtlasWidth = 256;
constexpr int kSolidTexels = 2;

// Layout in window pixels, the same at every window size.
constexpr int kMargin = 8;      // from the window's edges
constexpr int kPadding = 5;     // inside a text panel
constexpr int kPanelGap = 6;    // between the text block and the report
constexpr int kBarHeight = 12;  // the timeline bar
constexpr int kBarGrab = 4;     // rows above and below the bar that still hit it
constexpr int kTickRise = 3;    // segment ticks and loop marks stand out above the bar
constexpr int kHeadRise = 4;    // the play head stands out above and below

struct Colour {
    unsigned char r, g, b, a;
};
constexpr Colour kPanel{0, 0, 0, 165};
constexpr Colour kText{238, 238, 238, 255};
constexpr Colour kFlag{255, 192, 64, 255};
constexpr Colour kDim{170, 170, 170, 255};
constexpr Colour kReloaded{120, 232, 120, 255};
constexpr Colour kFailed{255, 112, 100, 255};
constexpr Colour kTrack{72, 72, 72, 210};
constexpr Colour kPlayed{78, 128, 200, 225};
constexpr Colour kLoopRange{255, 192, 64, 100};
constexpr Colour kLoopMark{255, 192, 64, 255};
constexpr Colour kTick{225, 225, 225, 255};
constexpr Colour kHead{255, 255, 255, 255};

// The bar's pixels: columns left .. right - 1, rows top .. bottom - 1 (window
// rows counted from the top). Column `left` shows time 0, column right - 1
// the end of the timeline.
struct BarPlace {
    int left, right, top, bottom;
    bool usable() const { return right - left >= 2 && top >= 0; }
};

BarPlace barPlace(int width, int height) {
    const int bottom = height - kMargin;
    return BarPlace{kMargin, width - kMargin, bottom - kBarHeight, bottom};
}

// The column that shows `seconds` on the bar.
int columnOf(const BarPlace& bar, double seconds, double endSeconds) {
    double share = seconds / endSeconds;
    if (!(share > 0.0)) share = 0.0;  // before the start, or not a number
    if (share > 1.0) share = 1.0;
    return bar.left + int(std::lround(share * (bar.right - 1 - bar.left)));
}

// Decodes UTF-8 into what the atlas can draw: printable ASCII stays, tabs and
// other control characters become spaces, anything else one '?' per character
// (and per broken byte).
std::u32string drawable(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c < 32 || c == 127 ? U' ' : char32_t(c));
            ++i;
            continue;
        }
        // Length of a multi-byte sequence from its lead byte; a stray
        // continuation byte or a bad lead byte counts as one character.
        std::size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::size_t taken = 1;
        while (taken < length && i + taken < text.size() && (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80)
            ++taken;
        out.push_back(U'?');
        i += taken;
    }
    return out;
}

// Quads of the HUD in window pixels, drawn between glBegin(GL_QUADS) and
// glEnd(): flat rectangles sample the atlas's solid corner, glyphs their cell.
class QuadPainter {
public:
    QuadPainter(int atlasWidth, int atlasHeight)
        : sScale(1.0f / float(atlasWidth)), tScale(1.0f / float(atlasHeight)) {}

    void rect(int x0, int y0, int x1, int y1, Colour c) const {
        if (x1 <= x0 || y1 <= y0) return;
        glColor4ub(c.r, c.g, c.b, c.a);
        const float s = 0.5f * sScale, t = 0.5f * tScale;  // the middle of the first solid texel
        glTexCoord2f(s, t);
        glVertex2i(x0, y0);
        glTexCoord2f(s, t);
        glVertex2i(x0, y1);
        glTexCoord2f(s, t);
        glVertex2i(x1, y1);
        glTexCoord2f(s, t);
        glVertex2i(x1, y0);
    }

    // A glyph cell of the atlas, its top-left corner at (x, y), texels 1:1.
    void cell(const Hud::Glyph& g, int x, int y, Colour c) const {
        if (g.width <= 0 || g.height <= 0) return;
        glColor4ub(c.r, c.g, c.b, c.a);
        const float s0 = float(g.x) * sScale, s1 = float(g.x + g.width) * sScale;
        const float t0 = float(g.y) * tScale, t1 = float(g.y + g.height) * tScale;
        glTexCoord2f(s0, t0);
        glVertex2i(x, y);
        glTexCoord2f(s0, t1);
        glVertex2i(x, y + g.height);
        glTexCoord2f(s1, t1);
        glVertex2i(x + g.width, y + g.height);
        glTexCoord2f(s1, t0);
        glVertex2i(x + g.width, y);
    }

private:
    float sScale, tScale;
};

// One line of a text panel and its colour.
struct Line {
    std::u32string text;
    Colour colour;
};

}  // namespace

bool Hud::init(std::string& error) {
    release();
    FontBitmaps font;
    if (!font.open(kFontPattern, kFontPixels, error)) return false;
    fontAscender = font.ascender();
    fontLineHeight = font.lineHeight();

    // Shelf packing: glyphs left to right in rows, a blank texel between
    // neighbours so that no cell picks up its neighbour's edge.
    GlyphBitmap bitmaps[kLastCode - kFirstCode + 1];
    int x = kSolidTexels + 1, y = 0, shelf = kSolidTexels;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        GlyphBitmap& bitmap = bitmaps[code - kFirstCode];
        Glyph& g = glyphs[code - kFirstCode];
        g = Glyph();
        if (!font.glyph(char32_t(code), bitmap)) continue;
        g.advance = bitmap.advance;
        if (bitmap.width > kAtlasWidth) bitmap = GlyphBitmap();  // cannot happen at the sizes used
        if (x + bitmap.width > kAtlasWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        g.x = x;
        g.y = y;
        g.width = bitmap.width;
        g.height = bitmap.height;
        g.left = bitmap.left;
        g.top = bitmap.top;
        x += bitmap.width + 1;
        shelf = std::max(shelf, bitmap.height);
    }
    atlasWidth = kAtlasWidth;
    atlasHeight = 1;
    while (atlasHeight < y + shelf) atlasHeight *= 2;

    std::vector<unsigned char> texels(std::size_t(atlasWidth) * std::size_t(atlasHeight), 0);
    for (int ty = 0; ty < kSolidTexels; ++ty)
        for (int tx = 0; tx < kSolidTexels; ++tx) texels[std::size_t(ty * atlasWidth + tx)] = 255;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const GlyphBitmap& bitmap = bitmaps[code - kFirstCode];
        const Glyph& g = glyphs[code - kFirstCode];
        for (int row = 0; row < g.height; ++row)
            std::copy_n(bitmap.coverage.data() + std::size_t(row) * std::size_t(g.width), std::size_t(g.width),
                        texels.data() + std::size_t(g.y + row) * std::size_t(atlasWidth) + std::size_t(g.x));
    }

    // Upload with tightly packed rows from client memory, then put back the
    // caller's pixel store, pixel transfer, unit and binding.
    GLint activeUnit = GL_TEXTURE0, boundTexture = 0, unpackBuffer = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    const bool pixelBuffers = GLEW_VERSION_2_1 || GLEW_ARB_pixel_buffer_object;
    if (pixelBuffers) {
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        if (unpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    glPixelTransferf(GL_ALPHA_BIAS, 0.0f);

    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, atlasWidth, atlasHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());

    glPopAttrib();
    glPopClientAttrib();
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    if (unpackBuffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
    glActiveTexture(GLenum(activeUnit));

    if (atlas == 0) {
        error = "no texture for the HUD's glyphs";
        return false;
    }
    return true;
}

void Hud::release() {
    if (atlas) glDeleteTextures(1, &atlas);
    atlas = 0;
}

const Hud::Glyph& Hud::glyphFor(char32_t codepoint) const {
    if (codepoint < char32_t(kFirstCode) || codepoint > char32_t(kLastCode)) codepoint = U'?';
    return glyphs[codepoint - kFirstCode];
}

int Hud::textWidth(const std::u32string& text) const {
    int width = 0;
    for (char32_t c : text) width += glyphFor(c).advance;
    return width;
}

std::u32string Hud::fitted(const std::u32string& text, int maxWidth) const {
    if (textWidth(text) <= maxWidth) return text;
    const std::u32string ellipsis = U"...";
    const int room = maxWidth - textWidth(ellipsis);
    std::u32string cut;
    int width = 0;
    for (char32_t c : text) {
        const int advance = glyphFor(c).advance;
        if (width + advance > room) break;
        cut.push_back(c);
        width += advance;
    }
    return room > 0 ? cut + ellipsis : std::u32string();
}

bool Hud::timelineSecondsAt(int x, int y, int width, int height, double endSeconds, double& seconds) const {
    const BarPlace bar = barPlace(width, height);
    if (!bar.usable() || !(endSeconds > 0.0)) return false;
    if (x < bar.left || x >= bar.right || y < bar.top - kBarGrab || y >= bar.bottom + kBarGrab) return false;
    seconds = double(x - bar.left) / double(bar.right - 1 - bar.left) * endSeconds;
    return true;
}

void Hud::draw(const HudView& view, int width, int height) const {
    if (!atlas || width <= 0 || height <= 0) return;
    const OverlayGlState overlay(width, height);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glBegin(GL_QUADS);
    drawContent(view, width, height);
    glEnd();
}

// Everything the HUD shows, as quads (called between glBegin and glEnd).
void Hud::drawContent(const HudView& view, int width, int height) const {
    const QuadPainter paint(atlasWidth, atlasHeight);
    const BarPlace bar = barPlace(width, height);
    const int textRoom = width - 2 * kMargin - 2 * kPadding;
    // Panels end above the bar's reach.
    const int panelsEnd = bar.usable() ? bar.top - kBarGrab - kPanelGap : height - kMargin;

    // A panel of lines at `top`; as many lines as fit above `panelsEnd`.
    // Returns the row below it.
    auto panel = [&](const std::vector<Line>& lines, int top) {
        const int fit = fontLineHeight > 0 ? (panelsEnd - top - 2 * kPadding) / fontLineHeight : 0;
        const int count = std::min(int(lines.size()), std::max(fit, 0));
        if (count == 0 || textRoom <= 0) return top;
        std::vector<std::u32string> shown;
        int widest = 0;
        for (int i = 0; i < count; ++i) {
            shown.push_back(fitted(lines[std::size_t(i)].text, textRoom));
            widest = std::max(widest, textWidth(shown.back()));
        }
        const int bottom = top + 2 * kPadding + count * fontLineHeight;
        paint.rect(kMargin, top, kMargin + widest + 2 * kPadding, bottom, kPanel);
        for (int i = 0; i < count; ++i) {
            int pen = kMargin + kPadding;
            const int baseline = top + kPadding + fontAscender + i * fontLineHeight;
            for (char32_t c : shown[std::size_t(i)]) {
                const Glyph& g = glyphFor(c);
                paint.cell(g, pen + g.left, baseline - g.top, lines[std::size_t(i)].colour);
                pen += g.advance;
            }
        }
        return bottom;
    };

    // The text block: where the play head is, how fast frames come, the
    // segment and the transport's state.
    std::vector<Line> block;
    block.push_back({drawable(formatClock(view.seconds) + " / " + formatClock(view.endSeconds)), kText});
    block.push_back({drawable("row " + formatRow(view.row) + "  bar " + formatBarBeat(view.row, view.rowsPerBeat, view.beatsPerBar)), kText});
    block.push_back({drawable(formatFps(view.fps) + "  " + formatFrameMs(view.frameMs)), kText});
    if (view.segment && *view.segment) block.push_back({drawable(view.segment), kText});
    if (view.hasLoopIn || view.hasLoopOut) {
        const std::string in = view.hasLoopIn ? formatClock(view.loopIn) : "--";
        const std::string out = view.hasLoopOut ? formatClock(view.loopOut) : "--";
        block.push_back({drawable("loop " + in + " - " + out), view.looping ? kFlag : kDim});
    }
    std::string flags;
    if (view.paused) flags += "PAUSED ";
    if (view.looping) flags += "LOOP ";
    if (view.muted) flags += "MUTED ";
    if (!flags.empty()) block.push_back({drawable(flags.substr(0, flags.size() - 1)), kFlag});
    const int blockEnd = panel(block, kMargin);

    // The reload report under it.
    if (!view.report.empty()) {
        std::vector<Line> report;
        for (std::size_t i = 0; i < view.report.size() && i < std::size_t(kReportLines); ++i) {
            const HudReportLine& line = view.report[i];
            Colour colour = kDim;
            switch (line.kind) {
                case HudReportLine::Kind::Reloaded: colour = kReloaded; break;
                case HudReportLine::Kind::Failed: colour = kFailed; break;
                case HudReportLine::Kind::Notice: colour = kFlag; break;
                case HudReportLine::Kind::Detail: break;
            }
            report.push_back({drawable(line.text), colour});
        }
        panel(report, blockEnd + kPanelGap);
    }

    // The timeline bar: track, played part, loop range, segment ticks, loop
    // marks, play head.
    if (!bar.usable() || !(view.endSeconds > 0.0)) return;
    const double end = view.endSeconds;
    paint.rect(bar.left - 3, bar.top - kHeadRise - 2, bar.right + 3, bar.bottom + 3, kPanel);
    paint.rect(bar.left, bar.top, bar.right, bar.bottom, kTrack);
    const int head = columnOf(bar, view.seconds, end);
    paint.rect(bar.left, bar.top, head, bar.bottom, kPlayed);
    const int loopStart = view.hasLoopIn ? columnOf(bar, view.loopIn, end) : bar.left;
    const int loopEnd = view.hasLoopOut ? columnOf(bar, view.loopOut, end) + 1 : bar.right;
    if (view.hasLoopIn || view.hasLoopOut) paint.rect(loopStart, bar.top, loopEnd, bar.bottom, kLoopRange);
    for (double boundary : view.boundaries) {
        if (!(boundary > 0.0 && boundary < end)) continue;
        const int column = columnOf(bar, boundary, end);
        paint.rect(column, bar.top - kTickRise, column + 1, bar.bottom, kTick);
    }
    if (view.showEndSeconds > 0.0 && view.showEndSeconds < end) {
        const int column = columnOf(bar, view.showEndSeconds, end);
        paint.rect(column, bar.top - kHeadRise, column + 1, bar.bottom + 2, kFailed);
    }
    if (view.hasLoopIn) paint.rect(loopStart, bar.top - kTickRise, loopStart + 1, bar.bottom + 1, kLoopMark);
    if (view.hasLoopOut) paint.rect(loopEnd - 1, bar.top - kTickRise, loopEnd, bar.bottom + 1, kLoopMark);
    paint.rect(head - 1, bar.top - kHeadRise, head + 2, bar.bottom + 2, view.paused ? kFlag : kHead);
}
