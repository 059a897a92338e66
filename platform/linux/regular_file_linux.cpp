// Regular files on Linux: open(2) with O_NONBLOCK, so that a FIFO opens at
// once instead of waiting for a writer, then fstat(2) on what was opened (not
// on the path, which may change in between) to keep only a regular file.
// O_NONBLOCK changes nothing for reading a regular file; it is cleared anyway
// so the descriptor reads like any other. O_NOCTTY keeps a terminal device
// from becoming the process's controlling terminal before it is refused.
#include "platform/regular_file.h"

#include "platform/common/regular_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// strerror_r comes in two flavours: the GNU one returns the text, the XSI one
// fills the buffer. Either way the text is the thread's own (the start-up's
// helper threads read files at the same time as the main thread).
[[maybe_unused]] const char* chosenText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* chosenText(int, const char* buffer) { return buffer; }

std::string errorText(int error) {
    char buffer[256] = "";
    return chosenText(strerror_r(error, buffer, sizeof buffer), buffer);
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something";
}

RegularFile refused(FileRefusal refusal, std::string reason) {
    RegularFile file;
    file.refusal = refusal;
    file.reason = std::move(reason);
    return file;
}

}  // namespace

RegularFile openRegularFile(const char* path) {
    int fd;
    do fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return refused(FileRefusal::CannotOpen, errorText(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return refused(FileRefusal::CannotOpen, errorText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(FileRefusal::NotRegular, std::string(kindOf(info.st_mode)) + ", not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    RegularFile file;
    file.fd = fd;
    file.size = std::uint64_t(info.st_size);
    return file;
}

void closeRegularFile(RegularFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
}

std::FILE* openRegularFileStream(const char* path, std::uint64_t* size) {
    RegularFile file = openRegularFile(path);
    if (file.fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(file.fd, "rb");
    if (!stream) {
        ::close(file.fd);
        return nullptr;
    }
    if (size) *size = file.size;
    return stream;
}

long long readFromRegularFile(const RegularFile& file, unsigned char* buffer, std::size_t size, std::string& reason) {
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        reason = errorText(errno);
        return -1;
    }
}
