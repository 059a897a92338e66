#include "platform/directory_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Writes and creations, plus arrivals by rename (editors often save that
// way). Departures are watched only to stop watching directories that leave
// the tree.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;
// What a watch of all reports adds: completed writes and removed files everywhere, and the
// watched directory itself leaving (moved away or removed). Kept out of the
// basic watch, as the kernel merges repeated notifications only when nothing
// lies between them: the basic watch reports writes exactly as without these.
constexpr std::uint32_t kCompletionMask = IN_CLOSE_WRITE | IN_DELETE;
constexpr std::uint32_t kLeavingMask = IN_MOVE_SELF | IN_DELETE_SELF;
// A parent folder waited on for a directory to arrive.
constexpr std::uint32_t kArrivalMask = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;
// The folder that holds a watched path which is a symbolic link: the link
// itself being replaced (pointed elsewhere), removed or renamed. What the link
// leads to is watched as any directory; the link is an entry of its parent.
// Every event of this mask is also in the mask of a watch of all reports, so
// when the parent is itself one of the watched directories (a link that leads
// up the tree) the one watch the system keeps for it serves both.
constexpr std::uint32_t kEntryMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

std::string joinName(const std::string& directory, const char* name) {
    return directory.empty() ? std::string(name) : directory + "/" + name;
}

std::string whyNotWatched(int error) {
    if (error == ENOSPC)
        return "the system's limit of watched folders is reached (raise /proc/sys/fs/inotify/max_user_watches)";
    return std::generic_category().message(error);
}

ChangeKind kindOf(std::uint32_t mask) {
    if (mask & IN_CLOSE_WRITE) return ChangeKind::ClosedAfterWrite;
    if (mask & IN_MOVED_TO) return ChangeKind::MovedIn;
    if (mask & IN_CREATE) return ChangeKind::Created;
    return ChangeKind::Written;
}

bool isDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isSymbolicLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

struct DirectoryWatch::Watch {
    int stopFd = -1;    // an eventfd, readable once stop() was called
    int notifyFd = -1;  // the inotify instance; -1 before open and after close
    std::string root;
    int rootDescriptor = -1;
    int parentDescriptor = -1;  // the folder holding the root when the root is a symbolic link, else -1
    std::string rootEntry;      // the root's own name in that folder ("Data")
    std::uint32_t mask = kWatchMask;  // for every directory; the root adds leavingMask
    std::uint32_t leavingMask = 0;
    std::map<int, std::string> directories;  // watch descriptor -> directory relative to root ("" = root)
    std::vector<UnwatchedFolder> unwatched;  // since the last takeUnwatchedFolders

