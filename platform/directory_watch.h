#pragma once

#include <memory>
#include <string>
#include <vector>

// Change notification for a directory tree: entries created, written or moved
// in anywhere below the watched directory, in subdirectories created after
// the watch began too. One thread opens the watch and waits on it; any thread
// may stop it.
class DirectoryWatch {
public:
    enum class Wait {
        Changes,   // names were reported (possibly none that matter)
        Overflow,  // the system dropped changes, or they can no longer be read
        Stopped,   // stop() was called
    };

    DirectoryWatch();  // watches nothing yet, but can already be stopped
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Starts watching `path` and every directory below it. False when `path`
    // is not a directory that can be watched (missing, not a directory, a path
    // the system refuses as too long).
    bool open(const std::string& path);

    // Blocks without using the processor until changes arrive or stop() is
    // called. Reads the notifications into `buffer` and appends the name of
    // each reported entry, relative to the watched directory with "/" between
    // components ("Shaders/Filters.frag"), once per reported change. A
    // directory that appears is watched from then on, and the entries already
    // inside it are reported as well. After close() only stop() ends the wait.
    Wait waitForChanges(std::vector<char>& buffer, std::vector<std::string>& names);

    // Stops watching and releases the system's watch. Call from the waiting thread.
    void close();

    // Ends the current wait and every later one with Stopped. Safe from any thread.
    void stop();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;
};
