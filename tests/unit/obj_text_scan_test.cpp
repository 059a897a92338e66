// The operand scanner must give what a classic-locale std::istringstream gives
// with operator>>: the same values, bit for bit, and the same point of failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assets/text_scan.h"

namespace {

// Values are kept as raw bit patterns, so equality tells -0.0 from 0.0 and a last-bit rounding
// difference counts as a mismatch, which a float == comparison would hide.
struct Reads {
    std::vector<std::uint32_t> bits;  // the values read before the first failure
    bool operator==(const Reads& other) const { return bits == other.bits; }
};

// memcpy copies the float's bytes without breaking aliasing rules; for example 1.0f gives
// 0x3F800000.
std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// This is the reference: it extracts floats until the first failure, and the classic locale stops
// a global locale from changing what counts as a decimal point.
Reads streamFloats(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    Reads r;
    float f;
    while (in >> f) r.bits.push_back(bitsOf(f));
    return r;
}

// The scanner is driven the same way, stopping at its first failed read, so both the values and
// the point of failure are compared.
Reads scannerFloats(const std::string& text) {
    LineScanner scanner(text.data(), text.data() + text.size());
    Reads r;
    // The seed value is a sentinel: if the failing read wrote to f, its bits would differ from the
    // last successful value.
    float f = 12345.0f;
    std::uint32_t last = bitsOf(f);
    while (scanner.readFloat(f)) r.bits.push_back(last = bitsOf(f));
    EXPECT_EQ(bitsOf(f), last) << "a failed read must not write";
    return r;
}

// Reference for ints: values up to the first failed extraction, as in streamFloats.
std::vector<int> streamInts(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::vector<int> r;
    int i;
    while (in >> i) r.push_back(i);
    return r;
}

// The scanner side of the int comparison; failed reads are not checked for writes here.
std::vector<int> scannerInts(const std::string& text) {
    LineScanner scanner(text.data(), text.data() + text.size());
    std::vector<int> r;
    int i;
    while (scanner.readInt(i)) r.push_back(i);
    return r;
}

// Each value is printed together with its hex bits, so a mismatch that differs only in the last
// bit is visible in the failure message.
std::string describe(const Reads& r) {
    std::ostringstream out;
    for (auto b : r.bits) {
        float f;
        std::memcpy(&f, &b, sizeof f);
        out << f << " (0x" << std::hex << b << std::dec << ") ";
    }
    return out.str();
}

// The expected result always comes from the stream, so these cases only need to be awkward: signs
// or exponents without digits, overflow and underflow, subnormals, digits past float precision and
// near-halfway values.
TEST(ObjTextScan, FloatsMatchTheStreamOnTrickyText) {
    const char* cases[] = {
        "1 2 3", "  -1.5\t+2.25\r 3e2", "0.5abc 2", "1.5.3", "1-2", "1e", "1.5e 7", "1e+ 2",
        "1e+-5", ".5 5. .", "-.5", "+", "-", ".e1", "0.e1", "0e", "000.000", "-0.0",
        "1e999", "-1e39", "3.4028235e38", "3.4028236e38", "1e-50", "1e-45", "1.4e-45",
        "1.17549435e-38", "123456789012345678901234567890", "0.000000000000000000000000001",
        "1E5", "1e5.5", "nan", "inf", "0x10", "16777217", "0.1 0.2 0.3", "2.5e-3x",
        "1.00000005960464477539062500", "1.0000000596046447753906250000000001",
        "7.038531e-26", "9007199254740993", "4.35416e-23",
    };
    for (const char* text : cases) {
        const Reads expected = streamFloats(text);
        const Reads actual = scannerFloats(text);
        EXPECT_TRUE(expected == actual) << "text \"" << text << "\": stream " << describe(expected)
                                        << " scanner " << describe(actual);
    }
}

TEST(ObjTextScan, FloatsMatchTheStreamOnRandomNumbers) {
    // The fixed seed makes any failing text reproducible, and i % 4 cycles through the four kinds
    // of text.
    std::mt19937_64 random(1234);
    char buffer[64];
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        switch (i % 4) {
        case 0: {  // printed floats of every magnitude
            std::uint32_t b = static_cast<std::uint32_t>(random());
            float f;
            std::memcpy(&f, &b, sizeof f);
            // Non-finite bit patterns are skipped because printing them gives no ordinary number
            // text.
            if (!std::isfinite(f)) continue;
            std::snprintf(buffer, sizeof buffer, "%.*g", 1 + static_cast<int>(random() % 12), f);
            text = buffer;
            break;
        }
        case 1: {  // typical coordinates with 6 decimals
            std::snprintf(buffer, sizeof buffer, "%f",
                          std::uniform_real_distribution<double>(-1000, 1000)(random));
            text = buffer;
            break;
        }
        case 2: {  // float halfway points and their neighbours, printed exactly enough
            std::uint32_t b = static_cast<std::uint32_t>(random() % 0x7F000000u);
            float lo;
            std::memcpy(&lo, &b, sizeof lo);
            // A float has 24 significant bits, so this midpoint is exact in double: it is a
            // rounding tie that both readers must break the same way.
            const double mid = (static_cast<double>(lo) + static_cast<double>(std::nextafter(lo, std::numeric_limits<float>::infinity()))) / 2;
            // Printing with 8 to 19 significant digits gives texts just off the tie as well as
            // ones close to exact.
            std::snprintf(buffer, sizeof buffer, "%.*g", 8 + static_cast<int>(random() % 12), mid);
            text = buffer;
            break;
        }
        default: {  // random strings of number characters
            static const char alphabet[] = "0123456789..eE+- ";
            const int length = 1 + static_cast<int>(random() % 12);
            // sizeof alphabet - 1 leaves out the terminating NUL. The repeated dot and the space
            // produce malformed numbers and separators.
            for (int k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
        }
        }
        const Reads expected = streamFloats(text);
        const Reads actual = scannerFloats(text);
        // ASSERT stops at the first mismatch, so a broken scanner does not report thousands of
        // failures.
        ASSERT_TRUE(expected == actual) << "text \"" << text << "\": stream " << describe(expected)
                                        << " scanner " << describe(actual);
    }
}

// These cases cover the int32 limits and one past them, long runs of leading zeros, and every
// whitespace character the stream skips.
TEST(ObjTextScan, IntsMatchTheStream) {
    const char* cases[] = {
        "1 2 3", "+5 -7", "007", "1/2/3", "-", "+", "x", "2147483647 1", "2147483648 1",
        "-2147483648 1", "-2147483649 1", "99999999999999999999 1", "000000000000000000000000042 1", "000000000000 1",
        "-00000000002147483648 1", "00000000002147483648 1", "1.5", " \t\v\f\r 42",
    };
    for (const char* text : cases) {
        EXPECT_EQ(streamInts(text), scannerInts(text)) << "text \"" << text << "\"";
    }
}

// After "x" fails, the scanner stays failed: the 2 is never read, f keeps 1.5, and readWord
// returns an empty string.
TEST(ObjTextScan, WordsAreWhitespaceSeparatedAndAFailureSticks) {
    const std::string text = " \tnewmtl  red\rmetal 1.5 x 2";
    LineScanner scanner(text.data(), text.data() + text.size());
    EXPECT_EQ(scanner.readWord(), "newmtl");
    EXPECT_EQ(scanner.readWord(), "red");
    EXPECT_EQ(scanner.readWord(), "metal");
    float f = 0;
    EXPECT_TRUE(scanner.readFloat(f));
    EXPECT_FALSE(scanner.readFloat(f));
    EXPECT_TRUE(scanner.failed());
    EXPECT_FALSE(scanner.readFloat(f)) << "the number after the word is not read any more";
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(scanner.readWord(), "");
}

}  // namespace
