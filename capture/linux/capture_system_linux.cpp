/*
 * Linux calls behind capture_system.h: signal, access(2) and isatty.
 */
#include "capture/capture_system.h"

#include <signal.h>
#include <unistd.h>

void keepBrokenPipesFromEnding() { signal(SIGPIPE, SIG_IGN); }

bool mayWrite(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }
