// The number scanner of the OBJ and MTL readers (LineScanner) on arbitrary
// bytes, against the C library's conversions in the classic locale.
//
// Input: one byte k, then (k % 8) bytes of operations (3 bits each, see Op),
// then the text. The text is scanned four times: with the operations as
// given, and with only floats, only integers and only words. A reference
// scanner built on strtol, strtof and plain loops follows each step:
// - readInt succeeds exactly when strtol (base 10, after the same blanks)
//   converts digits to a value in the int range, with that value;
// - readFloat accepts an optional sign, digits with at most one '.', and an
//   exponent of 'e' or 'E', optional sign and digits; text of that form succeeds
//   with strtof's value (an overflow fails, an underflow gives strtof's
//   denormal or zero), anything else fails;
// - readWord gives the next run of non-blank bytes;
// - after a failure every read fails;
// - a successful read leaves the scanner where the reference stopped.
// The text lies in a buffer of its exact size, so reading past its end is a
// finding of AddressSanitizer.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <memory>
#include <string>
#include <string_view>

#include "assets/text_scan.h"

namespace {

enum Op { Float, Int, Word, SkipThrough, TakeSlash, OnlySpaceLeft, SkipSpace, FloatAgain };

[[noreturn]] void fail(const char* what, const char* begin, const char* at) {
    std::fprintf(stderr, "scanner differs from the reference: %s at offset %td\n", what, at - begin);
    std::abort();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The reference: a position in the same text and a failed flag.
struct Reference {
    const char* begin;
    const char* pos;
    const char* end;
    bool failed = false;

    void skipSpace() {
        while (pos != end && isClassicSpace(*pos)) ++pos;
    }

    // What a successful readInt gives, or false.
    bool readInt(int& value) {
        if (failed) return false;
        skipSpace();
        // strtoll needs a terminated string: a sign and the digits after it
        // are all it can use (cheaper than copying the rest of the text).
        const char* s = pos;
        if (s != end && (*s == '+' || *s == '-')) ++s;
        while (s != end && isDigit(*s)) ++s;
        const std::string rest(pos, s);
        char* stop = nullptr;
        errno = 0;
        const long long parsed = std::strtoll(rest.c_str(), &stop, 10);
        const bool converted = stop != rest.c_str();
        const bool fits = errno == 0 && parsed >= INT_MIN && parsed <= INT_MAX;
        // A sign is not skipped by strtoll when no digit follows it; the
        // scanner consumes what it looked at, which matters only on failure.
        pos += stop - rest.c_str();
        if (!converted || !fits) {
            failed = true;
            return false;
        }
        value = int(parsed);
        return true;
    }

    bool readFloat(float& value) {
        if (failed) return false;
        skipSpace();
        const char* s = pos;
        if (s != end && (*s == '+' || *s == '-')) ++s;
        std::size_t digits = 0;
        while (s != end && isDigit(*s)) ++s, ++digits;
        if (s != end && *s == '.') {
            ++s;
            while (s != end && isDigit(*s)) ++s, ++digits;
        }
        bool valid = digits != 0;
        if (valid && s != end && (*s == 'e' || *s == 'E')) {
            ++s;
            if (s != end && (*s == '+' || *s == '-')) ++s;
            const char* exponent = s;
            while (s != end && isDigit(*s)) ++s;
            valid = s != exponent;
        }
        const std::string token(pos, s);
        pos = s;
        if (!valid) {
            failed = true;
            return false;
        }
        static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        char* stop = nullptr;
        const float parsed = strtof_l(token.c_str(), &stop, cLocale);
        if (stop != token.c_str() + token.size()) fail("strtof stopped inside a number token", begin, pos);
        if (std::isinf(parsed)) {
            failed = true;
            return false;
        }
        value = parsed;
        return true;
    }

    std::string_view readWord() {
        if (failed) return {};
        skipSpace();
        const char* start = pos;
        while (pos != end && !isClassicSpace(*pos)) ++pos;
        if (pos == start) {
            failed = true;
            return {};
        }
        return std::string_view(start, std::size_t(pos - start));
    }
};

// The scanner must stand where the reference stands: the next word of a copy
// of it starts at the reference's next word (the scanner has no position to ask).
void checkPosition(const LineScanner& scanner, Reference reference) {
    LineScanner copy = scanner;
    const std::string_view got = copy.readWord();
    const std::string_view expected = reference.readWord();
    if (copy.failed() != reference.failed) fail("the rest of the text differs (blank or not)", reference.begin, reference.pos);
    if (!reference.failed && got.data() != expected.data()) fail("the scanner stopped elsewhere", reference.begin, expected.data());
}

void step(Op op, LineScanner& scanner, Reference& reference) {
    const char* at = reference.pos;
    switch (op) {
        case Int: {
            int got = 12345, expected = 12345;
            const bool ok = scanner.readInt(got);
            const bool expectedOk = reference.readInt(expected);
            if (ok != expectedOk) fail(ok ? "readInt accepted what strtol rejects" : "readInt rejected what strtol accepts", reference.begin, at);
            if (got != expected) fail("readInt's value differs from strtol's (or a failure wrote it)", reference.begin, at);
            break;
        }
        case Float:
        case FloatAgain: {
            float got = 12345.0f, expected = 12345.0f;
            const bool ok = scanner.readFloat(got);
            const bool expectedOk = reference.readFloat(expected);
            if (ok != expectedOk) fail(ok ? "readFloat accepted what the reference rejects" : "readFloat rejected what the reference accepts", reference.begin, at);
            if (std::memcmp(&got, &expected, sizeof got) != 0) {
                std::fprintf(stderr, "got %.9g, strtof gives %.9g\n", double(got), double(expected));
                fail("readFloat's value differs from strtof's (or a failure wrote it)", reference.begin, at);
            }
            break;
        }
        case Word: {
            const std::string_view got = scanner.readWord();
            const std::string_view expected = reference.readWord();
            if (scanner.failed() != reference.failed) fail("readWord's failure differs", reference.begin, at);
            if (got.data() != expected.data() && !(got.empty() && expected.empty())) fail("readWord's word starts elsewhere", reference.begin, at);
            if (got.size() != expected.size()) fail("readWord's word has another length", reference.begin, at);
            break;
        }
        case SkipThrough: {
            scanner.skipThrough('/', ' ');
            while (reference.pos != reference.end && *reference.pos != '/' && *reference.pos != ' ') ++reference.pos;
            if (reference.pos != reference.end) ++reference.pos;
            break;
        }
        case TakeSlash: {
            const bool expected = reference.pos != reference.end && *reference.pos == '/';
            if (expected) ++reference.pos;
            if (scanner.takeIf('/') != expected) fail("takeIf differs", reference.begin, at);
            break;
        }
        case OnlySpaceLeft: {
            reference.skipSpace();
            if (scanner.onlySpaceLeft() != (reference.pos == reference.end)) fail("onlySpaceLeft differs", reference.begin, at);
            break;
        }
        case SkipSpace:
            scanner.skipSpace();
            reference.skipSpace();
            break;
    }
    if (scanner.failed() != reference.failed) fail("the failed state differs", reference.begin, at);
    checkPosition(scanner, reference);
}

// Runs operations until the text is used up or the scanner failed (at most
// a bound, since some operations consume nothing).
void scan(const char* begin, const char* end, const Op* ops, std::size_t opCount) {
    LineScanner scanner(begin, end);
    Reference reference{begin, begin, end};
    const std::size_t limit = 2 * std::size_t(end - begin) + 8;
    for (std::size_t i = 0; i < limit; ++i) {
        step(ops[i % opCount], scanner, reference);
        if (reference.failed) {
            // Failure sticks: every later read fails too.
            float f = 1.0f;
            int n = 1;
            if (scanner.readFloat(f) || scanner.readInt(n) || !scanner.readWord().empty() || f != 1.0f || n != 1)
                fail("a read after a failure succeeded or wrote", begin, reference.pos);
            return;
        }
        const char* rest = reference.pos;
        while (rest != end && isClassicSpace(*rest)) ++rest;
        if (rest == end && i >= opCount) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t opBytes = data[0] % 8;
    if (size < 1 + opBytes) return 0;
    Op ops[22];
    std::size_t opCount = 0;
    for (std::size_t b = 0; b < opBytes; ++b) {
        // Eight bits give two operations and two spare bits; 22 fit in 8 bytes.
        ops[opCount++] = Op(data[1 + b] & 7);
        ops[opCount++] = Op((data[1 + b] >> 3) & 7);
        if (b < 6) ops[opCount++] = Op((data[1 + b] >> 6) & 3);
    }
    const std::size_t textSize = size - 1 - opBytes;
    // An exact-size copy: any read past either end is caught.
    std::unique_ptr<char[]> text(new char[textSize ? textSize : 1]);
    if (textSize) std::memcpy(text.get(), data + 1 + opBytes, textSize);
    const char* begin = text.get();
    const char* end = begin + textSize;

    if (opCount) scan(begin, end, ops, opCount);
    static const Op kFloats[] = {Float}, kInts[] = {Int}, kWords[] = {Word};
    scan(begin, end, kFloats, 1);
    scan(begin, end, kInts, 1);
    scan(begin, end, kWords, 1);
    return 0;
}
