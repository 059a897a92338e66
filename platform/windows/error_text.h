#pragma once

#include <string>

// The system's own text for a Win32 error code (GetLastError), in English
// where the system has it, without the line break it ends with; the code in
// hex when the system has no text for it.
std::string windowsErrorText(unsigned long error);
