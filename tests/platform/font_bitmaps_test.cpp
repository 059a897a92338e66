// Glyph bitmaps of a system font through fontconfig and FreeType.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/font_bitmaps.h"

namespace {

// Totals every coverage byte of the glyph, so a sum of zero means the glyph touches no pixel at
// all.
int coverageSum(const GlyphBitmap& g) {
    int sum = 0;
    for (unsigned char c : g.coverage) sum += c;
    return sum;
}

TEST(FontBitmaps, RendersGreyGlyphsOfAMonospaceFace) {
    FontBitmaps font;
    std::string error;
    // The pattern names a family with a style after the colon, followed by a pixel size; on
    // failure the error string says why, and the assertion prints it.
    ASSERT_TRUE(font.open("Liberation Mono:bold", 14, error)) << error << " (fonts-liberation installed?)";
    EXPECT_FALSE(font.file().empty());
    EXPECT_GT(font.ascender(), 7);
    EXPECT_LE(font.ascender(), 16);
    EXPECT_GE(font.lineHeight(), font.ascender());
    EXPECT_LE(font.lineHeight(), 22);

    GlyphBitmap a;
    ASSERT_TRUE(font.glyph(U'A', a));
    EXPECT_GT(a.width, 3);
    EXPECT_GT(a.height, 5);
    EXPECT_LE(a.top, font.ascender());
    EXPECT_GT(a.advance, 0);
    // Coverage holds one byte per pixel, row after row, so its length is width times height; a
    // glyph 8 wide and 10 high has 80 bytes.
    ASSERT_EQ(a.coverage.size(), std::size_t(a.width) * std::size_t(a.height));
    EXPECT_EQ(*std::max_element(a.coverage.begin(), a.coverage.end()), 255) << "a bold stem covers whole pixels";
    EXPECT_TRUE(std::any_of(a.coverage.begin(), a.coverage.end(), [](unsigned char c) { return c > 0 && c < 255; }))
        << "edges are grey, not one bit";

    // Rows run top-down: the apex of 'A' is narrower than its feet.
    auto rowSum = [&](int y) {
        int sum = 0;
        // Pixel (x, y) sits at index y * width + x, so row 0 is the first width bytes.
        for (int x = 0; x < a.width; ++x) sum += a.coverage[std::size_t(y * a.width + x)];
        return sum;
    };
    EXPECT_LT(rowSum(0), rowSum(a.height - 1));

    // Monospace: every printable character advances as far as 'A'.
    for (char32_t c : {U'i', U'W', U'0', U' ', U'.'}) {
        GlyphBitmap g;
        ASSERT_TRUE(font.glyph(c, g)) << char(c);
        EXPECT_EQ(g.advance, a.advance) << char(c);
    }
    GlyphBitmap space;
    ASSERT_TRUE(font.glyph(U' ', space));
    EXPECT_EQ(coverageSum(space), 0);
}

TEST(FontBitmaps, SizeFollowsThePixelSize) {
    FontBitmaps small, large;
    std::string error;
    ASSERT_TRUE(small.open("monospace", 10, error)) << error;
    ASSERT_TRUE(large.open("monospace", 30, error)) << error;
    GlyphBitmap s, l;
    ASSERT_TRUE(small.glyph(U'H', s));
    ASSERT_TRUE(large.glyph(U'H', l));
    // Tripling the pixel size from 10 to 30 must more than double both the glyph height and the
    // line height, which leaves room for hinting and rounding.
    EXPECT_GT(l.height, 2 * s.height);
    EXPECT_GT(large.lineHeight(), 2 * small.lineHeight());
}

TEST(FontBitmaps, UnknownPatternsAndBadRequests) {
    std::string error;
    FontBitmaps font;
    // fontconfig answers a family it does not know with its closest font.
    if (font.open("No Such Family Anywhere", 14, error)) {
        GlyphBitmap g;
        EXPECT_TRUE(font.glyph(U'A', g));
    } else {
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(font.isOpen());
    }

    // A pixel size of zero is refused, and the earlier successful open must be undone too: glyph
    // lookups fail and both metrics read zero.
    EXPECT_FALSE(font.open("monospace", 0, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(font.isOpen()) << "a failed open leaves the font closed";
    GlyphBitmap g;
    EXPECT_FALSE(font.glyph(U'A', g));
    EXPECT_EQ(font.ascender(), 0);
    EXPECT_EQ(font.lineHeight(), 0);

    // A null pattern is accepted and still opens a face that can render 'A'.
    ASSERT_TRUE(font.open(nullptr, 14, error)) << "no pattern means monospace: " << error;
    EXPECT_TRUE(font.glyph(U'A', g));
    // U+10FFFD is a private-use code point with no glyph; the failed lookup must also clear the
    // coverage that the earlier 'A' left in g.
    EXPECT_FALSE(font.glyph(U'\U0010FFFD', g)) << "a code point without a glyph";
    EXPECT_TRUE(g.coverage.empty());
}

}  // namespace
