#include "assets/text_scan.h"

#include <cmath>
#include <string>

#include "platform/classic_number.h"

namespace text_scan_detail {

bool convertFloatSlow(const char* begin, const char* end, float& value) {
    // The program's locale may use another decimal point (the toolkit sets it
    // from the environment), so the conversion reads as the "C" locale does.
    const std::string text(begin, end);
    char* stop = nullptr;
    const float result = strtofClassic(text.c_str(), &stop);
    if (stop != text.c_str() + text.size() || std::isinf(result)) return false;
    value = result;
    return true;
}

}  // namespace text_scan_detail
