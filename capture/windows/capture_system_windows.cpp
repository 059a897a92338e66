#include "capture/capture_system.h"

#include <io.h>
#include <windows.h>

// Windows has no SIGPIPE: a write to a pipe without a reader fails by itself.
void keepBrokenPipesFromEnding() {}

// The read-only attribute is what keeps a file or folder from being written
// (access rights are asked of the system when the file is opened).
bool mayWrite(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) || !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
