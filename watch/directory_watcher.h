#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory_watch.h"

// One recorded change: the file name and the monotonic time (monotonicSeconds)
// at which the watcher recorded it.
struct RecordedChange {
    std::string name;
    double at;
};

// Records the names of files that are created or written below the show's
// "Data" directory while it runs. A thread of its own does the watching and is
// the only writer; nothing is reloaded, the list is the whole output.
class DirectoryWatcher {
public:
    static constexpr std::uint32_t bufferSize = 16384;  // bytes of notifications read at once

    enum class Phase {
        NotStarted,
        Opening,
        Watching,
        StoppedRecording,  // the system dropped changes: nothing more is recorded
        Ended,             // the directory could not be watched
    };

    DirectoryWatcher() = default;
    // Stops the thread (or, while it shows its message, lets it go) before
    // the state it uses is destroyed.
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    // Starts the watcher thread on `path` and returns at once. The thread shows
    // "Failed to open directory - Program will not see any file changes!" and
    // ends when `path` cannot be watched. Only the first call starts anything.
    void start(const std::string& path);

    // The names recorded so far (file name and extension, one entry per
    // reported change, in arrival order). A copy, safe to take from any thread.
    std::vector<std::string> changedFilesSnapshot() const;

    // The recorded changes from index `first` on, with the time each was
    // recorded: a poller that keeps count takes only the new ones. Empty when
    // `first` is at or past the end. Safe from any thread.
    std::vector<RecordedChange> changesSince(std::size_t first) const;

    Phase phase() const;
    const std::string& watchedPath() const { return path; }

private:
    void watchThread();
    void setPhase(Phase next);

    std::string path;  // written before the thread starts, read-only afterwards
    DirectoryWatch watch;
    std::vector<char> notifyBuffer;  // used by the watcher thread only

    mutable std::mutex stateMutex;  // guards the members below
    std::vector<RecordedChange> changes;
    Phase currentPhase = Phase::NotStarted;
    bool stopRequested = false;

    std::thread thread;
};

// Starts `watcher` on "Data" below the current directory.
void startDirectoryWatcher(DirectoryWatcher& watcher);