    // Watches root/relative. When `changes` is given, also reports what the
    // directory already holds, since it may have filled before the watch
    // existed. Subdirectories are followed, symbolic links are not.
    bool watchDirectory(const std::string& relative, std::vector<ReportedChange>* changes) {
        std::string path = relative.empty() ? root : root + "/" + relative;
        std::uint32_t directoryMask = relative.empty() ? mask | leavingMask : mask | IN_DONT_FOLLOW;
        int descriptor = inotify_add_watch(notifyFd, path.c_str(), directoryMask);
        if (descriptor < 0) {
            // A folder that is gone again (or was never one) needs no report.
            if (!relative.empty() && errno != ENOENT && errno != ENOTDIR)
                unwatched.push_back({relative, whyNotWatched(errno)});
            return false;
        }
        directories[descriptor] = relative;
        if (relative.empty()) rootDescriptor = descriptor;

        std::error_code error;
        for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
            std::string name = joinName(relative, entry->path().filename().c_str());
            if (changes) changes->push_back({name, ChangeKind::FoundInNewFolder});
            std::error_code typeError;
            if (entry->is_directory(typeError) && !entry->is_symlink(typeError)) watchDirectory(name, changes);
        }
        return true;
    }

    // Stops watching `relative` and everything below it.
    void unwatchTree(const std::string& relative) {
        for (auto it = directories.begin(); it != directories.end();) {
            const std::string& path = it->second;
            bool inside = path == relative || path.compare(0, relative.size() + 1, relative + "/") == 0;
            if (inside) {
                inotify_rm_watch(notifyFd, it->first);
                it = directories.erase(it);
            } else {
                ++it;
            }
        }
    }

    enum class Outcome { Read, RootLeft, Overflow };

    // Handles the notifications in buffer[0, length).
    Outcome takeEvents(const char* buffer, std::size_t length, std::vector<ReportedChange>& changes) {
        Outcome outcome = Outcome::Read;
        std::size_t offset = 0;
        while (offset + sizeof(inotify_event) <= length) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof(inotify_event);
            offset += sizeof(inotify_event) + event.len;
            if (event.mask & IN_Q_OVERFLOW) return Outcome::Overflow;
            if (event.wd == rootDescriptor && (event.mask & (IN_MOVE_SELF | IN_DELETE_SELF))) {
                outcome = Outcome::RootLeft;
                continue;
            }
            if (event.wd == parentDescriptor && event.len > 0 && rootEntry == name &&
                (event.mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE))) {
                outcome = Outcome::RootLeft;  // the link was replaced or removed: the root may lead elsewhere now
                continue;
            }
            if (event.mask & IN_IGNORED) {
                if (event.wd == parentDescriptor) parentDescriptor = -1;
                directories.erase(event.wd);
                continue;
            }
            auto directory = directories.find(event.wd);
            if (directory == directories.end() || event.len == 0) continue;
            std::string path = joinName(directory->second, name);
            bool isDirectory = (event.mask & IN_ISDIR) != 0;
            if (event.mask & (IN_MOVED_FROM | IN_DELETE)) {
                // A folder that leaves is no longer watched; a file that
                // leaves is reported to a watch of all reports only.
                if (isDirectory) unwatchTree(path);
                else if (mask & IN_DELETE) changes.push_back({path, ChangeKind::Removed});
                continue;
            }
            changes.push_back({path, kindOf(event.mask)});
            if (isDirectory && (event.mask & (IN_CREATE | IN_MOVED_TO))) watchDirectory(path, &changes);
        }
        return outcome;
    }

    // Waits until the stop signal or the inotify instance is readable and
    // reads what it holds into `buffer`. The length read, 0 when there was
    // nothing to read after all, -1 when stopped, -2 when the instance failed.
    ssize_t readEvents(std::vector<char>& buffer, int timeoutMilliseconds = -1) {
        for (;;) {
            pollfd waits[2] = {{stopFd, POLLIN, 0}, {notifyFd, POLLIN, 0}};
            int count = notifyFd >= 0 ? 2 : 1;
            int ready = poll(waits, count, timeoutMilliseconds);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return -2;
            }
            if (waits[0].revents) return -1;
            if (ready == 0) return 0;  // the timeout
            if (count < 2 || waits[1].revents == 0) continue;
            if (!(waits[1].revents & POLLIN)) return -2;
            ssize_t length = read(notifyFd, buffer.data(), buffer.size());
            if (length < 0) {
                if (errno == EAGAIN || errno == EINTR) return 0;
                return -2;  // e.g. a buffer too small for one notification
            }
            return length;
        }
    }
};

