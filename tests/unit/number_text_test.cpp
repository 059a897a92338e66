// The files' number notation: written exactly as printf writes it in the
// "C" locale (every file made before keeps its bytes), read as strtod reads
// a whole decimal word there.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "sync/number_text.h"

namespace {

// The "%.*" formats take the precision as an int argument before the value; 512 bytes hold even
// DBL_MAX in fixed notation with 17 decimals, about 327 characters.
std::string printed(const char* format, int precision, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, precision, value);
    return text;
}

// The tests run in the "C" locale, where printf is the reference.
TEST(NumberText, WritesWhatPrintfWritesInTheCLocale) {
    struct Notation {
        NumberNotation notation;
        const char* format;
    };
    const Notation notations[] = {{NumberNotation::Fixed, "%.*f"},
                                  {NumberNotation::Scientific, "%.*e"},
                                  {NumberNotation::General, "%.*g"}};
    // Includes both signs of zero, the smallest subnormal, halves at precision 0, and values such
    // as 9.9999999 and 59.9996 whose rounding carries into a new digit.
    const double special[] = {0.0, -0.0, 0.25, -1.5e-3, 20.16, 1.0 / 3, 0.5, 2.5, 1e20, -1e-300, DBL_MAX, -DBL_MAX,
                              DBL_TRUE_MIN, 123456789.0, 9.9999999, 0.00049999, 1e15, 1e16, 59.9996};
    // A fixed seed gives the same values on every run; each draw is a raw 64-bit pattern turned
    // into a double, so the values spread over every exponent.
    std::mt19937_64 random(7);
    for (const Notation& n : notations) {
        for (int precision : {0, 1, 2, 3, 4, 6, 9, 10, 16, 17}) {
            for (double value : special)
                EXPECT_EQ(formatNumber(value, n.notation, precision), printed(n.format, precision, value))
                    << n.format << " " << precision;
            for (int i = 0; i < 2000; ++i) {
                const std::uint64_t bits = random();
                double value;
                std::memcpy(&value, &bits, sizeof value);
                // Infinities and NaN are skipped, and fixed notation also skips magnitudes above
                // 1e30.
                if (!std::isfinite(value) || (n.notation == NumberNotation::Fixed && std::fabs(value) > 1e30)) continue;
                ASSERT_EQ(formatNumber(value, n.notation, precision), printed(n.format, precision, value))
                    << n.format << " " << precision << " " << bits;
            }
        }
    }
    EXPECT_EQ(formatNumber(0.25, NumberNotation::General, -1), "0.25") << "a negative precision is printf's 6";
}

TEST(NumberText, ReadsAWholeFiniteDecimal) {
    struct Case {
        const char* text;
        bool read;
        double value;
    };
    const Case cases[] = {
        {"0.25", true, 0.25},
        {"-1.5e-3", true, -1.5e-3},
        {"+2", true, 2.0},
        {".5", true, 0.5},
        {"7.", true, 7.0},
        {"1E3", true, 1000.0},
        {"-0", true, -0.0},
        {"1e-310", true, 1e-310},  // below the normal doubles, still told from zero
        {"1.7976931348623157e308", true, DBL_MAX},
        {"0,25", false, 0},  // the comma of a German printf
        {"", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1e", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"-nan", false, 0},
        {"1e400", false, 0},
        {"1e-400", false, 0},
        {"5s", false, 0},
    };
    for (const Case& c : cases) {
        // value starts at 42 so a failed parse can be seen to leave it untouched; signbit is
        // checked too, because -0 compares equal to 0.
        double value = 42.0;
        EXPECT_EQ(parseNumber(c.text, value), c.read) << c.text;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        } else {
            EXPECT_EQ(value, 42.0) << c.text << ": untouched";
        }
    }
    // Every double reads back from its 17 significant digits.
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        double read = 0.0;
        ASSERT_TRUE(parseNumber(formatNumber(value, NumberNotation::General, 17), read)) << bits;
        ASSERT_EQ(std::memcmp(&read, &value, sizeof value), 0) << bits;
    }
}

}  // namespace
