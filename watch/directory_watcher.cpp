#include "watch/directory_watcher.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "watch/file_tree_changes.h"

namespace {

constexpr const char* kOpenFailedMessage = "Failed to open directory - Program will not see any file changes!";

// "Shaders/Filters.frag" -> "Filters.frag"; a name without extension stays as it is.
std::string fileNameWithExtension(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

std::string filesChangedText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " file changed" : " files changed");
}

}  // namespace

bool leavesCompleteFile(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::ClosedAfterWrite:
        case ChangeKind::MovedIn:
        case ChangeKind::FoundInNewFolder:
        case ChangeKind::DifferentAfterRescan: return true;
        case ChangeKind::Written:
        case ChangeKind::Created:
        case ChangeKind::Removed: return false;
    }
    return false;
}

DirectoryWatcher::~DirectoryWatcher() {
    if (!thread.joinable()) return;
    bool showingMessage;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        stopRequested = true;
        showingMessage = currentPhase == Phase::Ended;
    }
    controlChanged.notify_all();
    if (showingMessage) {
        // The thread may still wait for the viewer to dismiss its message; it
        // touches none of this object's state any more.
        thread.detach();
        return;
    }
    watch.stop();
    thread.join();
}

void DirectoryWatcher::start(const std::string& watched, Mode watchMode) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (currentPhase != Phase::NotStarted) return;
    path = watched;
    mode = watchMode;
    currentPhase = Phase::Opening;
    thread = std::thread(&DirectoryWatcher::watchThread, this);
}

std::vector<std::string> DirectoryWatcher::changedFilesSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    std::vector<std::string> names;
    names.reserve(changes.size());
    for (const RecordedChange& change : changes) {
        // A close after writing follows the writes already recorded: it is
        // no change of content of its own.
        if (change.kind != ChangeKind::ClosedAfterWrite && change.kind != ChangeKind::Removed)
            names.push_back(change.name);
    }
    return names;
}

std::vector<RecordedChange> DirectoryWatcher::changesSince(std::size_t first) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (first >= changes.size()) return {};
    return std::vector<RecordedChange>(changes.begin() + std::ptrdiff_t(first), changes.end());
}

std::vector<std::string> DirectoryWatcher::noticesSince(std::size_t first) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (first >= notices.size()) return {};
    return std::vector<std::string>(notices.begin() + std::ptrdiff_t(first), notices.end());
}

DirectoryWatcher::Phase DirectoryWatcher::phase() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return currentPhase;
}

void DirectoryWatcher::holdReading(bool held) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        holding = held;
    }
    controlChanged.notify_all();
}

bool DirectoryWatcher::readingHeld() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return parked;
}

void DirectoryWatcher::waitWhileHeld() {
    std::unique_lock<std::mutex> lock(stateMutex);
    parked = holding;
    controlChanged.wait(lock, [&] { return !holding || stopRequested; });
    parked = false;
}

void DirectoryWatcher::setPhase(Phase next) {
    std::lock_guard<std::mutex> lock(stateMutex);
    currentPhase = next;
}

void DirectoryWatcher::record(const std::vector<ReportedChange>& reported) {
    if (reported.empty()) return;
    if (mode == Mode::Recover) {
        // What is recorded complete is the state a rescan compares against.
        for (const ReportedChange& change : reported) {
            FileStamp stamp;
            if (leavesCompleteFile(change.kind) && stampFile(path + "/" + change.name, stamp))
                known[change.name] = stamp;
        }
    }
    double at = monotonicSeconds();
    std::lock_guard<std::mutex> lock(stateMutex);
    for (const ReportedChange& change : reported)
        changes.push_back({fileNameWithExtension(change.name), at, change.kind});
}

void DirectoryWatcher::addNotice(std::string notice) {
    std::lock_guard<std::mutex> lock(stateMutex);
    notices.push_back(std::move(notice));
}

std::string DirectoryWatcher::rootName() const { return std::filesystem::path(path).filename().string(); }

std::string DirectoryWatcher::linkTarget() const {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return error ? std::string() : target.string();
}

