#include "platform/directory_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Writes and creations, plus arrivals by rename (editors often save that way).
// Departures are watched only to stop watching directories that leave the tree.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;

std::string joinName(const std::string& directory, const char* name) {
    return directory.empty() ? std::string(name) : directory + "/" + name;
}

}  // namespace

struct DirectoryWatch::Watch {
    int stopFd = -1;    // an eventfd, readable once stop() was called
    int notifyFd = -1;  // the inotify instance; -1 before open and after close
    std::string root;
    std::map<int, std::string> directories;  // watch descriptor -> directory relative to root ("" = root)

    // Watches root/relative. When `names` is given, also reports what the
    // directory already holds, since it may have filled before the watch
    // existed. Subdirectories are followed, symbolic links are not.
    bool watchDirectory(const std::string& relative, std::vector<std::string>* names) {
        std::string path = relative.empty() ? root : root + "/" + relative;
        std::uint32_t mask = relative.empty() ? kWatchMask : kWatchMask | IN_DONT_FOLLOW;
        int descriptor = inotify_add_watch(notifyFd, path.c_str(), mask);
        if (descriptor < 0) return false;
        directories[descriptor] = relative;

        std::error_code error;
        for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error)) {
            std::string name = joinName(relative, entry->path().filename().c_str());
            if (names) names->push_back(name);
            std::error_code typeError;
            if (entry->is_directory(typeError) && !entry->is_symlink(typeError)) watchDirectory(name, names);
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

    // Handles the notifications in buffer[0, length). False at a queue overflow.
    bool takeEvents(const char* buffer, std::size_t length, std::vector<std::string>& names) {
        std::size_t offset = 0;
        while (offset + sizeof(inotify_event) <= length) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof(inotify_event);
            offset += sizeof(inotify_event) + event.len;
            if (event.mask & IN_Q_OVERFLOW) return false;
            if (event.mask & IN_IGNORED) {
                directories.erase(event.wd);
                continue;
            }
            auto directory = directories.find(event.wd);
            if (directory == directories.end() || event.len == 0) continue;
            std::string path = joinName(directory->second, name);
            bool isDirectory = (event.mask & IN_ISDIR) != 0;
            if (event.mask & IN_MOVED_FROM) {
                if (isDirectory) unwatchTree(path);
                continue;
            }
            names.push_back(path);
            if (isDirectory && (event.mask & (IN_CREATE | IN_MOVED_TO))) watchDirectory(path, &names);
        }
        return true;
    }
};

DirectoryWatch::DirectoryWatch() : watch(new Watch) { watch->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

DirectoryWatch::~DirectoryWatch() {
    close();
    if (watch->stopFd >= 0) ::close(watch->stopFd);
}

bool DirectoryWatch::open(const std::string& path) {
    if (watch->stopFd < 0 || watch->notifyFd >= 0 || path.empty()) return false;
    watch->notifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch->notifyFd < 0) return false;
    watch->root = path;
    if (!watch->watchDirectory("", nullptr)) {
        close();
        return false;
    }
    return true;
}

DirectoryWatch::Wait DirectoryWatch::waitForChanges(std::vector<char>& buffer, std::vector<std::string>& names) {
    for (;;) {
        pollfd waits[2] = {{watch->stopFd, POLLIN, 0}, {watch->notifyFd, POLLIN, 0}};
        int count = watch->notifyFd >= 0 ? 2 : 1;
        if (poll(waits, count, -1) < 0) {
            if (errno == EINTR) continue;
            return Wait::Overflow;
        }
        if (waits[0].revents) return Wait::Stopped;
        if (count < 2 || waits[1].revents == 0) continue;
        if (!(waits[1].revents & POLLIN)) return Wait::Overflow;

        ssize_t length = read(watch->notifyFd, buffer.data(), buffer.size());
        if (length < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return Wait::Overflow;  // e.g. a buffer too small for one notification
        }
        if (!watch->takeEvents(buffer.data(), static_cast<std::size_t>(length), names)) return Wait::Overflow;
        return Wait::Changes;
    }
}

void DirectoryWatch::close() {
    if (watch->notifyFd >= 0) ::close(watch->notifyFd);  // releases every watch with it
    watch->notifyFd = -1;
    watch->directories.clear();
}

void DirectoryWatch::stop() {
    if (watch->stopFd < 0) return;
    std::uint64_t one = 1;
    ssize_t written = write(watch->stopFd, &one, sizeof one);
    (void)written;  // the counter cannot overflow from a few writes
}
