/*
 * Moves a finished file over its target, retrying while another program briefly holds either one:
 * each failure's code decides between sleeping and retrying, or reporting at once once the time
 * limit passes.
 */
#include "platform/windows/file_replace_windows.h"

#include <windows.h>

#include "platform/windows/error_text.h"

namespace {

// The failures of a file another program holds for the moment.
bool heldByAnotherProgram(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

bool replaceFileRetrying(const std::string& from, const std::string& to, std::string& why) {
    why.clear();
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if (!heldByAnotherProgram(error)) {
            why = windowsErrorText(error);
            return false;
        }
        // Timed from the first attempt, so with 50 ms sleeps about 40 tries fit in the 2 s.
        if (GetTickCount64() - start >= kReplaceGiveUpMilliseconds) {
            why = windowsErrorText(error) + " (still held by another program after " +
                  std::to_string(kReplaceGiveUpMilliseconds / 1000) + " s)";
            return false;
        }
        Sleep(kReplaceRetryMilliseconds);
    }
}