DirectoryWatch::DirectoryWatch() : watch(new Watch) { watch->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

DirectoryWatch::~DirectoryWatch() {
    close();
    if (watch->stopFd >= 0) ::close(watch->stopFd);
}

bool DirectoryWatch::open(const std::string& path, Reports reports) {
    if (watch->stopFd < 0 || watch->notifyFd >= 0 || path.empty()) return false;
    const bool all = reports == Reports::All;
    for (int attempt = 0;; ++attempt) {
        watch->notifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch->notifyFd < 0) return false;
        watch->root = path;
        watch->mask = all ? kWatchMask | kCompletionMask : kWatchMask;
        watch->leavingMask = all ? kLeavingMask : 0;
        const bool link = all && isSymbolicLink(path);
        if (link) {
            // Watched before the tree, so that a tree watch of the same folder
            // (a link leading up the tree) keeps its own mask. Without it, the
            // link pointed elsewhere would go unnoticed: only the directory it
            // led to is watched, and that stays where it is.
            const fs::path linkPath(path);
            const std::string parent = linkPath.parent_path().empty() ? "." : linkPath.parent_path().string();
            watch->rootEntry = linkPath.filename().string();
            watch->parentDescriptor = inotify_add_watch(watch->notifyFd, parent.c_str(), kEntryMask);
        }
        if (!watch->watchDirectory("", nullptr)) {
            close();
            return false;
        }
        // A link made between the look above and the root's watch (a folder
        // replaced by a link that very moment) was followed with nothing to
        // see it pointed elsewhere later: watch once more, as a link.
        if (link || !all || attempt == 2 || !isSymbolicLink(path)) return true;
        close();
    }
}

DirectoryWatch::Wait DirectoryWatch::waitForChanges(std::vector<char>& buffer, std::vector<ReportedChange>& changes) {
    for (;;) {
        ssize_t length = watch->readEvents(buffer);
        if (length == -1) return Wait::Stopped;
        if (length == -2) return Wait::Overflow;
        if (length == 0) continue;
        switch (watch->takeEvents(buffer.data(), static_cast<std::size_t>(length), changes)) {
            case Watch::Outcome::Overflow: return Wait::Overflow;
            case Watch::Outcome::RootLeft: return Wait::FolderLeft;
            case Watch::Outcome::Read: return Wait::Changes;
        }
    }
}

std::vector<UnwatchedFolder> DirectoryWatch::takeUnwatchedFolders() {
    std::vector<UnwatchedFolder> folders;
    folders.swap(watch->unwatched);
    return folders;
}

DirectoryWatch::Wait DirectoryWatch::waitForDirectory(const std::string& path, std::vector<char>& buffer) {
    if (watch->notifyFd >= 0) return Wait::Overflow;  // still open: close() first
    std::string parent = fs::path(path).parent_path().string();
    watch->notifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    bool parentWatched = watch->notifyFd >= 0 &&
                         inotify_add_watch(watch->notifyFd, parent.empty() ? "." : parent.c_str(), kArrivalMask) >= 0;
    Wait result = Wait::Stopped;
    // Any notification from the parent folder (or, when it cannot be
    // watched, a second's pause) is a reason to look again: the check itself
    // decides, so no arrival between the watch and the first look is missed.
    // A symbolic link whose directory is missing gets it wherever it leads,
    // out of the parent's sight: it is looked at once a second as well.
    while (!isDirectory(path)) {
        ssize_t length = watch->readEvents(buffer, parentWatched && !isSymbolicLink(path) ? -1 : 1000);
        if (length == -1) break;
        if (length == -2) {  // the parent's watch failed: look once a second
            ::close(watch->notifyFd);
            watch->notifyFd = -1;
            parentWatched = false;
        }
    }
    if (isDirectory(path)) result = Wait::Changes;
    close();
    return result;
}

void DirectoryWatch::close() {
    if (watch->notifyFd >= 0) ::close(watch->notifyFd);  // releases every watch with it
    watch->notifyFd = -1;
    watch->rootDescriptor = -1;
    watch->parentDescriptor = -1;
    watch->directories.clear();
}

void DirectoryWatch::stop() {
    if (watch->stopFd < 0) return;
    std::uint64_t one = 1;
    ssize_t written = write(watch->stopFd, &one, sizeof one);
    (void)written;  // the counter cannot overflow from a few writes
}

// An absolute path: the watch is kept, and opened again, while the program
// runs, and the messages about it name where it is.
std::string watchPathInCurrentDirectory(const std::string& name) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : (current / name).string();
}
