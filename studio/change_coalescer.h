#pragma once

#include <string>
#include <vector>

// Turns the stream of recorded file changes into one reload per file: an
// editor saves in several writes (or writes a temporary file and renames it),
// and a file is taken only once nothing has touched it for a quiet while.
// Pure bookkeeping on times the caller gives; no clock, no threads.
class ChangeCoalescer {
public:
    explicit ChangeCoalescer(double quietSeconds = 0.1) : quiet(quietSeconds) {}

    // Records a change of `name` at time `at` (seconds on any one clock).
    void note(const std::string& name, double at);

    // The names whose latest change is at least the quiet time before `now`,
    // in the order they were first noted, and forgets them; a later note
    // starts a name afresh.
    std::vector<std::string> takeQuiet(double now);

    // The earliest time at which takeQuiet returns a name, or +infinity when
    // nothing is pending: a caller may sleep until then.
    double nextDue() const;

private:
    struct Pending {
        std::string name;
        double due;  // latest change + quiet time
    };

    double quiet;
    std::vector<Pending> pending;  // in the order first noted
};
