#include "assets/text_scan.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace text_scan_detail {

bool convertFloatSlow(const char* begin, const char* end, float& value) {
    // The program's locale may use another decimal point (the toolkit sets it
    // from the environment), so the conversion uses a "C" locale of its own.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string text(begin, end);
    char* stop = nullptr;
    const float result = strtof_l(text.c_str(), &stop, cLocale);
    if (stop != text.c_str() + text.size() || std::isinf(result)) return false;
    value = result;
    return true;
}

}  // namespace text_scan_detail
