#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory_watch.h"
#include "platform/file_stamps.h"

// One recorded change: the file name, what happened to it and the monotonic
// time (monotonicSeconds) at which the watcher recorded it.
struct RecordedChange {
    std::string name;
    double at;
    ChangeKind kind = ChangeKind::Written;
};

// Whether a change of this kind leaves the file complete, so that it can be
// read now: closed after writing, renamed into place, found in a folder that
// arrived, or found different by a rescan. Plain writes and creations may
// leave a file half written.
bool leavesCompleteFile(ChangeKind kind);

// Records the names of files that are created or written below the show's
// "Data" directory while it runs. A thread of its own does the watching and is
// the only writer; nothing is reloaded, the list is the whole output.
class DirectoryWatcher {
public:
    static constexpr std::uint32_t bufferSize = 16384;  // bytes of notifications read at once

    enum class Mode {
        // Writes, creations and arrivals; after the system drops changes,
        // nothing more is recorded.
        RecordOnly,
        // Completed writes too; never goes deaf: after the system drops
        // changes it watches again and records what a rescan finds changed,
        // and when the directory is moved away or removed it waits for a new
        // one and watches that. When the directory is a symbolic link that is
        // pointed elsewhere, it watches where the link leads now and records
        // what differs there. Each such event leaves a notice.
        Recover,
    };

    enum class Phase {
        NotStarted,
        Opening,
        Watching,
        StoppedRecording,  // RecordOnly: the system dropped changes, nothing more is recorded
        WaitingForFolder,  // Recover: the directory went, waiting for it to be back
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
    void start(const std::string& path, Mode mode = Mode::RecordOnly);

    // The names of files written or created so far (file name and extension,
    // one entry per reported change, in arrival order; completed writes are
    // not entries of their own). A copy, safe to take from any thread.
    std::vector<std::string> changedFilesSnapshot() const;

    // Every recorded change from index `first` on, with its kind and the time
    // it was recorded: a poller that keeps count takes only the new ones.
    // Empty when `first` is at or past the end. Safe from any thread.
    std::vector<RecordedChange> changesSince(std::size_t first) const;

    // What the watcher has to tell about itself from index `first` on, one
    // sentence each: folders it cannot watch and why, lost changes and the
    // rescan that made up for them, the directory leaving and coming back.
    // Safe from any thread.
    std::vector<std::string> noticesSince(std::size_t first) const;

    Phase phase() const;
    const std::string& watchedPath() const { return path; }

    // For tests: while held, the thread reads no notifications, which pile
    // up in the system's queue as behind a busy thread. readingHeld() is
    // true once the thread has come to the hold (after its current wait).
    void holdReading(bool held);
    bool readingHeld() const;

private:
    void watchThread();
    void setPhase(Phase next);
    void record(const std::vector<ReportedChange>& reported);
    void addNotice(std::string notice);
    void noteUnwatchedFolders();
    std::string rootName() const;  // "Data"
    void waitWhileHeld();
    bool watchAgainAndRescan(const std::string& why);
    std::string linkTarget() const;  // where `path` leads when it is a symbolic link, else ""
    std::string leftNotice() const;

    std::string path;  // written before the thread starts, read-only afterwards
    Mode mode = Mode::RecordOnly;  // likewise
    DirectoryWatch watch;
    std::vector<char> notifyBuffer;  // used by the watcher thread only
    FileTreeStamps known;  // Recover: the files as last recorded complete; watcher thread only
    std::string watchedLinkTarget;  // Recover: linkTarget() when the watch was last opened; watcher thread only

    mutable std::mutex stateMutex;  // guards the members below
    std::condition_variable controlChanged;  // signalled when `holding` or `stopRequested` changes
    std::vector<RecordedChange> changes;
    std::vector<std::string> notices;
    Phase currentPhase = Phase::NotStarted;
    bool stopRequested = false;
    bool holding = false;
    bool parked = false;

    std::thread thread;
};

// Starts `watcher` on "Data" below the current directory.
void startDirectoryWatcher(DirectoryWatcher& watcher,
                           DirectoryWatcher::Mode mode = DirectoryWatcher::Mode::RecordOnly);
