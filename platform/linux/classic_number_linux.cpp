/*
 * Parses a float using the C locale's decimal point, whatever locale the process has set.
 */
#include "platform/classic_number.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

float strtofClassic(const char* text, char** end) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return strtof_l(text, end, cLocale);
}