// The directory left, or the link that led to it was replaced: which of the
// two, as far as the link still shows.
std::string DirectoryWatcher::leftNotice() const {
    const std::string root = rootName(), target = linkTarget();
    if (!target.empty() && target != watchedLinkTarget)
        return root + " now leads to " + target + (watchedLinkTarget.empty() ? "" : " instead of " + watchedLinkTarget);
    return root + " was moved away or removed: waiting for a new " + root;
}

void DirectoryWatcher::noteUnwatchedFolders() {
    for (const UnwatchedFolder& folder : watch.takeUnwatchedFolders())
        addNotice("cannot watch " + rootName() + "/" + folder.name + ": " + folder.reason);
}

// Watches the directory afresh (waiting for it while it does not exist),
// rescans it and records every file that differs from what was last recorded
// complete, then leaves a notice that starts with `why`. False when the
// watcher was stopped meanwhile.
bool DirectoryWatcher::watchAgainAndRescan(const std::string& why) {
    watch.close();
    for (int attempt = 0; !watch.open(path, DirectoryWatch::Reports::All); ++attempt) {
        setPhase(Phase::WaitingForFolder);
        if (attempt > 0) {
            // The directory is there but cannot be watched (the system's
            // limit of watches, say): try again once a second.
            if (attempt == 1) addNotice("cannot watch " + rootName() + ": trying again every second");
            std::unique_lock<std::mutex> lock(stateMutex);
            if (controlChanged.wait_for(lock, std::chrono::seconds(1), [&] { return stopRequested; })) return false;
        }
        if (watch.waitForDirectory(path, notifyBuffer) == DirectoryWatch::Wait::Stopped) return false;
    }
    // The watch is in place before the scan: what changes during the scan
    // is reported by both, never by neither.
    watchedLinkTarget = linkTarget();
    FileTreeStamps now = stampFileTree(path);
    std::vector<std::string> changed = filesChangedBetween(known, now);
    known = std::move(now);
    double at = monotonicSeconds();
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const std::string& name : changed)
            changes.push_back({fileNameWithExtension(name), at, ChangeKind::DifferentAfterRescan});
        notices.push_back(why + ": " + filesChangedText(changed.size()));
        currentPhase = Phase::Watching;
    }
    noteUnwatchedFolders();
    return true;
}

void DirectoryWatcher::watchThread() {
    notifyBuffer.assign(bufferSize, 0);
    const bool recover = mode == Mode::Recover;
    const DirectoryWatch::Reports reports =
        recover ? DirectoryWatch::Reports::All : DirectoryWatch::Reports::WritesAndArrivals;
    if (!watch.open(path, reports)) {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            if (stopRequested) return;  // the program is ending: no message any more
            currentPhase = Phase::Ended;
        }
        // From here on the owner may be gone: nothing of `this` is used.
        showMessageBox(kOpenFailedMessage);
        return;
    }
    if (recover) {
        watchedLinkTarget = linkTarget();
        known = stampFileTree(path);
    }
    noteUnwatchedFolders();
    setPhase(Phase::Watching);

    const std::string root = rootName();
    std::vector<ReportedChange> reported;
    for (;;) {
        waitWhileHeld();
        reported.clear();
        DirectoryWatch::Wait result = watch.waitForChanges(notifyBuffer, reported);
        record(reported);
        noteUnwatchedFolders();
        switch (result) {
            case DirectoryWatch::Wait::Stopped: return;
            case DirectoryWatch::Wait::Changes: break;
            case DirectoryWatch::Wait::Overflow:
                if (!recover) {
                    // Changes were lost: record nothing more, but keep the
                    // thread waiting (idle) until the program ends.
                    watch.close();
                    setPhase(Phase::StoppedRecording);
                    addNotice("the system lost file changes in " + root + ": nothing more is recorded");
                    break;
                }
                if (!watchAgainAndRescan("the system lost file changes in " + root + ", so it was rescanned"))
                    return;
                break;
            case DirectoryWatch::Wait::FolderLeft:
                addNotice(leftNotice());
                if (!watchAgainAndRescan("a new " + root + " is watched")) return;
                break;
        }
    }
}

void startDirectoryWatcher(DirectoryWatcher& watcher, DirectoryWatcher::Mode mode) {
    // When the current directory cannot be read the path is empty and the
    // watcher reports that it cannot open it.
    watcher.start(watchPathInCurrentDirectory("Data"), mode);
}
