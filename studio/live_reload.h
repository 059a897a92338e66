#pragma once

#include <functional>
#include <string>
#include <vector>

#include "studio/change_coalescer.h"

class DirectoryWatcher;

// What one reload did.
struct ReloadResult {
    std::string file;     // the file's name ("Filters.frag")
    bool ok = false;      // the new version is in use
    std::string message;  // why not, or a compiler log; may be empty
    double lastWrite = 0.0;  // monotonic time of the file's last recorded change
};

// A result for `file`; `message` says why it failed, or sums up a success.
inline ReloadResult reloadResult(const std::string& file, bool ok, const std::string& message) {
    ReloadResult result;
    result.file = file;
    result.ok = ok;
    result.message = message;
    return result;
}

// Live reload of the show's files: takes what the directory watcher recorded,
// waits until a file has been quiet for a moment (an editor may save in
// several writes, or write a temporary file and rename it), then reloads it
// into the running show. Main thread only, between frames, GL context current.
class LiveReload {
public:
    // Takes the changes the watcher recorded since the last call: only those
    // that leave a file complete (closed after writing, renamed into place,
    // found by the watcher's rescans), so a file is never read half written.
    // Also takes the watcher's new notices and prints each to standard error.
    void collect(const DirectoryWatcher& watcher);

    // Every notice the watcher has given so far, oldest first.
    const std::vector<std::string>& watcherNotices() const { return notices; }

    // When the next file taken so far will have been quiet for kQuietSeconds
    // (monotonic seconds); +infinity when none waits.
    double nextDue() const { return pending.nextDue(); }

    // Reloads every file taken so far that has been quiet for kQuietSeconds
    // by `now` (monotonic seconds). Files the show does not use are passed
    // over without a result. The soundtrack is decoded on a thread of its
    // own: its result comes from the first call after its decoding has ended.
    std::vector<ReloadResult> reloadSettled(double now);

    static constexpr double kQuietSeconds = 0.1;

    // A handler that may take a settled file before the show reloads it (the
    // track editor takes the track files): true when it took the file, with
    // what to report added to the results.
    using Taker = std::function<bool(const std::string& name, std::vector<ReloadResult>& results)>;
    void takeFilesWith(Taker taker) { take = std::move(taker); }

private:
    Taker take;
    std::size_t seen = 0;  // watcher entries already taken
    std::vector<std::string> notices;
    ChangeCoalescer pending{kQuietSeconds};
    std::vector<std::pair<std::string, double>> lastWrites;
};

// Reloads the show's file `name` (a file name with extension, no directory):
// shader programs built from it, the pictures, models and sync track read
// from it, or the soundtrack. Empty when the show does not use such a file,
// and for the soundtrack, whose result reloadSettled gives later.
std::vector<ReloadResult> reloadShowFile(const std::string& name);
