#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The helper programs of a capture (Xvfb, ffmpeg) as child processes.
//
// Every child runs in a process group of its own, so a Ctrl+C in the terminal
// reaches the capture alone, which then ends its children in its own order
// (the encoder's partial file removed, the X server last). Its standard output
// is /dev/null: a child never holds the capture's own output open, so a
// reader of that output sees its end when the capture ends. It starts with
// SIGPIPE's default action and no blocked signals, whatever the capture has
// set for itself.
struct ChildSetup {
    // Standard input from a pipe whose writing end startChild returns.
    bool stdinPipe = false;
    // Standard error to /dev/null too (else it is the capture's).
    bool quiet = false;
    // A descriptor the child keeps open under the same number (one it is told
    // about on its command line); -1 for none.
    int keepFd = -1;
    // Sent to the child by the kernel when the capture ends, however it ends
    // (SIGKILL included); 0 for none.
    int parentDeathSignal = 0;
};

// Starts `arguments[0]` (looked up on PATH) with that argument list and no
// shell. Returns the child's pid, with the pipe's writing end in `stdinFd`
// (-1 without `stdinPipe`), or -1 with a message in `error` when the program
// cannot be started.
pid_t startChild(const std::vector<std::string>& arguments, const ChildSetup& setup, int& stdinFd,
                 std::string& error);

// Waits for the child (going on after interrupted waits). Its wait status as
// waitpid(2) reports it, or -1 when there is no such child.
int waitChild(pid_t child);

// How a child ended, for a message: "exit status 1", "killed by signal 9".
std::string describeChildEnd(int waitStatus);
