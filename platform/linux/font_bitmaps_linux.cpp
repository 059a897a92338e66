/*
 * Renders single glyphs of a scalable system font into 8-bit coverage bitmaps at one pixel size.
 * open finds a font file through findFontFile, loads it into a FreeType library and face that Face
 * owns together, and sets the size. glyph, ascender and lineHeight then read from that face,
 * giving empty results until open succeeds. Every call to open, like close, drops the previous
 * face first.
 */
#include "platform/font_bitmaps.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/linux/font_match.h"

namespace {

// Pixel sizes a text overlay can sensibly ask for.
constexpr int kSmallestPixelSize = 4;
constexpr int kLargestPixelSize = 256;

// FreeType's 26.6 fixed point to whole pixels, rounded.
int pixels(FT_Pos value) { return int((value + 32) >> 6); }

}  // namespace

struct FontBitmaps::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

FontBitmaps::FontBitmaps() = default;
FontBitmaps::~FontBitmaps() = default;

void FontBitmaps::close() {
    face.reset();
    fileName.clear();
}

bool FontBitmaps::isOpen() const { return face != nullptr; }

const std::string& FontBitmaps::file() const { return fileName; }

bool FontBitmaps::open(const char* pattern, int pixelSize, std::string& error) {
    close();
    if (pixelSize < kSmallestPixelSize || pixelSize > kLargestPixelSize) {
        error = "font size " + std::to_string(pixelSize) + " px is out of range";
        return false;
    }
    // The library and face live in one Face, so each early return frees both through its
    // destructor.
    auto opened = std::make_unique<Face>();
    if (FT_Init_FreeType(&opened->library) != 0) {
        error = "FreeType could not start";
        return false;
    }

    // The asked-for font first; when its file is unusable (a bitmap-only font,
    // a broken file), whatever fontconfig offers as monospace.
    const char* const candidates[] = {pattern && *pattern ? pattern : "monospace", "monospace"};
    std::string tried;
    for (const char* candidate : candidates) {
        std::string path;
        int index = 0;
        if (!findFontFile(candidate, path, index)) {
            tried += std::string(tried.empty() ? "" : "; ") + "nothing matches \"" + candidate + "\"";
            continue;
        }
        FT_Face loaded = nullptr;
        if (FT_New_Face(opened->library, path.c_str(), index, &loaded) != 0) {
            tried += std::string(tried.empty() ? "" : "; ") + path + " cannot be opened";
            continue;
        }
        FT_Select_Charmap(loaded, FT_ENCODING_UNICODE);
        // Faces that cannot scale, or that refuse this pixel size, are skipped; the loaded face is
        // freed here because Face does not own it yet.
        if (!FT_IS_SCALABLE(loaded) || FT_Set_Pixel_Sizes(loaded, 0, FT_UInt(pixelSize)) != 0) {
            FT_Done_Face(loaded);
            tried += std::string(tried.empty() ? "" : "; ") + path + " cannot be scaled";
            continue;
        }
        opened->face = loaded;
        face = std::move(opened);
        fileName = path;
        return true;
    }
    error = "no usable font: " + tried;
    return false;
}

bool FontBitmaps::glyph(char32_t codepoint, GlyphBitmap& out) const {
    out = GlyphBitmap();
    if (!face) return false;
    FT_Face f = face->face;
    const FT_UInt index = FT_Get_Char_Index(f, FT_ULong(codepoint));
    // Index 0 is FreeType's missing glyph, so a character the font lacks is reported as no glyph
    // rather than drawn as a box.
    if (index == 0) return false;
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) != 0) return false;
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;

    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.advance = pixels(slot->advance.x);
    out.coverage.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        // A negative pitch means the rows are stored bottom-up.
        const unsigned char* row = bitmap.pitch >= 0 ? bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch
                                                     : bitmap.buffer + std::ptrdiff_t(out.height - 1 - y) * -bitmap.pitch;
        unsigned char* target = out.coverage.data() + std::size_t(y) * std::size_t(out.width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256) {
            // With 256 grays the values are already 0..255, so the row is copied as it is.
            std::memcpy(target, row, std::size_t(out.width));
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays > 1) {
            // Fewer levels are stretched to 0..255: with 4 grays, level 3 becomes 3 * 255 / 3 =
            // 255 and level 1 becomes 85.
            for (int x = 0; x < out.width; ++x) target[x] = (unsigned char)(row[x] * 255 / (bitmap.num_grays - 1));
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel with the most significant bit leftmost: pixel 9 is bit 0x40 of
            // byte 1.
            for (int x = 0; x < out.width; ++x) target[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            // Other pixel modes are not converted, and the partly filled result is cleared.
            out = GlyphBitmap();
            return false;
        }
    }
    return true;
}

// Whole pixels at the opened size, rounded from 26.6 fixed point; 0 while nothing is open.
int FontBitmaps::ascender() const { return face ? pixels(face->face->size->metrics.ascender) : 0; }

int FontBitmaps::lineHeight() const { return face ? pixels(face->face->size->metrics.height) : 0; }
