#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts `arguments[0]` (looked up on PATH) with that argument list and no
// shell. With `stdinPipe` the child reads its standard input from a pipe whose
// writing end is returned in `stdinFd`. Returns the child's pid, or -1 with a
// message in `error`.
pid_t startChild(const std::vector<std::string>& arguments, bool stdinPipe, int& stdinFd, std::string& error);

// Waits for the child; its exit status, or -1 when it died by a signal.
int waitChild(pid_t child);
