/*
 * Turns a Win32 error code into one line: FormatMessageA allocates the text, US English first and
 * then the system's language, and it is copied, freed and trimmed; the code in hex is used when no
 * text remains.
 */
#include "platform/windows/error_text.h"

#include <windows.h>

#include <cstdio>

std::string windowsErrorText(unsigned long error) {
    char* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageA(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                  reinterpret_cast<char*>(&text), 0, nullptr);
    // A system without English texts: its own language.
    if (length == 0) length = FormatMessageA(flags, nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result;
    if (length && text) {
        result.assign(text, length);
        LocalFree(text);
        // Trailing periods go too, so "Access is denied.\r\n" becomes "Access is denied".
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
            result.pop_back();
    }
    if (result.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "error 0x%08lx", error);
        result = code;
    }
    return result;
}
