#include "watch/directory_watcher.h"

#include <filesystem>
#include <system_error>

#include "platform/clock.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kOpenFailedMessage = "Failed to open directory - Program will not see any file changes!";

// "Shaders/Filters.frag" -> "Filters.frag"; a name without extension stays as it is.
std::string fileNameWithExtension(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

}  // namespace

DirectoryWatcher::~DirectoryWatcher() {
    if (!thread.joinable()) return;
    bool showingMessage;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        stopRequested = true;
        showingMessage = currentPhase == Phase::Ended;
    }
    if (showingMessage) {
        // The thread may still wait for the viewer to dismiss its message; it
        // touches none of this object's state any more.
        thread.detach();
        return;
    }
    watch.stop();
    thread.join();
}

void DirectoryWatcher::start(const std::string& watched) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (currentPhase != Phase::NotStarted) return;
    path = watched;
    currentPhase = Phase::Opening;
    thread = std::thread(&DirectoryWatcher::watchThread, this);
}

std::vector<std::string> DirectoryWatcher::changedFilesSnapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    std::vector<std::string> names;
    names.reserve(changes.size());
    for (const RecordedChange& change : changes) names.push_back(change.name);
    return names;
}

std::vector<RecordedChange> DirectoryWatcher::changesSince(std::size_t first) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (first >= changes.size()) return {};
    return std::vector<RecordedChange>(changes.begin() + std::ptrdiff_t(first), changes.end());
}

DirectoryWatcher::Phase DirectoryWatcher::phase() const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return currentPhase;
}

void DirectoryWatcher::setPhase(Phase next) {
    std::lock_guard<std::mutex> lock(stateMutex);
    currentPhase = next;
}

void DirectoryWatcher::watchThread() {
    notifyBuffer.assign(bufferSize, 0);
    if (!watch.open(path)) {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            if (stopRequested) return;  // the program is ending: no message any more
            currentPhase = Phase::Ended;
        }
        // From here on the owner may be gone: nothing of `this` is used.
        showMessageBox(kOpenFailedMessage);
        return;
    }
    setPhase(Phase::Watching);

    std::vector<std::string> names;
    for (;;) {
        names.clear();
        DirectoryWatch::Wait result = watch.waitForChanges(notifyBuffer, names);
        if (!names.empty()) {
            double at = monotonicSeconds();
            std::lock_guard<std::mutex> lock(stateMutex);
            for (const std::string& name : names) changes.push_back({fileNameWithExtension(name), at});
        }
        if (result == DirectoryWatch::Wait::Stopped) return;
        if (result == DirectoryWatch::Wait::Overflow) {
            // Changes were lost: record nothing more, but keep the thread
            // waiting (idle) until the program ends.
            watch.close();
            setPhase(Phase::StoppedRecording);
        }
    }
}

void startDirectoryWatcher(DirectoryWatcher& watcher) {
    // An absolute path, as the watch is kept while the program runs. When the
    // current directory cannot be read the path stays empty and the watcher
    // reports that it cannot open it.
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    watcher.start(error ? std::string() : (current / "Data").string());
}
