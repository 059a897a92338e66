#include "platform/classic_number.h"

#include <cstdlib>

// The Windows programs never change the C runtime's locale (they start no
// toolkit that would), so strtof reads in the "C" locale. MinGW-w64's strtof
// rounds correctly, as glibc's does.
float strtofClassic(const char* text, char** end) { return std::strtof(text, end); }
