#pragma once

#include <memory>
#include <string>
#include <vector>

// Glyph bitmaps of a system font at one pixel size, for text drawn 1:1 on
// screen (the studio's HUD). Needs no display and no GL context.

// One rendered glyph. `coverage` holds width * height bytes, rows top-down,
// 0 = background, 255 = fully covered. `left` is the distance from the pen
// position to the bitmap's left edge, `top` from the baseline up to its top
// row; `advance` moves the pen to the next glyph. All in whole pixels.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    int advance = 0;
    std::vector<unsigned char> coverage;
};

class FontBitmaps {
public:
    FontBitmaps();
    ~FontBitmaps();
    FontBitmaps(const FontBitmaps&) = delete;
    FontBitmaps& operator=(const FontBitmaps&) = delete;

    // Opens the font file that fontconfig matches best for `pattern` (such as
    // "Liberation Mono:bold") and sizes it so that one em is `pixelSize` pixels.
    // When that file cannot be used, falls back to whatever "monospace" matches.
    // False with `error` set when no usable scalable font is found; a font
    // opened before is closed either way.
    bool open(const char* pattern, int pixelSize, std::string& error);
    void close();
    bool isOpen() const;

    // The file that open() settled on (for messages), empty when closed.
    const std::string& file() const;

    // Renders `codepoint` (Unicode) in 8-bit grey coverage. False when the
    // font is closed or has no glyph for it (out is then left empty).
    bool glyph(char32_t codepoint, GlyphBitmap& out) const;

    // Pixels from the baseline up to the top of the tallest glyphs, and from
    // one baseline to the next. 0 when closed.
    int ascender() const;
    int lineHeight() const;

private:
    struct Face;  // the font library's objects, kept out of this header
    std::unique_ptr<Face> face;
    std::string fileName;
};
