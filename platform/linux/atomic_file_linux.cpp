// Atomic replacement on Linux: a read-only file or folder refused first,
// mkstemp(3) beside the target, write(2) until every byte is out, fchmod(2)
// to the old file's permission bits, fsync(2), rename(2) over the target
// (atomic within one file system, which the same folder guarantees), then
// fsync(2) of the folder so the rename itself is on disk.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

// Error texts from the thread-safe category: the studio's threads read and
// write files at the same time as its main thread.
std::string errorText(int error) { return std::generic_category().message(error); }

// The folder part of `path` ("." for a bare name) and the file name.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The process's umask, read without changing it: umask(2) can only be read by
// setting it, and a file another thread creates in between would get the
// wrong mode. Linux shows it in /proc/self/status; 022, the usual mask, where
// that line is missing.
mode_t currentUmask() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value) & 0777;
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// Writes every byte, going on after interrupted and short writes. The
// reason of the failure in `reason`.
bool writeAll(int fd, const unsigned char* bytes, std::size_t size, std::string& reason) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            reason = errorText(errno);
            return false;
        }
        if (written == 0) {  // no progress and no error: never seen from a regular file
            reason = errorText(EIO);
            return false;
        }
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

// A file or folder the writer may not change: one with no write permission
// bit at all (read-only to everyone; the super-user, whom permission bits do
// not stop, is refused too, as Windows refuses a read-only file), or one the
// writer's own rights do not let it write (another's file, a read-only
// mount).
bool readOnly(const std::string& path, const struct stat& status) {
    return (status.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Flushes the folder, so that a rename in it survives a crash. A file system
// that cannot flush folders (EINVAL) has nothing more to do.
bool flushFolder(const std::string& folder, std::string& reason) {
    int fd;
    do fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = errorText(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) reason = errorText(errno);
    ::close(fd);
    return ok;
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

    // Nothing goes into a read-only folder, and a read-only file is not
    // replaced (a folder that is not there fails below, when the temporary
    // file cannot be made).
    struct stat folderStatus;
    if (::stat(folder.c_str(), &folderStatus) == 0 && S_ISDIR(folderStatus.st_mode) && readOnly(folder, folderStatus))
        return fail("the folder " + folder + " is read-only");
    // The permission bits to give the new file: the old file's, or those of a
    // newly made file.
    mode_t mode;
    struct stat old;
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISDIR(old.st_mode) && readOnly(path, old)) return fail("the file is read-only");
        mode = old.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = 0644 & ~currentUmask();
    } else {
        return fail(errorText(errno));
    }

    // A long file name is shortened in the temporary name, which must stay
    // within the system's limit of 255 bytes.
    std::string temporary = folder + "/." + name.substr(0, 200) + ".XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return fail("cannot make a temporary file in " + folder + ": " + errorText(errno));

    std::string reason;
    bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size, reason);
    if (ok && ::fchmod(fd, mode) != 0) {
        reason = "cannot set its permissions: " + errorText(errno);
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        reason = errorText(errno);
        ok = false;
    }
    // close(2) reports late write errors of some file systems (NFS); after
    // it, even when it fails, the descriptor is gone and is not closed again.
    if (::close(fd) != 0 && ok && errno != EINTR) {
        reason = errorText(errno);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = "cannot put the new version in place: " + errorText(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(reason);
    }
    if (!flushFolder(folder, reason))
        return fail("the new version is in place, but its folder cannot be flushed to disk: " + reason);
    return true;
}
