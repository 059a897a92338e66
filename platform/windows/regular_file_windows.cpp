// Regular files on Windows: CreateFileA never waits for a peer (a named pipe
// without a server fails at once), and GetFileType and the file's attributes,
// asked of the handle that was opened rather than of the path, keep only a
// file on disk: a console or another device ("CON", "NUL"), a pipe or a
// folder is refused. The handle becomes a C runtime descriptor for reading.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/common/regular_file_read.h"
#include "platform/windows/error_text.h"

namespace {

RegularFile refused(FileRefusal refusal, std::string reason) {
    RegularFile file;
    file.refusal = refusal;
    file.reason = std::move(reason);
    return file;
}

}  // namespace

RegularFile openRegularFile(const char* path) {
    // Others may read, write, rename or delete the file meanwhile, as on
    // Linux: an editor saving over it is never blocked by the show.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder opens only with backup semantics: without them it is refused
        // as access denied, which names the wrong cause.
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return refused(FileRefusal::NotRegular, "a directory, not a regular file");
        return refused(FileRefusal::CannotOpen, windowsErrorText(error));
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (type != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return refused(FileRefusal::NotRegular,
                       type == FILE_TYPE_PIPE ? "a pipe, not a regular file" : "a device, not a regular file");
    }
    if (!GetFileInformationByHandle(handle, &info)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return refused(FileRefusal::CannotOpen, windowsErrorText(error));
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        CloseHandle(handle);
        return refused(FileRefusal::NotRegular, "a directory, not a regular file");
    }
    const int fd = _open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return refused(FileRefusal::CannotOpen, "too many open files");
    }
    RegularFile file;
    file.fd = fd;
    file.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return file;
}

void closeRegularFile(RegularFile& file) {
    if (file.fd >= 0) _close(file.fd);  // closes the handle too
    file.fd = -1;
}

std::FILE* openRegularFileStream(const char* path, std::uint64_t* size) {
    RegularFile file = openRegularFile(path);
    if (file.fd < 0) return nullptr;
    std::FILE* stream = _fdopen(file.fd, "rb");
    if (!stream) {
        _close(file.fd);
        return nullptr;
    }
    if (size) *size = file.size;
    return stream;
}

long long readFromRegularFile(const RegularFile& file, unsigned char* buffer, std::size_t size, std::string& reason) {
    const int got = _read(file.fd, buffer, unsigned(size < (1u << 30) ? size : (1u << 30)));
    if (got < 0) reason = windowsErrorText(GetLastError());
    return got;
}
