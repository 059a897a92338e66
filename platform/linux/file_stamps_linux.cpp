/*
 * Records the attributes that reveal a change to a file, or to every file under a folder:
 * modification and status-change times in nanoseconds, size, inode and device. stampFileTree walks
 * the folders recursively through stampFolder, which keys each stamp by its path relative to the
 * root, and stampFile reads each entry's stamp.
 */
#include "platform/file_stamps.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Adds the files of root/relative and its subdirectories. A folder that
// cannot be read (or goes while it is read) leaves out only what is in it.
void stampFolder(const std::string& root, const std::string& relative, FileTreeStamps& stamps) {
    std::error_code error;
    const std::string path = relative.empty() ? root : root + "/" + relative;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = (relative.empty() ? "" : relative + "/") + entry->path().filename().string();
        std::error_code typeError;
        // Links to folders are not followed into; links to files are stamped through what they
        // lead to, since stat follows them.
        if (entry->is_symlink(typeError) && entry->is_directory(typeError)) continue;
        if (entry->is_directory(typeError)) {
            stampFolder(root, name, stamps);
            continue;
        }
        FileStamp stamp;
        // An entry that stampFile rejects, because it is gone or is not a regular file, is left
        // out of the map.
        if (stampFile(entry->path().string(), stamp)) stamps[name] = stamp;
    }
}

}  // namespace

bool stampFile(const std::string& path, FileStamp& stamp) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    stamp.modifiedNanoseconds = std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.size = std::uint64_t(status.st_size);
    stamp.inode = std::uint64_t(status.st_ino);
    stamp.device = std::uint64_t(status.st_dev);
    stamp.changedNanoseconds = std::int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return true;
}

FileTreeStamps stampFileTree(const std::string& root) {
    FileTreeStamps stamps;
    stampFolder(root, "", stamps);
    return stamps;
}
