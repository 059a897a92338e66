#include "sync/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

std::string formatNumber(double value, NumberNotation notation, int precision) {
    if (precision < 0) precision = 6;
    std::chars_format format = std::chars_format::general;
    if (notation == NumberNotation::Fixed) format = std::chars_format::fixed;
    if (notation == NumberNotation::Scientific) format = std::chars_format::scientific;
    // The longest text: the largest doubles in fixed notation, 309 digits
    // before the point, with a sign, the point and the digits after it.
    std::string text(320 + std::size_t(precision), '\0');
    const std::to_chars_result result = std::to_chars(&text[0], &text[0] + text.size(), value, format, precision);
    text.resize(result.ec == std::errc() ? std::size_t(result.ptr - text.data()) : 0);
    return text;
}

bool parseNumber(std::string_view text, double& value) {
    // std::from_chars takes a '-' but no '+', which strtod takes too.
    if (text.size() > 1 && text[0] == '+' && (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.'))
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    double read = 0.0;
    const std::from_chars_result result = std::from_chars(text.data(), end, read, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(read)) return false;
    value = read;
    return true;
}
