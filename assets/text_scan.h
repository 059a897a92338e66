#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Reading the operands of one line of an OBJ or MTL file with the results of a
// classic-locale input stream's operator>> (as std::istringstream gives them),
// but without a stream: no allocation and no locale look-ups per number.
//
// Every read first skips whitespace (blank, tab, line feed, vertical tab, form
// feed, carriage return). A read that finds nothing, or text that is not a
// number of the asked kind, fails; from then on the scanner is failed and every
// later read fails too, as a stream in its fail state. A failed read leaves its
// destination unchanged.

inline bool isClassicSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

namespace text_scan_detail {
// Converts the consumed characters of a number with strtof in the "C" locale
// (the rare numbers the fast path cannot round exactly). False on overflow.
bool convertFloatSlow(const char* begin, const char* end, float& value);
}  // namespace text_scan_detail

class LineScanner {
public:
    LineScanner(const char* begin, const char* end) : pos_(begin), end_(end) {}

    bool failed() const { return failed_; }
    // True when nothing but whitespace is left.
    bool onlySpaceLeft() {
        skipSpace();
        return pos_ == end_;
    }

    void skipSpace() {
        while (pos_ != end_ && isClassicSpace(*pos_)) ++pos_;
    }

    // A floating-point number: an optional sign, digits with at most one '.',
    // then optionally 'e' or 'E' (only after a digit), an optional sign and
    // digits. The longest such prefix is consumed; it must form a whole number
    // ("1e", "-", "." fail) whose value fits a float (an overflow fails;
    // an underflow gives the nearest float, down to 0).
    bool readFloat(float& value);

    // A decimal integer with an optional sign; fails without digits or when the
    // value does not fit an int.
    bool readInt(int& value);

    // The next whitespace-separated word; fails (and returns empty) when only
    // whitespace is left.
    std::string_view readWord() {
        if (failed_) return {};
        skipSpace();
        const char* start = pos_;
        while (pos_ != end_ && !isClassicSpace(*pos_)) ++pos_;
        if (pos_ == start) {
            failed_ = true;
            return {};
        }
        return std::string_view(start, static_cast<std::size_t>(pos_ - start));
    }

    // Skips characters up to and including the next `a` or `b`, or to the end.
    void skipThrough(char a, char b) {
        while (pos_ != end_ && *pos_ != a && *pos_ != b) ++pos_;
        if (pos_ != end_) ++pos_;
    }

    // Consumes the next character when it is `c`.
    bool takeIf(char c) {
        if (pos_ != end_ && *pos_ == c) {
            ++pos_;
            return true;
        }
        return false;
    }

private:
    const char* pos_;
    const char* end_;
    bool failed_ = false;
};

__attribute__((always_inline)) inline bool LineScanner::readInt(int& value) {
    if (failed_) return false;
    skipSpace();
    const char* s = pos_;
    bool negative = false;
    if (s != end_ && (*s == '+' || *s == '-')) {
        negative = *s == '-';
        ++s;
    }
    const char* digits = s;
    std::uint64_t magnitude = 0;
    while (s != end_ && static_cast<unsigned char>(*s - '0') < 10) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*s - '0');
        ++s;
    }
    pos_ = s;
    const bool noDigits = s == digits;
    if (s - digits > 10) {
        // Beyond 10 digits only leading zeros keep the value in range.
        while (digits != s && *digits == '0') ++digits;
        if (s - digits > 10) magnitude = ~std::uint64_t(0);
    }
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (noDigits || magnitude > limit) {
        failed_ = true;
        return false;
    }
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

__attribute__((always_inline)) inline bool LineScanner::readFloat(float& value) {
    if (failed_) return false;
    skipSpace();
    const char* start = pos_;
    const char* s = pos_;
    bool negative = false;
    if (s != end_ && (*s == '+' || *s == '-')) {
        negative = *s == '-';
        ++s;
    }
    // The digits before and after the point form one decimal mantissa; with
    // more than 19 digits it may not fit 64 bits, and strtof converts instead.
    std::uint64_t mantissa = 0;
    const char* digits = s;
    while (s != end_ && static_cast<unsigned char>(*s - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
        ++s;
    }
    std::ptrdiff_t digitCount = s - digits;
    int scale = 0;  // decimal exponent of the mantissa's last digit, before 'e'
    if (s != end_ && *s == '.') {
        ++s;
        const char* fraction = s;
        while (s != end_ && static_cast<unsigned char>(*s - '0') < 10) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
            ++s;
        }
        digitCount += s - fraction;
        scale = -static_cast<int>(s - fraction < 100000 ? s - fraction : 100000);
    }
    const bool anyDigit = digitCount != 0;
    const bool truncated = digitCount > 19;
    bool valid = anyDigit;
    int exponent = 0;
    if (anyDigit && s != end_ && (*s == 'e' || *s == 'E')) {
        ++s;
        bool expNegative = false;
        if (s != end_ && (*s == '+' || *s == '-')) {
            expNegative = *s == '-';
            ++s;
        }
        const char* expDigits = s;
        while (s != end_ && static_cast<unsigned char>(*s - '0') < 10) {
            if (exponent < 100000) exponent = exponent * 10 + (*s - '0');
            ++s;
        }
        valid = s != expDigits;
        if (expNegative) exponent = -exponent;
    }
    pos_ = s;
    if (!valid) {
        failed_ = true;
        return false;
    }
    if (mantissa == 0 && !truncated) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    const int power = scale + exponent;
    if (!truncated && mantissa <= (1ull << 24) && power >= -10 && power <= 10) {
        // Both operands are exact floats, so one float operation rounds the
        // decimal correctly.
        static constexpr float kFloatPowers[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                   1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        const float m = static_cast<float>(mantissa);
        const float f = power < 0 ? m / kFloatPowers[-power] : m * kFloatPowers[power];
        value = negative ? -f : f;
        return true;
    }
    if (!truncated && mantissa <= (1ull << 53) && power >= -22 && power <= 22) {
        static constexpr double kPowers[23] = {
            1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Both operands are exact doubles, so the quotient or product is the
        // correctly rounded double of the decimal. Rounding that double to float
        // gives the correctly rounded float unless the double lies exactly
        // halfway between two floats (its low 29 mantissa bits 1000...0).
        const double d = power < 0 ? static_cast<double>(mantissa) / kPowers[-power]
                                   : static_cast<double>(mantissa) * kPowers[power];
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        if ((bits & 0x1FFFFFFFull) != 0x10000000ull) {
            const float f = static_cast<float>(d);
            value = negative ? -f : f;
            return true;
        }
    }
    if (!text_scan_detail::convertFloatSlow(start, s, value)) {
        failed_ = true;
        return false;
    }
    return true;
}
