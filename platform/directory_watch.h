#pragma once

#include <memory>
#include <string>
#include <vector>

// What happened to a reported entry.
enum class ChangeKind {
    Written,            // content written (one report per write; the file may still be open)
    Created,            // the entry was created (a new file is empty or partly written)
    ClosedAfterWrite,   // a writer closed it: the content it wrote is complete
    MovedIn,            // renamed into place (editors often save that way)
    FoundInNewFolder,   // already there when its folder arrived and was first watched
    DifferentAfterRescan,  // differs from the last known state of the tree after a rescan
    Removed,            // deleted, or renamed away (a file, not a folder)
};

// One reported entry: its name relative to the watched directory, with "/"
// between components ("Shaders/Filters.frag"), and what happened to it.
struct ReportedChange {
    std::string name;
    ChangeKind kind;
};

// A folder below the watched directory that could not be watched, and why.
struct UnwatchedFolder {
    std::string name;    // relative to the watched directory ("Textures/Deep")
    std::string reason;  // "the system's limit of watches is reached (...)"
};

// Change notification for a directory tree: entries created, written, closed
// after writing or moved in anywhere below the watched directory, in
// subdirectories created after the watch began too. One thread opens the
// watch and waits on it; any thread may stop it.
class DirectoryWatch {
public:
    enum class Wait {
        Changes,     // changes were reported (possibly none that matter)
        Overflow,    // the system dropped changes, or they can no longer be read
        FolderLeft,  // the watched directory itself was moved away or removed, or the watched
                     // path, a symbolic link, was replaced or removed (it may lead elsewhere now)
        Stopped,     // stop() was called
    };

    DirectoryWatch();  // watches nothing yet, but can already be stopped
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    enum class Reports {
        WritesAndArrivals,  // Written, Created, MovedIn, FoundInNewFolder
        All,                // also ClosedAfterWrite, Removed, and FolderLeft from waitForChanges
    };

    // Starts watching `path` and every directory below it. False when `path`
    // is not a directory that can be watched (missing, not a directory, a path
    // the system refuses as too long). Subdirectories that cannot be watched
    // are left out and listed by takeUnwatchedFolders().
    bool open(const std::string& path, Reports reports = Reports::WritesAndArrivals);

    // Blocks without using the processor until changes arrive or stop() is
    // called. Reads the notifications into `buffer` and appends each reported
    // change, once per notification. A directory that appears is watched from
    // then on, and the entries already inside it are reported as well
    // (FoundInNewFolder). FolderLeft (only with Reports::All) is returned
    // after the changes read with it; the watch then goes on with the moved
    // directory, if it still exists.
    // After close() only stop() ends the wait.
    Wait waitForChanges(std::vector<char>& buffer, std::vector<ReportedChange>& changes);

    // The subdirectories that could not be watched since the last call.
    std::vector<UnwatchedFolder> takeUnwatchedFolders();

    // Blocks until a directory exists at `path`, without using the processor
    // while nothing happens in its parent folder. Changes when it exists (at
    // once when it already does), Stopped when stop() was called. Call it
    // while the watch is closed; it leaves it closed.
    Wait waitForDirectory(const std::string& path, std::vector<char>& buffer);

    // Stops watching and releases the system's watch. Call from the waiting thread.
    void close();

    // Ends the current wait and every later one with Stopped. Safe from any thread.
    void stop();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;
};

// The path under which a watch of the folder `name` in the current directory
// is opened, and opened again later while the program runs, in the form the
// platform's own calls take whatever language the folder names along the
// way are in. On Linux the absolute path (the directory's bytes, whatever
// they are); on Windows `name` itself, which the system resolves against its
// own current directory: the narrow ANSI calls cannot name every folder, and
// std::filesystem hands out UTF-8, which they misread. Empty when the
// current directory cannot be read.
std::string watchPathInCurrentDirectory(const std::string& name);
