/*
 * Parses numeric option values; readSize reads "WIDTHxHEIGHT" with strtol, rejects trailing text
 * or values outside 1 to 8192, and leaves width and height untouched on failure.
 */
#include "capture/option_values.h"

#include <cstdlib>

#include "sync/number_text.h"

bool readNumber(const char* text, double& value) { return text && parseNumber(text, value); }

bool readSize(const char* text, int& width, int& height) {
    if (!text) return false;
    char* end = nullptr;
    long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long h = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0') return false;
    if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
    width = int(w);
    height = int(h);
    return true;
}
