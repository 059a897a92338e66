// Atomic replacement on Windows: a temporary file beside the target, written
// through and flushed (FlushFileBuffers), then MoveFileExA with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which on one volume
// replaces the target in one step and returns only once the move is on disk.
// A target or temporary file that a virus scanner or the indexer holds for a
// moment is waited for (file_replace_windows.h).
// Windows has no permission bits to carry over; a read-only target is
// refused, as its attribute says it must not be replaced.
#include "platform/atomic_file.h"

#include <windows.h>

#include <cstdio>

#include "platform/windows/error_text.h"
#include "platform/windows/file_replace_windows.h"

namespace {

void splitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// A name no other writer uses: the process and a counter.
std::string temporaryName(const std::string& folder, const std::string& name) {
    static volatile LONG counter = 0;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%06lx", (unsigned long)((GetCurrentProcessId() << 12) ^ InterlockedIncrement(&counter)) & 0xffffff);
    return folder + "/." + name.substr(0, 200) + suffix;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size, std::string& error) {
    error.clear();
    std::string folder, name;
    splitPath(path, folder, name);
    auto fail = [&](const std::string& why) {
        error = "cannot write " + path + ": " + why;
        return false;
    };
    if (name.empty()) return fail("the path names a folder");
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return fail("a folder is in its place");
        if (attributes & FILE_ATTRIBUTE_READONLY) return fail("the file is read-only");
    }

    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryName(folder, name);
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return fail("cannot make a temporary file in " + folder + ": " + windowsErrorText(GetLastError()));
    }
    if (file == INVALID_HANDLE_VALUE) return fail("cannot make a temporary file in " + folder);

    std::string reason;
    bool ok = true;
    const auto* next = static_cast<const unsigned char*>(bytes);
    for (std::size_t left = size; ok && left > 0;) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : DWORD(left);
        DWORD written = 0;
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) {
            reason = windowsErrorText(GetLastError());
            ok = false;
        }
        next += written;
        left -= written;
    }
    if (ok && !FlushFileBuffers(file)) {
        reason = windowsErrorText(GetLastError());
        ok = false;
    }
    CloseHandle(file);
    if (ok) {
        // The file the show reads is not hidden.
        SetFileAttributesA(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::string why;
        if (!replaceFileRetrying(temporary, path, why)) {
            reason = "cannot put the new version in place: " + why;
            ok = false;
        }
    }
    if (!ok) {
        DeleteFileA(temporary.c_str());
        return fail(reason);
    }
    return true;
}
