#pragma once

#include <string>

// What the capture asks of the operating system beyond the platform layer:
// small questions about its own process and files.

// Writes to a pipe whose reader has gone fail with an error instead of ending
// the process.
void keepBrokenPipesFromEnding();

// True when the process may write the file or folder at `path`.
bool mayWrite(const std::string& path);

// True when standard error is a terminal (the progress bar redraws one line there).
bool standardErrorIsTerminal();
