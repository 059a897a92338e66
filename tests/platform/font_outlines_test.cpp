/*
 * Reads flattened glyph outlines of bold Arial and checks them. It expects one glyph per character
 * code up to the requested count, with advances and points in ems and closed contours that do not
 * repeat their first point. Curves must be flattened so that a fine outline never strays from a
 * coarse one by more than the coarse deviation. A null pattern must give an empty list. The
 * point-to-segment and point-to-polyline helpers measure that distance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/linux/font_outlines.h"

namespace {

// Bold Arial and the fonts that stand in for it share these metrics (in ems).
constexpr float kDigitAdvance = 1139.0f / 2048.0f;
// No point of any checked glyph may rise above this height in ems.
constexpr float kCapHeightAtMost = 0.72f;

const std::vector<GlyphOutline>& boldArial() {
    // Built once and shared by the tests, with a deviation of 0.1 em and 255 glyphs covering codes
    // 0 to 254.
    static const std::vector<GlyphOutline> glyphs = readFontOutlines("Arial:bold", 0.1f, 255);
    return glyphs;
}

double distanceToSegment(OutlinePoint p, OutlinePoint a, OutlinePoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // t is where p projects along a to b, as a fraction of the segment; clamping it to [0, 1]
    // measures a point past either end to that end. A zero-length segment takes t = 0, which is
    // the distance to a.
    double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double distanceToPolyline(OutlinePoint p, const std::vector<OutlinePoint>& contour) {
    double best = 1e9;
    for (std::size_t i = 0; i < contour.size(); ++i)
        best = std::min(best, distanceToSegment(p, contour[i], contour[(i + 1) % contour.size()]));
    return best;
}

TEST(FontOutlines, OneGlyphPerCodeInEmUnits) {
    const std::vector<GlyphOutline>& glyphs = boldArial();
    ASSERT_EQ(glyphs.size(), 255u) << "no font for \"Arial:bold\" (fonts-liberation installed?)";

    struct Case {
        int code;
        float advance;
        std::size_t contours;
    };
    const Case cases[] = {
        {'H', 1479.0f / 2048.0f, 1}, {'1', kDigitAdvance, 1}, {'0', kDigitAdvance, 2},
        {'8', kDigitAdvance, 3},     {'%', 1821.0f / 2048.0f, 5}, {' ', 569.0f / 2048.0f, 0},
        {0x80, kDigitAdvance, 1},  // Windows-1252's euro sign, not the missing-glyph box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Glyphs are indexed by character code, so glyphs[c] is the glyph for code c.
        const GlyphOutline& glyph = glyphs[std::size_t(c.code)];
        EXPECT_NEAR(glyph.advance, c.advance, 1e-4);
        EXPECT_EQ(glyph.contours.size(), c.contours);
        for (const auto& contour : glyph.contours) {
            EXPECT_GE(contour.size(), 3u);
            EXPECT_FALSE(contour.front().x == contour.back().x && contour.front().y == contour.back().y)
                << "the closing point is not repeated";
            for (const OutlinePoint& p : contour) {
                EXPECT_GE(p.x, -0.05f);
                EXPECT_LE(p.x, glyph.advance + 0.05f);
                EXPECT_GE(p.y, -0.05f);
                EXPECT_LE(p.y, kCapHeightAtMost);
            }
        }
    }
}

TEST(FontOutlines, CurvesStayWithinTheDeviation) {
    // A deviation of 0.001 em is nearly exact, and 'O' + 1 glyphs is the shortest list that still
    // includes 'O'.
    const std::vector<GlyphOutline> fine = readFontOutlines("Arial:bold", 0.001f, 'O' + 1);
    ASSERT_EQ(fine.size(), std::size_t('O' + 1));
    const GlyphOutline& coarse = boldArial()['O'];
    const GlyphOutline& exact = fine['O'];
    ASSERT_EQ(coarse.contours.size(), 2u);
    ASSERT_EQ(exact.contours.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_LT(coarse.contours[c].size(), exact.contours[c].size()) << "a coarser deviation takes fewer points";
        // Every point of the nearly exact outline lies within the deviation of the coarse one.
        for (const OutlinePoint& p : exact.contours[c]) EXPECT_LE(distanceToPolyline(p, coarse.contours[c]), 0.1 + 0.002);
    }
}

// Unlike the bitmap fonts, where a null pattern means monospace, a null pattern here yields no
// glyphs at all.
TEST(FontOutlines, NoPatternGivesNothing) { EXPECT_TRUE(readFontOutlines(nullptr, 0.1f, 255).empty()); }

}  // namespace
